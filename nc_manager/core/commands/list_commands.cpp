/*
 * Writes or reads a caller's parameter list as a command that is called again until it returns
 * `Progress::Ended`. What must survive between calls lies in the channel's `ListTransfer` and in
 * the command's step: the first call opens the list, later ones resume at `transfer.next`. A write
 * may give its first entries to NetCyc and then sends the rest one by one; a read has just that
 * second way. However it ends, the outcome is put into the caller's list, and a write that starts
 * a movement also settles the axis's movement marks.
 */
#include "core/commands/list_commands.hpp"

#include <algorithm>

#include "core/commands/list_entries.hpp"
#include "core/commands/movement_marks.hpp"
#include "core/commands/request.hpp"
#include "core/errors/error_records.hpp"
#include "network/net_cycle/net_cycle.hpp"

namespace kvx10::nc {
namespace {

enum class Step : std::uint8_t { Begin, NetCyc, Entries };

// `Running` means that the command has to be called again; the others end it. A cancelled list
// differs from a failed one in that no error is entered for it.
enum class Outcome : std::uint8_t { Running, Done, Failed, Cancelled };

/// A single entry is no faster through NetCyc.
constexpr std::size_t fewest_entries_for_net_cyc = 2;

// The order matters: the list's address is tested before its members are read, and a format
// without an entry size is refused before `open_list` divides by that size.
Result<> par_list_input_ok(const ParList* list) {
  if (list == nullptr) return ErrorCode::ListStructureAddressZero;
  if (!list->entries) return ErrorCode::ListDataAddressZero;
  if (list->length == 0) return ErrorCode::ListDataLengthZero;
  if (entry_size(list->format) == 0) return ErrorCode::ListFormatInvalid;
  if (list->length < entry_size(list->format)) return ErrorCode::ListDataLengthInvalid;
  return {};
}

Outcome fail(NcObj& object, const ErrorRecord& error) {
  write_err_rec(object, error);
  return Outcome::Failed;
}

bool open_list(NcObj& object, ListTransfer& transfer) {
  auto* list = object.extension().service.data.as<ParList>();
  // Filled in before the check, so that `report` can also tell the caller about a list that was
  // refused. Whatever an earlier list left in the transfer is overwritten.
  transfer = {.list = list, .movement = list != nullptr && list->flags.has(ParListFlag::Movement)};
  if (const Result<> usable = par_list_input_ok(list); !usable) {
    write_err_rec(object, usable.error());
    return false;
  }
  transfer.format = list->format;
  transfer.entries = {list->entries.as<std::uint8_t>(), list->length};
  // Whole entries only: with entries of 12 bytes, a length of 30 gives a count of 2, and the last
  // 6 bytes are left alone.
  transfer.count = list->length / entry_size(list->format);
  transfer.allows_reserved = object.allows_reserved_par_ids(object.command.request.action);
  object.command.go_to(Step::Entries);
  return true;
}

/// From here on the caller may use the list again.
void report(const ListTransfer& transfer, Outcome outcome) {
  ParList* list = transfer.list;
  if (list == nullptr) return;
  if (outcome == Outcome::Done) list->transferred = static_cast<std::uint16_t>(transfer.count);
  // A read that met a warning but got to its end has both `done` and `error` set.
  list->error = outcome == Outcome::Failed || !transfer.success;
  list->cancelled = outcome == Outcome::Cancelled;
  list->done = outcome == Outcome::Done;
}

bool is_cancelled(const NcObj& object, const ListTransfer& transfer) {
  return transfer.movement && start_is_overtaken(object.cycle().marks);
}

/// The entry that starts a movement must not overtake the refusal of one before it.
std::size_t entries_held_back(const ListTransfer& transfer) {
  const ParList& list = *transfer.list;
  const std::size_t wanted = list.flags.has(ParListFlag::HoldBack) ? list.held_back : 0;
  // Never more than `count`, so that the subtraction in `offer_to_net_cyc` cannot wrap. A movement
  // list of 10 entries without `HoldBack` keeps back 1 and offers 9; with `HoldBack` and
  // `held_back` at 3 it offers 7.
  return std::min(transfer.movement ? std::max<std::size_t>(wanted, 1) : wanted, transfer.count);
}

void offer_to_net_cyc(NcObj& object, ListTransfer& transfer) {
  transfer.fast_end = transfer.count - entries_held_back(transfer);
  if (object.mod().net.net_cyc.enabled && transfer.fast_end >= fewest_entries_for_net_cyc) {
    start_net_cyc_transfer(object);
    object.command.go_to(Step::NetCyc);
  }
}

Outcome await_net_cyc(NcObj& object, ListTransfer& transfer) {
  Channel& channel = object.drive_channel();
  NetCycChannel& net_cyc = channel.net.net_cyc;
  // While it is halted, the transfer can be given up for a stop or can make room for a
  // high-priority command. It is started again once neither is in the way.
  if (net_cyc.active && net_cyc.halted) {
    if (is_cancelled(object, transfer)) {
      net_cyc.active = false;
      return Outcome::Cancelled;
    }
    if (!yield_to_high_priority(channel)) start_net_cyc_transfer(object);
  }
  if (net_cyc.active) return Outcome::Running;

  write_and_clear_err_rec(object, channel.error);
  if (!transfer.success) return Outcome::Failed;
  // NetCyc has dealt with everything before `fast_end`; the entries held back follow one at a
  // time.
  transfer.next = transfer.fast_end;
  return Outcome::Done;
}

Outcome par_list_init_execute(NcObj& object, ListTransfer& transfer) {
  Command& command = object.command;
  for (; transfer.next < transfer.count; ++transfer.next) {
    // While an answer is outstanding the entry has already been sent, so this empty one only fills
    // the arguments. A cancel or a yield is therefore possible just between two entries, never
    // between a request and its answer.
    std::optional<EntryToWrite> entry = EntryToWrite{};
    if (!command.waiting) {
      if (is_cancelled(object, transfer)) return Outcome::Cancelled;
      if (yield_to_high_priority(object.drive_channel())) return Outcome::Running;
      ErrorRecord error;
      entry = entry_to_write(transfer, transfer.next, error);
      if (!entry) return fail(object, error);
    }
    const Answer answer = write_parameter(object, entry->par_id, entry->value);
    if (answer == Answer::Waiting) return Outcome::Running;
    if (answer != Answer::Confirmed) return Outcome::Failed;
    copy_to_shadow(transfer, transfer.next);
  }
  return Outcome::Done;
}

Outcome write_list(NcObj& object, ListTransfer& transfer) {
  Command& command = object.command;
  if (command.step_as<Step>() == Step::Begin) {
    if (!open_list(object, transfer)) return Outcome::Failed;
    if (is_cancelled(object, transfer)) return Outcome::Cancelled;
    offer_to_net_cyc(object, transfer);
  }
  if (command.step_as<Step>() == Step::NetCyc) {
    if (const Outcome fast = await_net_cyc(object, transfer); fast != Outcome::Done) return fast;
    command.go_to(Step::Entries);
  }
  return par_list_init_execute(object, transfer);
}

/// A warning in place of a value marks the list, and lets it go on.
Outcome par_list_read_execute(NcObj& object, ListTransfer& transfer) {
  for (; transfer.next < transfer.count; ++transfer.next) {
    ErrorRecord error;
    std::optional<ParId> par_id = ParId::None;
    if (!object.command.waiting) {
      if (yield_to_high_priority(object.drive_channel())) return Outcome::Running;
      par_id = entry_to_read(transfer, transfer.next, error);
      if (!par_id) return fail(object, error);
    }
    switch (read_parameter(object, *par_id)) {
      case Answer::Waiting: return Outcome::Running;
      case Answer::Warned: transfer.success = false; break;
      case Answer::Confirmed:
        if (store_answer(transfer, transfer.next, answer_data(object), error)) break;
        return fail(object, error);
      default: return Outcome::Failed;
    }
  }
  return Outcome::Done;
}

}  // namespace

Progress cmd_par_list_init(NcObj& object) {
  ListTransfer& transfer = object.drive_channel().transfer;
  const Outcome outcome = write_list(object, transfer);
  if (outcome == Outcome::Running) return Progress::Busy;

  // After a refusal in the NC task's own part, the drive's status says what the axis is doing.
  const bool taken_back = outcome == Outcome::Cancelled || !transfer.success;
  if (transfer.movement) end_start(object, !taken_back);
  report(transfer, outcome);
  return Progress::Ended;
}

Progress cmd_par_list_read(NcObj& object) {
  ListTransfer& transfer = object.drive_channel().transfer;
  // `open_list` moves the step on when it succeeds, so a command past `Begin` has its list open
  // and must not start over.
  const bool is_open = object.command.step_as<Step>() != Step::Begin || open_list(object, transfer);
  const Outcome outcome = is_open ? par_list_read_execute(object, transfer) : Outcome::Failed;
  if (outcome == Outcome::Running) return Progress::Busy;
  report(transfer, outcome);
  return Progress::Ended;
}

}  // namespace kvx10::nc
