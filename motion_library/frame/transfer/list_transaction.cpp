/*
 * Builds parameter lists in the axis's single list buffer, hands them to the NC manager and
 * reports how they ended. A block opens a `ListTransaction`, which takes the list lock and the
 * axis lock, adds its entries and sends them. The axis lock is released with the transaction,
 * while the list lock outlives it once a list is on its way. In later calls the block polls with
 * its key until there is an outcome, and that poll frees the list lock.
 */
#include "frame/transfer/list_transaction.hpp"

#include <algorithm>

#include "frame/dfb/resources.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {
namespace {

NcAction action_for(bool reads, bool library) {
  if (reads) return library ? actions::read_library_list : actions::read_list;
  return library ? actions::write_library_list : actions::write_list;
}

/// Notes which drive function blocks a list that has gone through has created.
void note_created_instances(McObj& axis) {
  const AxisParList& list = axis.list;
  // A read list or a described list has its entries elsewhere, and `list.entries` would then hold
  // leftovers of an earlier list.
  if (list.header.entries.get() != list.entries.data()) return;
  for (const ParListEntry& entry : slice(std::span{list.entries}, 0, list.header.transferred)) {
    if (entry.par_id != ParId::CreateFunctionBlock) continue;
    DfbSlot* slot = dfb_slot_of(*axis.channel, load_le<ParId>(entry.value));
    if (slot != nullptr && slot->user != FbId::None) slot->created = true;
  }
}

}  // namespace

void ListWriter::add_entry(ParId par_id, Bytes value, MutableBytes shadow) {
  // Counts entries that no longer fit as well, so that `send` notices the overflow.
  const std::size_t index = count_++;
  if (index >= AxisParList::capacity) return;
  ParListEntry& entry = axis_.list.entries[index];
  // Replaces the whole entry, so no shadow pointer of an earlier list stays behind.
  entry = {.par_id = par_id};
  copy_bytes(entry.value, value);
  if (shadow.empty()) return;
  entry.shadow = shadow.data();
  entry.shadow_length = static_cast<std::uint32_t>(shadow.size());
  // One entry with a shadow switches the whole list to this format.
  format_ = ParListFormat::Shadowed;
}

void ListWriter::add_read(ParId par_id, void* destination) {
  const std::size_t index = count_++;
  format_ = ParListFormat::Address;
  if (index < AxisParList::read_capacity) {
    axis_.list.reads[index] = {.par_id = par_id, .value = destination};
  }
}

bool ListWriter::enterNewParamValueToParList(ParId par_id, Bytes value, MutableBytes shadow) {
  return enterNewParamValueToParListForce(par_id, value, shadow, false);
}

bool ListWriter::enterNewParamValueToParListForce(ParId par_id, Bytes value, MutableBytes shadow,
                                                  bool force) {
  // A value equal to its shadow is left out. An empty shadow never equals a value that has bytes,
  // so such a value is entered.
  if (!force && std::ranges::equal(value, shadow)) return false;
  add_entry(par_id, value, shadow);
  return true;
}

bool ListWriter::create_once(ParId par_id) {
  // Without a slot for the instance there is no record of its creation, so the entry is added each
  // time.
  const DfbSlot* slot = dfb_slot_of(*axis_.channel, par_id);
  if (slot != nullptr && slot->created) return false;
  add(ParId::CreateFunctionBlock, par_id);
  return true;
}

bool ListWriter::send(FbId fb, ListOptions options) {
  AxisParList& list = axis_.list;
  ParList& header = list.header;
  const bool reads = format_ == ParListFormat::Address;
  // A list that is too long is not sent at all. It is marked as failed and reported as sent, so
  // the block learns of it through its normal polling.
  if (count_ > (reads ? AxisParList::read_capacity : limit_)) {
    header = {.error = true};
    return true;
  }
  // The outcome of the last list stays until the NC manager accepts this one.
  header.entries = reads ? static_cast<void*>(list.reads.data()) : list.entries.data();
  // In bytes, not entries.
  header.length = static_cast<std::uint32_t>(count_ * entry_size(format_));
  header.format = format_;
  header.held_back = options.held_back;
  header.flags.set(ParListFlag::Movement, options.movement);
  // Cleared only for a movement with nothing held back; a list without movement always sets it.
  header.flags.set(ParListFlag::HoldBack, !options.movement || options.held_back != 0);
  axis_.app->service.data = &header;
  answer_ = McNcaction(axis_.nc_object, action_for(reads, options.library), fb);
  return answer_ == NcStatus::Ok;
}

bool take_list(McObj& axis, std::uint8_t& key) {
  // A block that already holds the lock gets through as well, with a new key in place of its old
  // one.
  if (!axis.list.lock.lock_again(key)) return false;
  if (!list_is_running(axis) && !axis.setup_semaphore.is_held()) return true;
  // The buffer is still in use by a running list or by a setup, so the lock goes back and the
  // block has to try again.
  unlockMcObjParArray(axis, key);
  return false;
}

ListTransaction::ListTransaction(McObj& axis, std::uint8_t& key)
    : ListWriter{axis}, key_{key}, locked_{take_list(axis, key) && lockMcObj(axis)} {}

bool ListTransaction::send_described(const ParList& descriptor, FbId fb) {
  // Only the description is copied. The entries stay where the descriptor points, so they must
  // remain valid until the list has ended.
  ParList& header = axis_.list.header;
  header.length = descriptor.length;
  header.entries = descriptor.entries;
  header.reserved_20 = descriptor.reserved_20;
  header.held_back = descriptor.held_back;
  header.flags = descriptor.flags;
  header.format = descriptor.format;
  return sent_ = send_action(axis_, actions::write_list, &header, fb);
}

ListTransaction::ListTransaction(McObj& axis, std::uint8_t& key, ListMark resumed)
    : ListWriter{axis, resumed}, key_{key}, locked_{take_list(axis, key) && lockMcObj(axis)} {}

ListTransaction::~ListTransaction() {
  if (locked_) unlockMcObj(axis_);
  // The list lock stays with the block if a list was sent, or if the block holds on to a list it
  // has locked. In any other case it is freed here, as nobody would poll for it.
  if (!sent_ && !(held_ && locked_)) unlockMcObjParArray(axis_, key_);
}

Transfer list_result(McObj& axis) {
  const ParList& header = axis.list.header;
  // Instances are noted while the caller still has the list lock, before another block can
  // overwrite the entries.
  if (header.done) {
    note_created_instances(axis);
    return Transfer::Done;
  }
  if (header.error) return Transfer::Failed;
  return header.cancelled ? Transfer::Cancelled : Transfer::Running;
}

Transfer poll_list(McObj& axis, std::uint8_t& key) {
  // Without the lock the outcome may be another block's: the axis has been initialised anew.
  const Transfer result = axis.list.lock.is_held_with(key) ? list_result(axis) : Transfer::Failed;
  // An outcome can be fetched only once: the key is used up here, and another poll with it would
  // give `Failed`.
  if (result != Transfer::Running) unlockMcObjParArray(axis, key);
  return result;
}

Step await_list(McObj& axis, std::uint8_t& key, Step when_done, Step when_failed,
                Step when_cancelled) {
  switch (poll_list(axis, key)) {
    case Transfer::Done: return when_done;
    case Transfer::Failed: return when_failed;
    case Transfer::Cancelled: return when_cancelled;
    default: return stay();
  }
}

}  // namespace kvx10::mc
