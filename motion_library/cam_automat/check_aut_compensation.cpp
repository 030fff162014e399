// MC_QX_CheckAutCompensation: the slave's drive computes a compensation gear on a CURVE instance,
// and the block reads back whether it fits and what it gives.
//
//   Idle ─▶ Convert ─▶ Write ─▶ AwaitWrite ─▶ Read ─▶ AwaitRead ─▶ Finished
//                                               ▲          │ still calculating
//                                               └──────────┘
//
// The drive's calculation is one per drive: the check holds its lock from the write to the result.

#include <cmath>

#include <kvx10/mc/cam_automat.hpp>

#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CheckAutCompensation_typ;

// The numbers are what the instance's `State` holds and do not give the order: `Convert`, 5, runs
// between `Idle` and `Write`.
enum class State : std::uint8_t {
  Idle = 0,
  Write = 1,
  AwaitWrite = 2,
  Read = 3,
  AwaitRead = 4,
  Convert = 5,
  Finished = 200,
};

// The two locks belong to the keys that `write` fills, `ListKey` and `CheckKey`. No state function
// gives the check lock back itself, so a lock taken in a state has to be named here for the block
// frame.
constexpr BlockKind<ListLock, CompensationCheckLock> kind{
    .id = FbId::CheckAutCompensation, .finished = State::Finished, .passes = 2};

/// What the drive answers in the command's status.
enum class GearStatus : std::uint8_t { Feasible = 0, Calculating = 1 };

// A converted maximum slave speed below this counts as not given.
constexpr float least_slave_speed = 0.5f;  ///< [drive units/s]

// A further float input has to be added to this list, or a NaN in it would reach the drive.
// Infinities are refused as well.
bool inputs_finite(const Instance& fb) {
  const float inputs[] = {fb.MaxMasterVelocity, fb.MasterCompDistance,    fb.SlaveCompDistance,
                          fb.EntryGradient,     fb.ExitGradient,          fb.MaxSlaveVelocity,
                          fb.MinSlaveVelocity,  fb.MaxSlaveAcceleration1, fb.MaxSlaveAcceleration2};
  for (const float input : inputs) {
    if (!std::isfinite(input)) return false;
  }
  return true;
}

Step start(Instance& fb) {
  if (fb.Master != AxisRef{}) {
    if (const auto obstacle = accept_axis(fb.Master, fb.StoredMaster)) return *obstacle;
  } else {
    // Without this a master from an earlier check would still be stored, and `convert` and
    // `result_of` would scale with its units.
    fb.StoredMaster = {};
  }
  // The range test relies on the mode constants being contiguous, from `check` as the lowest to
  // `most_slave_distance_negative` as the highest.
  const bool known =
      fb.Mode >= Instance::check && fb.Mode <= Instance::most_slave_distance_negative;
  // The drive would compare NaNs as fitting: refuse them before anything is taken.
  if (!known || !inputs_finite(fb)) return fail(ErrorCode::InvalidInput);
  // `add_gear` and `result_of` use this copy, so a change of the input during the calculation
  // cannot make the result's unit differ from what was asked.
  fb.ModeValue = fb.Mode;
  return go_to(State::Convert);
}

// A value that is too small is replaced by the limit, not raised to the least value: with a least
// value of 0.5 and a limit of 3000, 0.2 gives 3000 while 0.5 stays 0.5.
float or_limit(float value, float least, float limit) { return value < least ? limit : value; }

Step convert(Instance& fb, const McObj& slave) {
  // A new edge before the list is sent starts over, so that the check works with the inputs of the
  // latest request.
  if (is_new_edge(fb)) return restart();
  const McObj* master = stored_master(fb);
  if (const auto obstacle = initDone(slave)) return *obstacle;
  if (master != nullptr) {
    if (const auto obstacle = initDone(*master)) return *obstacle;
  }
  const McModulo& master_units = master != nullptr ? master->modulo : par_id_units;
  const McModulo& slave_units = slave.modulo;
  // Without a master axis the distance counts in drive units already, and is only made whole.
  const auto master_distance =
      master != nullptr ? to_drive_position(master_units, fb.MasterCompDistance, Rounding::PlusHalf)
                        : to_whole_number(fb.MasterCompDistance, Rounding::PlusHalf);
  const auto slave_distance = to_drive_position(slave_units, fb.SlaveCompDistance);
  if (!master_distance || !slave_distance) return fail(ErrorCode::InvalidInput);
  const SpeedsAndRamps& limits = own_limits(slave);
  fb.MasterDistanceValue = *master_distance;
  fb.SlaveDistanceValue = *slave_distance;
  fb.MasterVelocityValue = master_units.to_drive(fb.MaxMasterVelocity);
  // An input of 0 therefore means the slave's own speed limit. The minimum speed below has no such
  // replacement and goes to the drive as converted.
  fb.MaxSlaveVelocityValue =
      or_limit(slave_units.to_drive(fb.MaxSlaveVelocity), least_slave_speed, limits.positive_speed);
  fb.MinSlaveVelocityValue = slave_units.to_drive(fb.MinSlaveVelocity);
  // An acceleration that counts as unset takes the axis's positive limit, for either of the two
  // inputs on its own.
  const auto acceleration = [&](float value) {
    const float scaled = slave_units.to_drive(value);
    return is_unset_ramp(scaled) ? limits.positive_acceleration : scaled;
  };
  fb.Acceleration1Value = acceleration(fb.MaxSlaveAcceleration1);
  fb.Acceleration2Value = acceleration(fb.MaxSlaveAcceleration2);
  fb.EntryGradientValue = fb.EntryGradient;
  fb.ExitGradientValue = fb.ExitGradient;
  return go_to(State::Write);
}

