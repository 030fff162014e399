// MC_QX_InitAutState: one state of the automat, its profile, factors, counts and compensation.

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/automat_master.hpp"
#include "frame/automat/owner.hpp"
#include "frame/automat/writer.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitAutState_typ;

// Unlike the block for the global part, this one has no step that brings the master to the slave's
// drive: the state's master is written as the application gave it.
enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Finished = 200 };

constexpr BlockKind<ListLock> kind{.id = FbId::InitAutState, .finished = State::Finished};

// With None the limits are left out of the list, so the drive keeps those it has.
enum class Limits : std::uint8_t { None = 0, Written = 1 };

// Master distances use the master's units, and all other values use the slave's. All nine must
// convert, even when the limits are not going to be written, so an unusable limit fails the block
// in either case. The stored values change only after the last check.
bool convert(Instance& fb, const McObj& master, const McObj& slave) {
  const McModulo& units = master_units(master, fb.MasterParID);
  const auto master_distance = to_drive_position(units, fb.CompMasterDistance);
  const auto least_master = to_drive_position(units, fb.MinCompMasterDistance);
  const auto slave_distance = to_drive_position(slave.modulo, fb.CompSlaveDistance);
  const auto least_slave = to_drive_position(slave.modulo, fb.MinCompSlaveDistance);
  const auto most_slave = to_drive_position(slave.modulo, fb.MaxCompSlaveDistance);
  const auto least_speed = to_drive_rate(slave.modulo, fb.MinSlaveVelocity);
  const auto most_speed = to_drive_rate(slave.modulo, fb.MaxSlaveVelocity);
  const auto acceleration_1 = to_drive_rate(slave.modulo, fb.MaxSlaveAccel1);
  const auto acceleration_2 = to_drive_rate(slave.modulo, fb.MaxSlaveAccel2);
  if (!master_distance || !least_master || !slave_distance || !least_slave || !most_slave ||
      !least_speed || !most_speed || !acceleration_1 || !acceleration_2) {
    return false;
  }
  fb.CompMasterValue = *master_distance;
  fb.MinCompMasterValue = *least_master;
  fb.CompSlaveValue = *slave_distance;
  fb.MinCompSlaveValue = *least_slave;
  fb.MaxCompSlaveValue = *most_slave;
  fb.MinSlaveVelocityValue = *least_speed;
  fb.MaxSlaveVelocityValue = *most_speed;
  fb.MaxSlaveAccel1Value = *acceleration_1;
  fb.MaxSlaveAccel2Value = *acceleration_2;
  return true;
}

Step start(Instance& fb, const McObj& slave) {
  if (const auto obstacle = choose_master(fb.Master, fb.Slave, fb.MasterParID, fb.StoredMaster)) {
    return *obstacle;
  }
  // The cast accepts any number, so the value has to be compared with the known ones: an input of
  // 2 is refused in start.
  const bool limits_known = is_one_of(Limits{fb.CompensationLimits}, Limits::None, Limits::Written);
  // The conversion comes last because it writes into the block, which must not happen for a bad
  // index or selector. Index 0 is accepted here and handled separately in send.
  if (fb.StateIndex >= automat_state_count || !limits_known ||
      !convert(fb, *stored_master(fb), slave)) {
    return fail(ErrorCode::InvalidInput);
  }
  fb.MasterParIDValue = fb.MasterParID;
  fb.StateIndexValue = fb.StateIndex;
  fb.CamDataIndexValue = fb.CamDataIndex;
  // Factors, counts, mode and jolt time are copied without conversion to drive units.
  fb.MasterFactorValue = fb.MasterFactor;
  fb.SlaveFactorValue = fb.SlaveFactor;
  fb.InitialRepeatCountValue = fb.InitialRepeatCount;
  fb.RepeatCountValue = fb.RepeatCount;
  fb.CompensationModeValue = fb.CompensationMode;
  fb.CompensationLimitsValue = fb.CompensationLimits;
  fb.JoltTimeValue = fb.JoltTime;
  return go_to(State::Send);
}

