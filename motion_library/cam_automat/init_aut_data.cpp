// MC_QX_InitAutData: a whole automat program, or parts of it, from the application's
// `AutUserData`, in as many lists as it takes.
//
//   Idle ─▶ Transfer ─▶ Begin ─▶ (Reset ─▶ AwaitReset) ─▶ Walk ◀─▶ AwaitList ─▶ Finished
//                                                          └── refused ─▶ ReleaseLock ─▶ 29217
//
// Only what differs from the shadow goes out unless `WriteAll` is set. A walk that `StatesPerCycle`
// pauses keeps its list and goes on with it in the next call.

#include <algorithm>
#include <cstring>

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/aut_data.hpp"
#include "cam_automat/automat_master.hpp"
#include "frame/automat/master.hpp"
#include "frame/automat/owner.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitAutData_typ;

// The numbers are what fb.State holds between calls. Finished has no case of its own in pass and
// takes the default branch there, as would a number that is not listed.
enum class State : std::uint8_t {
  Idle = 0,
  Transfer = 2,
  Begin = 10,
  AwaitReset = 11,
  Walk = 20,
  AwaitList = 30,
  ReleaseLock = 40,
  AwaitRelease = 41,
  Finished = 200,
};

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock> kind{
    .id = FbId::InitAutData, .finished = State::Finished};

// Judges the raw inputs, because start copies them into the Value fields only after this check has
// passed.
bool selectors_valid(const Instance& fb) {
  const bool global = is_one_of(fb.GlobalSelect, Instance::select_part, Instance::leave_part);
  const bool state = fb.StateSelect < automat_state_count || fb.StateSelect == Instance::all_states;
  // A slot number and a special code share one input: numbers below the slot count and codes from
  // no_slots upward pass, and what lies between is refused.
  const bool event = fb.EventSelect < automat_slot_count || fb.EventSelect >= Instance::no_slots;
  // With all states, a single slot or the slots alone cannot be chosen: all_states with
  // EventSelect 2 is refused, while state 3 with EventSelect 2 passes.
  const bool all_with_slots = fb.StateSelect == Instance::all_states &&
                              fb.EventSelect != Instance::states_and_slots &&
                              fb.EventSelect != Instance::no_slots;
  return global && state && event && !all_with_slots && fb.ParLockMode <= 2 &&
         fb.StatesPerCycle < automat_state_count;
}

// Works from the values kept at the start, so that a call in the middle of the walk gets the same
// selection even if the inputs have changed since. Example: state 3 and event 2 give first_state =
// last_state = 3, no parameters, first_slot 2 and slot_count 1.
AutDataSelection selection_of(const Instance& fb) {
  AutDataSelection selection{.global = fb.GlobalSelectValue == Instance::select_part};
  if (fb.StateSelectValue != Instance::all_states) {
    selection.first_state = selection.last_state = fb.StateSelectValue;
  }
  switch (fb.EventSelectValue) {
    case Instance::states_and_slots: break;
    case Instance::no_slots: selection.slot_count = 0; break;
    case Instance::slots_only: selection.parameters = false; break;
    default:
      selection.parameters = false;
      selection.first_slot = fb.EventSelectValue;
      selection.slot_count = 1;
      break;
  }
  return selection;
}

/// The state whose master ParID decides the scaling of every master value.
std::uint8_t scaling_state(const Instance& fb) {
  return fb.StateSelectValue == Instance::all_states ? 0 : fb.StateSelectValue;
}

// The reference may lead into the axis object, so it is fetched anew in each call that writes and
// is not kept in the instance.
const McModulo& master_units_of(const Instance& fb, const McObj& master) {
  return aut_data_master_units(fb.Data, scaling_state(fb), master.modulo);
}

// The start
// ---------

Obstacle check_axis(Instance& fb, const McObj& axis) {
  if (const auto obstacle = fail_on(check_reprogramming(axis, Reprogramming::NotACoupling))) {
    return obstacle;
  }
  // Kept in the instance because begin needs the answer in a later step. A program left by
  // AutControl or by an earlier run of this block is built upon; one of another owner is reset
  // first, which is why it must not be running.
  fb.Foreign = !is_one_of(axis.automat_owner, FbId::AutControl, FbId::InitAutData);
  if (fb.Foreign && axis.state == McAxisState::AutomatRunning)
    return fail(ErrorCode::CouplingActive);
  if (!selectors_valid(fb)) return fail(ErrorCode::InvalidInput);
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  return {};
}

// Needs GlobalSelectValue, so start copies the selectors first. When the global part is left
// alone, the master serves for its units, and an invalid one is replaced by the slave's own axis:
// StoredMaster then still names an axis that the later steps can dereference.
Obstacle choose_master_of(Instance& fb, const McObj& slave) {
  const AutUserData& data = fb.Data;
  if (fb.GlobalSelectValue != Instance::leave_part) {
    return choose_data_master(data, fb.Axis, slave, fb.StoredMaster);
  }
  const bool valid = axisValid(the_library, data.Master.get()) == ErrorCode::None;
  fb.StoredMaster = valid ? data.Master : fb.Axis;
  return {};
}