// The mode decides which distances are given; the one left out is the one the drive works out.
// `least_master_distance` sends only the slave distance, the modes above it only the master
// distance, and `check` sends both. This too depends on the order of the mode constants.
void add_gear(const Instance& fb, ListWriter& list, Dfb curve) {
  const bool master_distance = fb.ModeValue != Instance::least_master_distance;
  const bool slave_distance = fb.ModeValue <= Instance::least_master_distance;
  // Creates the instance, so it has to come before the entries that address its parameters.
  list.add(ParId::CreateFunctionBlock, curve[DfbPar::CurveMode]);
  if (master_distance) list.add(curve[DfbPar::CurveGearMasterDistance], fb.MasterDistanceValue);
  if (slave_distance) list.add(curve[DfbPar::CurveGearSlaveDistance], fb.SlaveDistanceValue);
  list.add(curve[DfbPar::CurveGearEntranceGradient], fb.EntryGradientValue);
  list.add(curve[DfbPar::CurveGearExitGradient], fb.ExitGradientValue);
  list.add(curve[DfbPar::CurveGearMasterSpeed], fb.MasterVelocityValue);
  list.add(curve[DfbPar::CurveGearMaxSpeed], fb.MaxSlaveVelocityValue);
  list.add(curve[DfbPar::CurveGearMinSpeed], fb.MinSlaveVelocityValue);
  list.add(curve[DfbPar::CurveGearAcceleration1], fb.Acceleration1Value);
  list.add(curve[DfbPar::CurveGearAcceleration2], fb.Acceleration2Value);
  // Last: the command starts the drive's calculation.
  list.add(curve[DfbPar::CurveGearCommand], static_cast<std::uint8_t>(fb.ModeValue));
}

Step write(Instance& fb, McObj& slave) {
  if (is_new_edge(fb)) return restart();
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  // Held through the polling that follows; a second check on the same drive stays in this state
  // until the lock is free.
  if (!lockCompensationCheck(slave, fb.CheckKey)) return retry();
  const DfbClaim claim{.type = DfbType::Curve, .user = kind.id};
  if (const auto obstacle = claim_dfb(slave, claim, fb.CurveInstance)) return *obstacle;
  add_gear(fb, list, Dfb{fb.CurveInstance});
  // When sending does not succeed the state stays `Write`, and the list is filled again from the
  // stored values in a later call.
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitWrite) : retry();
}

Step await_write(Instance& fb, McObj& slave) {
  const McObjLock lock{slave};
  if (!lock) return retry();
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return go_to(State::Read);
    default: return fail(ErrorCode::DriveError);
  }
}

// Runs once per polling round. The transfer writes into the instance's own fields, which therefore
// have to outlive this call.
Step read(Instance& fb, McObj& slave) {
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  const Dfb curve{fb.CurveInstance};
  // Status and result travel in one list, so the result that `await_read` takes belongs to the
  // status read with it.
  list.read(curve[DfbPar::CurveGearStatus], fb.CommandStatus);
  list.read(curve[DfbPar::CurveGearResult], fb.RawResult);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitRead) : retry();
}

// Turns drive units into the user's: with a reciprocal of 0.01 a raw 2500 becomes 25. Without a
// master axis the least master distance stays in drive units, matching how `convert` took the
// input. A pure check has no value to give; its answer is `Done` or the error.
float result_of(const Instance& fb, const McObj& slave) {
  const McObj* master = stored_master(fb);
  switch (fb.ModeValue) {
    case Instance::least_master_distance:
      return master != nullptr ? fb.RawResult * master->modulo.reciprocal : fb.RawResult;
    case Instance::check: return 0.0f;
    default: return fb.RawResult * slave.modulo.reciprocal;
  }
}

Step await_read(Instance& fb, McObj& slave) {
  const McObjLock lock{slave};
  if (!lock) return retry();
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: return fail(ErrorCode::DriveError);
  }
  switch (GearStatus{fb.CommandStatus}) {
    // The next reading waits for the next call, so the block does not loop while the drive
    // calculates.
    case GearStatus::Calculating: return next_call(State::Read);
    // Scales in place. That is right only once per reading, which holds because the block is done
    // with this step.
    case GearStatus::Feasible: fb.RawResult = result_of(fb, slave); return done();
    // A status other than 0 or 1 is taken as a gear that does not fit.
    default: return fail(ErrorCode::CompensationExceedsLimits);
  }
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Convert: return convert(fb, slave);
    case State::Write: return write(fb, slave);
    case State::AwaitWrite: return await_write(fb, slave);
    case State::Read: return read(fb, slave);
    case State::AwaitRead: return await_read(fb, slave);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CheckAutCompensation(MC_QX_CheckAutCompensation_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  // `RawResult` holds unscaled drive units until the check is done, so the output shows 0 up to
  // then and after an error.
  fb->Result = fb->Done ? fb->RawResult : 0.0f;
}