// The jolt time belongs to this group, so its input has no effect unless the limits are selected.
void write_limits(const Instance& fb, AutomatWriter& program) {
  const unsigned s = fb.StateIndexValue;
  constexpr Force always = Force::Always;
  program.state(s, AxisPar::AutomatMinMasterDistance, fb.MinCompMasterValue, always);
  program.state(s, AxisPar::AutomatMinSlaveDistance, fb.MinCompSlaveValue, always);
  program.state(s, AxisPar::AutomatMaxSlaveDistance, fb.MaxCompSlaveValue, always);
  program.state(s, AxisPar::AutomatMinSlaveSpeed, fb.MinSlaveVelocityValue, always);
  program.state(s, AxisPar::AutomatMaxSlaveSpeed, fb.MaxSlaveVelocityValue, always);
  program.state(s, AxisPar::AutomatMaxSlaveAcceleration1, fb.MaxSlaveAccel1Value, always);
  program.state(s, AxisPar::AutomatMaxSlaveAcceleration2, fb.MaxSlaveAccel2Value, always);
  program.state(s, AxisPar::AutomatJoltTime, fb.JoltTimeValue, always);
}

/// The state's entries. While the automat runs the writer leaves out its master and its
/// compensation mode, which the drive refuses then.
void write_state(const Instance& fb, AutomatWriter& program, bool running) {
  const unsigned s = fb.StateIndexValue;
  constexpr Force always = Force::Always;
  program.state(s, AxisPar::AutomatStateMaster, fb.MasterParIDValue, always);
  program.state(s, AxisPar::AutomatRepeatCount, fb.RepeatCountValue, always);
  program.state(s, AxisPar::AutomatInitialRepeatCount, fb.InitialRepeatCountValue, always);
  program.state(s, AxisPar::AutomatCamIndex, fb.CamDataIndexValue, always);
  program.state(s, AxisPar::AutomatMasterFactor, fb.MasterFactorValue, always);
  program.state(s, AxisPar::AutomatSlaveFactor, fb.SlaveFactorValue, always);
  // Back to mode 0 the writer sends the entry distance 0 first: the drive refuses mode 0 behind a
  // lead-in. While the automat runs the mode is left out, and the distance follows as for a mode.
  program.compensation_mode(s, fb.CompensationModeValue, always);
  program.state(s, AxisPar::AutomatCompensationMasterDistance, fb.CompMasterValue, always);
  program.state(s, AxisPar::AutomatCompensationSlaveDistance, fb.CompSlaveValue, always);
  // In mode 0 with the automat not running, the writer has already sent the distance, and adding
  // it here would repeat it. In mode 0 while running, or in a mode such as 2 at any time, it has
  // not, so the entry is added below.
  const bool entry_written = fb.CompensationModeValue == 0 && !running;
  if (!entry_written) program.state(s, AxisPar::AutomatLeadInDistance, 0, always);
  if (Limits{fb.CompensationLimitsValue} == Limits::Written) write_limits(fb, program);
}

Step send(Instance& fb, McObj& slave) {
  const McObj& master = *stored_master(fb);
  const auto checks = unchanged_axes(fb.Master, fb.Slave, fb.MasterParID, fb.MasterParIDValue);
  if (const auto obstacle = CheckFunctMulti(master, slave, checks)) return *obstacle;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  // Checked in the same call that writes, because the slave's state may have changed since start.
  // A running automat is provided for below, whereas the event block uses the rule that also names
  // running.
  if (const auto obstacle = fail_on(check_reprogramming(slave, Reprogramming::NotACoupling))) {
    return *obstacle;
  }
  // Read once and given to both the writer and write_state. If the two disagreed, the lead-in
  // distance could be missing or be sent twice.
  const bool running = slave.state == McAxisState::AutomatRunning;
  AutomatWriter program{slave, list, {.running = running, .on_can = slave.channel->on_can()}};
  // The basis state has no parameters: its index alone selects it for the event blocks.
  if (fb.StateIndexValue == 0) {
    // None of the other inputs reach the drive for this state, although start has still checked
    // them.
    program.command(AxisPar::AutomatStateIndex, fb.StateIndexValue);
  } else {
    write_state(fb, program, running);
  }
  // On a retry the next pass builds the whole list again from the copies made in start, so no
  // partial progress has to be kept.
  if (!list.send(kind.id)) return retry();
  slave.automat_owner = kind.id;
  return next_call(State::AwaitList);
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, slave);
    case State::Send: return send(fb, slave);
    case State::AwaitList:
      // The axis is compared before the poll, so a result is not credited to a block whose axis
      // input has changed meanwhile.
      if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
      return await_list(slave, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitAutState(MC_QX_InitAutState_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