Step start(Instance& fb, McObj& slave) {
  if (const auto obstacle = check_axis(fb, slave)) return *obstacle;
  // The walk may take many calls and lists. It reads this copy, so that the application can change
  // its structure meanwhile without mixing two versions into one program.
  std::memcpy(&fb.Data, fb.DataAddress.get(), sizeof fb.Data);
  fb.GlobalSelectValue = fb.GlobalSelect;
  fb.StateSelectValue = fb.StateSelect;
  fb.EventSelectValue = fb.EventSelect;
  fb.StatesPerCycleValue = fb.StatesPerCycle;
  fb.ParLockModeValue = fb.ParLockMode;
  fb.WriteAllValue = fb.WriteAll;
  fb.Cursor = {};
  // Leftovers of an aborted run would mislead walk: a ListHeld still set would resume entries of
  // an old list, and a WalkFinished still set would skip the walk.
  fb.LockInList = fb.LockLeftSet = fb.WalkFinished = fb.ListHeld = false;
  fb.MasterOnSlave = ParId::None;
  if (const auto obstacle = choose_master_of(fb, slave)) return *obstacle;
  const auto start =
      prepare_aut_data(fb.Data, selection_of(fb), scaling_state(fb), *stored_master(fb), slave);
  if (!start) return fail(ErrorCode::InvalidInput);
  fb.StartPositionValue = *start;
  // Without the global part no master position has to reach the slave's drive, so Transfer is left
  // out and MasterOnSlave stays None.
  return go_to(fb.GlobalSelectValue == Instance::select_part ? State::Transfer : State::Begin);
}

Step transfer(Instance& fb, McObj& slave) {
  McObj& master = *stored_master(fb);
  const CheckMultiRecord checks =
      unchanged_axes(fb.Data.Master, fb.Axis, fb.Data.MasterParID, fb.Data.MasterParID);
  if (const auto obstacle = CheckFunctMulti(master, slave, checks)) return *obstacle;
  const MasterSendRecord request{.fb = kind.id,
                                 .master = master,
                                 .send_keys = SendKeys{fb.MasterListKey, fb.SendKey},
                                 .slave = &slave,
                                 .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey},
                                 .restarted = is_new_edge(fb)};
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  // Comes after MasterSendInit, which fills the link that this lookup reads.
  fb.MasterOnSlave = master_par_id_on_slave(master, slave, fb.Data.MasterParID, link);
  return go_to(State::Begin);
}

// The reset of a foreign program
// ------------------------------

Step begin(Instance& fb, McObj& axis) {
  // A foreign program is cleared as a whole, global part and every state, even when the selection
  // covers one state: otherwise the rest of the old program would remain beside the new data.
  if (!fb.Foreign) return go_to(State::Walk);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(AxisPar::AutomatReset, reset_global_part);
  for (std::uint8_t state = 0; state < automat_state_count; ++state) {
    list.add(AxisPar::AutomatReset, state);
  }
  return list.send(kind.id) ? next_call(State::AwaitReset) : retry();
}

Step await_reset(Instance& fb, McObj& axis) {
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    // The walk compares with the shadow. Without the reload, a value that equals the old program's
    // would count as already written and be left out, although the reset has cleared it on the
    // drive.
    case Transfer::Done: reload_automat_shadow(axis); return go_to(State::Walk);
    default:
      // Nobody knows now what the drive holds: the next write sends everything.
      std::ranges::fill(mutable_bytes_of(axis.automat), std::uint8_t{0xFF});
      return fail(ErrorCode::InvalidInput);
  }
}

// The walk
// --------

AutDataWrite write_of(const Instance& fb, const McObj& master, const McObj& slave) {
  // Put together again in each call from kept values; progress lies in fb.Cursor alone. The limit
  // of states per call applies to a walk over all states; a single state passes 0.
  return {.data = fb.Data,
          .selection = selection_of(fb),
          .master_units = master_units_of(fb, master),
          .slave_units = slave.modulo,
          .force = fb.WriteAllValue != 0 ? Force::Always : Force::IfChanged,
          .master_on_slave = fb.MasterOnSlave,
          .start_position = fb.StartPositionValue,
          .states_per_call = fb.StateSelectValue == Instance::all_states ? fb.StatesPerCycleValue
                                                                         : std::uint8_t{}};
}

/// Keeps the list and its entries for the next call.
Step hold(Instance& fb, ListTransaction& list) {
  // The count is enough to resume: walk rebuilds the mark from it with the Shadowed format, and
  // fb.ListKey still holds the list.
  fb.HeldEntries = static_cast<std::uint16_t>(list.hold().count);
  fb.ListHeld = true;
  return stay();
}

