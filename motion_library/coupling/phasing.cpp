// MC_Phasing: a profile generator of its own on the slave's drive moves the master position that
// the coupling sees to an absolute phase shift, and the block is done when the generator says so.
//
//   Idle ─> Start ─> AwaitList ─> AwaitTarget ─> Finished
//
// The block holds the phase lock while it shows `Done`, until `Execute` falls or rises anew. The
// generator, its link into the automat and its status slot stay after that: the shift reached holds
// until another phasing writes a new target.

#include <kvx10/mc/gear.hpp>

#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_Phasing_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Start = 1,  ///< Create, link and start the generator.
  AwaitList = 2,
  AwaitTarget = 3,  ///< Until the generator has reached the target.
  Finished = 7,
};

constexpr BlockKind<ListLock, CyclicLock, ShiftLock<"ShiftKey">> kind{
    .id = FbId::Phasing, .network = NetworkCheck::After};

constexpr std::uint16_t position_mode = 1;
constexpr std::uint8_t target_reached = 1;

Dfb generator(const Instance& fb) { return {fb.MpgenIndex}; }
ParId status_par_id(const Instance& fb) { return generator(fb)[DfbPar::MpgenStatus]; }

Obstacle check_axes(const Instance& fb, const McObj& slave, Checks checks) {
  const McObj* master = the_library.find(fb.StoredMaster.get());
  if (master == nullptr) return fail(ErrorCode::AxisChanged);
  return CheckFunctMulti(
      *master, slave,
      {.checks = checks, .master_input = fb.Master.get(), .slave_input = fb.Slave.get()});
}

Step start(Instance& fb, McObj& slave) {
  fb.AwaitsFresh = false;
  if (const ErrorCode error = axisValid(the_library, fb.Master.get(), fb.StoredMaster.get());
      error != ErrorCode::None) {
    return fail(error);
  }
  fb.StoredMaster = fb.Master;
  const McObj& master = *the_library.find(fb.StoredMaster.get());
  const auto target = to_drive_position(master.modulo, fb.PhaseShift);
  const auto speed = to_drive_rate(master.modulo, fb.Velocity);
  const auto acceleration = to_drive_rate(master.modulo, fb.Acceleration);
  if (!target || !speed || !acceleration) return fail(ErrorCode::InvalidInput);
  const McObjLock lock{slave};
  if (!lock) return retry();
  if (!lockShiftFB(slave, fb.ShiftKey, kind.id)) return fail(ErrorCode::PhaseShiftInProgress);
  fb.Target = *target;
  fb.VelocityValue = *speed;
  fb.AccelerationValue = *acceleration;
  return go_to(State::Start);
}

/// The status slot, placed under the cyclic-data lock; registered on the drive when it is new.
ErrorCode place_status_slot(Instance& fb, McObj& slave, ListWriter& list) {
  McAxisData& channel = *slave.channel;
  ReadPlace place;
  if (CyclicReadAlloc(channel, status_par_id(fb), 1, nullptr, CyclicReadMode::OneRecord, place) !=
      ErrorCode::None) {
    return ErrorCode::CyclicReadFull;
  }
  fb.StatusPosition = place.position;
  fb.ReadRecord = place.record;
  fb.NewSlot = !place.valid;
  if (fb.NewSlot) {
    list.add(ParId::FromDriveRecord, place.record);
    list.add(ParId::FromDriveIndex, place.slot);
    list.add(ParId::FromDriveParId, status_par_id(fb));
  }
  return ErrorCode::None;
}

void forget_new_slot(Instance& fb, McObj& slave) {
  if (fb.NewSlot)
    (void)CyclicReadDealloc(*slave.channel, status_par_id(fb), CyclicReadMode::OneRecord);
  fb.NewSlot = false;
  unlockCyclData(slave, fb.CyclicKey);
}

Step start_generator(Instance& fb, McObj& slave) {
  if (const auto obstacle = check_axes(fb, slave, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  if (slave.state != McAxisState::Geared && slave.state != McAxisState::CamCoupled) {
    return fail(ErrorCode::MovementNotAllowed);
  }
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_dfb(slave, {DfbType::Mpgen, kind.id}, fb.MpgenIndex)) {
    return *obstacle;
  }
  if (!lockCyclData(slave, fb.CyclicKey)) return retry();
  const Dfb mpgen = generator(fb);
  list.create_once(mpgen[DfbPar::MpgenMode]);
  // A generator that still moves takes no new target; stopped, it goes on from where it stands.
  list.add(mpgen[DfbPar::MpgenMode], std::uint16_t{0});
  list.add(mpgen[DfbPar::MpgenMode], position_mode);
  if (const ErrorCode error = place_status_slot(fb, slave, list); error != ErrorCode::None) {
    unlockCyclData(slave, fb.CyclicKey);
    return fail(error);
  }
  list.add_if_changed(AxisPar::AutomatAdditiveMaster, mpgen[DfbPar::MpgenOutput],
                      slave.automat.global.additive_master);
  list.add(mpgen[DfbPar::MpgenMaxSpeed], fb.VelocityValue);
  list.add(mpgen[DfbPar::MpgenMaxAcceleration], fb.AccelerationValue);
  list.add(mpgen[DfbPar::MpgenTarget], fb.Target);
  if (!list.send(kind.id, {.library = true, .held_back = 1})) {
    forget_new_slot(fb, slave);
    return retry();
  }
  return next_call(State::AwaitList);
}

Step await_list(Instance& fb, McObj& slave) {
  if (const auto obstacle = check_axes(fb, slave, Checks{Check::AxisUnchanged})) return *obstacle;
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: forget_new_slot(fb, slave); return fail(ErrorCode::InvalidInput);
  }
  const ErrorCode error =
      CyclicReadValid(*slave.channel, status_par_id(fb), CyclicReadMode::OneRecord);
  fb.NewSlot = false;
  unlockCyclData(slave, fb.CyclicKey);
  if (error != ErrorCode::None) return fail(error);
  fb.AwaitsFresh = true;
  fb.FreshFrom = fresh_from_now(*slave.channel);
  return next_call(State::AwaitTarget);
}

Step await_target(Instance& fb, McObj& slave) {
  if (const auto obstacle = check_axes(fb, slave, Checks{Check::AxisUnchanged})) return *obstacle;
  if (is_new_edge(fb)) return restart();
  const McAxisData& channel = *slave.channel;
  fb.AwaitsFresh = fb.AwaitsFresh && !is_fresh(channel, fb.FreshFrom);
  if (fb.AwaitsFresh) return stay();
  if (cyclic_value<std::uint8_t>(channel, fb.StatusPosition) != target_reached) return stay();
  fb.DoneLatch = true;
  return rest(State::Finished);
}

/// `Done`, with the phase lock, until `Execute` falls or rises anew.
Step hold_done(const Instance& fb) {
  if (is_new_edge(fb)) return restart();
  return fb.Execute ? rest() : idle();
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, slave);
    case State::Start: return start_generator(fb, slave);
    case State::AwaitList: return await_list(fb, slave);
    case State::AwaitTarget: return await_target(fb, slave);
    case State::Finished: return hold_done(fb);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_Phasing(MC_Phasing_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