// The opening entry must be the last of the program, since the writes before it stay pending until
// then. WalkFinished makes a later call send the list without adding anything.
void close_walk(Instance& fb, AutomatWriter& writer) {
  if (fb.ParLockModeValue != 0) writer.online_lock(AutLock::Open);
  fb.WalkFinished = true;
}

// Taking ownership here, after the last list is done, means that an aborted run leaves the old
// owner in place. The next start then still treats the program as foreign and resets it again.
Step finish(Instance& fb, McObj& slave) {
  slave.automat_owner = kind.id;
  if (fb.GlobalSelectValue == Instance::select_part) {
    const bool par_id = fb.Data.MasterParID != ParId::None;
    slave.coupling_master = {.axis = stored_master(fb),
                             .given = fb.Data.MasterParID,
                             .max_master_speed = par_id ? fb.Data.MaxMasterVelocity : 0.0f,
                             .last_written = fb.MasterOnSlave};
  }
  return done();
}

Step send_walk(Instance& fb, McObj& slave, ListTransaction& list) {
  if (list.empty())
    return finish(fb, slave);  // Nothing differs: the NC manager takes no empty list.
  // A list that cannot be sent yet is kept with its entries, because the cursor has already moved
  // past them and would not produce them again.
  if (!list.send(kind.id)) return hold(fb, list);
  fb.ListHeld = false;
  return next_call(State::AwaitList);
}

Step walk(Instance& fb, McObj& slave) {
  const McObj& master = *stored_master(fb);
  const std::optional<ListMark> resumed =
      fb.ListHeld ? std::optional{ListMark{fb.HeldEntries, ParListFormat::Shadowed}} : std::nullopt;
  ListTransaction list =
      resumed ? ListTransaction{slave, fb.ListKey, *resumed} : ListTransaction{slave, fb.ListKey};
  // A drive restart clears the lock of a list that the walk has kept.
  if (!list) return fb.ListHeld ? go_to(State::ReleaseLock) : retry();
  const bool running = slave.state == McAxisState::AutomatRunning;
  AutomatWriter writer{slave, list, {.running = running, .on_can = slave.channel->on_can()}};
  // Reached when the complete list was held because sending failed: walking again would add a
  // second closing entry.
  if (fb.WalkFinished) return send_walk(fb, slave, list);
  // The lock goes out once, ahead of all data. LockInList stays set over the following lists, so
  // that they do not repeat it and release_lock knows that there is one to open.
  if (fb.ParLockModeValue != 0 && !fb.LockInList) {
    writer.online_lock(AutLock{fb.ParLockModeValue});
    fb.LockInList = true;
  }
  switch (walk_aut_data(write_of(fb, master, slave), writer, fb.Cursor, slave)) {
    case WalkEnd::Paused: return hold(fb, list);
    case WalkEnd::ListFull: break;
    case WalkEnd::Finished:
      // If the closing entry no longer fits, WalkFinished stays false: this list goes out,
      // AwaitList returns to Walk, and the next list has room for it.
      if (writer.has_room(aut_data_room::closing_lock)) close_walk(fb, writer);
      break;
  }
  return send_walk(fb, slave, list);
}

Step await_walk_list(Instance& fb, McObj& slave) {
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    // The shadow and the cursor carry over from list to list, so Walk simply continues with an
    // empty list after a full one.
    case Transfer::Done: return fb.WalkFinished ? finish(fb, slave) : go_to(State::Walk);
    default: return go_to(State::ReleaseLock);
  }
}

// A refused list
// --------------

/// A lock that the refused walk has set would keep every later write pending: it goes first.
Step release_lock(Instance& fb, McObj& slave) {
  // Without a lock from this run there is nothing to open, and the error is reported at once.
  if (!fb.LockInList) return fail(ErrorCode::InvalidInput);
  fb.ListHeld = false;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  list.add(AxisPar::AutomatLock, AutLock::Open);
  return list.send(kind.id) ? next_call(State::AwaitRelease) : retry();
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, slave);
    case State::Transfer: return transfer(fb, slave);
    case State::Begin: return begin(fb, slave);
    case State::AwaitReset: return await_reset(fb, slave);
    case State::Walk: return walk(fb, slave);
    case State::AwaitList: return await_walk_list(fb, slave);
    case State::ReleaseLock: return release_lock(fb, slave);
    case State::AwaitRelease:
      // Each of the three outcomes ends in the same error: opening the lock only delays the report
      // of the refused walk and cannot turn it into a success.
      return await_list(slave, fb.ListKey, fail(ErrorCode::InvalidInput),
                        fail(ErrorCode::InvalidInput), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitAutData(MC_QX_InitAutData_typ* fb) {
  using namespace kvx10::mc;
  // The instance is dereferenced only after is_awake has accepted the pointer.
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
