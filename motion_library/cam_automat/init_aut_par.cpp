// MC_QX_InitAutPar: the global part of the automat, with the master brought to the slave's drive.

#include <kvx10/mc/cam_automat.hpp>

#include "cam_automat/automat_master.hpp"
#include "frame/automat/master.hpp"
#include "frame/automat/owner.hpp"
#include "frame/automat/writer.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitAutPar_typ;

// The number in fb.State selects the step that pass runs: inputs are checked and copied, the
// master is brought over, the list is sent, then its result is polled. Finished and unlisted
// numbers fall to the default branch.
enum class State : std::uint8_t {
  Idle = 0,
  Transfer = 2,
  Send = 10,
  AwaitList = 20,
  Finished = 30
};

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock> kind{
    .id = FbId::InitAutPar, .finished = State::Finished};

// States count from 0, so the last valid StartState is one below the count.
constexpr std::uint8_t highest_state = automat_state_count - 1;

/// The start values in drive units, or nothing when one does not convert.
bool convert(Instance& fb, const McObj& master) {
  // All four inputs describe the master, so its units apply here and not those of the slave.
  const McModulo& units = master_units(master, fb.MasterParID);
  const auto start = to_drive_position(units, fb.StartPosition);
  const auto interval = to_drive_interval(units, fb.StartInterval);
  // Signed, so that −1 still asks for the online start speed.
  const auto distance = to_drive_position(units, fb.RelativeStartDistance);
  const auto speed = to_drive_rate(units, fb.MaxMasterVelocity);
  // Nothing is stored until all four have converted, so a refused input leaves the earlier values
  // as one matching set.
  if (!start || !interval || !distance || !speed) return false;
  // With a ParID the converted start goes out unchanged. Only the master axis's own position goes
  // through next_start_position.
  fb.StartPositionValue =
      fb.MasterParID != ParId::None ? *start : next_start_position(master, *start);
  // The drive is never sent an interval of 0: a converted 0 becomes 1, while 4000 stays 4000.
  fb.StartIntervalValue = *interval != 0 ? *interval : 1;
  fb.RelativeStartDistanceValue = *distance;
  // The speed has a floor of one drive unit: 0.25 and −5 both become 1, while 250 stays.
  fb.MaxMasterVelocityValue = *speed < 1.0f ? 1.0f : *speed;
  return true;
}

Step start(Instance& fb, const McObj& slave) {
  // This has to succeed before anything else, because the stored master is dereferenced right
  // after it without a check.
  if (const auto obstacle = choose_master(fb.Master, fb.Slave, fb.MasterParID, fb.StoredMaster)) {
    return *obstacle;
  }
  const McObj& master = *stored_master(fb);
  // The range check stands first, so convert does not touch the stored values when StartState is
  // out of range.
  if (fb.StartState > highest_state || !convert(fb, master)) return fail(ErrorCode::InvalidInput);
  if (!axesLinkable(master, slave)) return fail(ErrorCode::AxisInvalid);
  if (const auto obstacle = fail_on(check_reprogramming(slave, Reprogramming::NotACoupling))) {
    return *obstacle;
  }
  // The later steps write these copies, so inputs that change while the block waits cannot mix two
  // sets in one list.
  fb.StartStateValue = fb.StartState;
  fb.MasterParIDValue = fb.MasterParID;
  fb.AdditiveMasterParIDValue = fb.AdditiveMasterParID;
  fb.AdditiveSlaveParIDValue = fb.AdditiveSlaveParID;
  fb.SlaveFactorParIDValue = fb.SlaveFactorParID;
  fb.EventParIDValue = fb.EventParID;
  fb.LatchParIDValue = fb.LatchParID;
  return go_to(State::Transfer);
}

// Used by both transfer and send, since the axes or the ParID may change between passes. It takes
// the ParID input together with its copy from start, so that the two can be compared.
Obstacle check_axes(const Instance& fb, const McObj& master, const McObj& slave) {
  return CheckFunctMulti(master, slave,
                         unchanged_axes(fb.Master, fb.Slave, fb.MasterParID, fb.MasterParIDValue));
}

Step transfer(Instance& fb, McObj& slave) {
  McObj& master = *stored_master(fb);
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  const MasterSendRecord request{.fb = kind.id,
                                 .master = master,
                                 .send_keys = SendKeys{fb.MasterListKey, fb.SendKey},
                                 .slave = &slave,
                                 .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey},
                                 .restarted = is_new_edge(fb)};
  MasterLink link;
  // The link is used only when no obstacle comes back. Otherwise the obstacle itself becomes the
  // result of this pass.
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  // This is the ParID for use on the slave's drive, so send writes it as the master in place of
  // the application's own.
  fb.MasterOnSlave = master_par_id_on_slave(master, slave, fb.MasterParIDValue, link);
  return go_to(State::Send);
}

void write_global_part(const Instance& fb, AutomatWriter& program) {
  constexpr Force always = Force::Always;
  program.global(AxisPar::AutomatMaster, fb.MasterOnSlave, always);
  program.global(AxisPar::AutomatStartPosition, fb.StartPositionValue, always);
  program.global(AxisPar::AutomatStartInterval, fb.StartIntervalValue, always);
  program.global(AxisPar::AutomatStartState, fb.StartStateValue, always);
  program.global(AxisPar::AutomatStartDistance, fb.RelativeStartDistanceValue, always);
  program.global(AxisPar::AutomatMaxMasterSpeed, fb.MaxMasterVelocityValue, always);
  program.global(AxisPar::AutomatAdditiveMaster, fb.AdditiveMasterParIDValue, always);
  program.global(AxisPar::AutomatAdditiveSlave, fb.AdditiveSlaveParIDValue, always);
  program.global(AxisPar::AutomatSlaveFactorSource, fb.SlaveFactorParIDValue, always);
  program.global(AxisPar::AutomatEventSource1, fb.EventParIDValue, always);
  for (const AxisPar source :
       {AxisPar::AutomatEventSource2, AxisPar::AutomatEventSource3, AxisPar::AutomatEventSource4}) {
    // The block has an input for the first event source only. The other three are cleared, so that
    // none stays from an earlier program.
    program.global(source, ParId::None, always);
  }
  for (unsigned index = 1; index <= 4; ++index) program.relative_start_position(index, 0, always);
  program.global(AxisPar::AutomatSlaveLatchSource, fb.LatchParIDValue, always);
}

Step send(Instance& fb, McObj& slave) {
  McObj& master = *stored_master(fb);
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  AutomatWriter program{slave, list, {.on_can = slave.channel->on_can()}};
  write_global_part(fb, program);
  if (!list.send(kind.id)) return retry();
  // Set only once the list has been accepted, so a retry leaves the previous owner in place.
  slave.automat_owner = kind.id;
  return next_call(State::AwaitList);
}

/// The coupling master record changes only once the drive holds the new global part.
Step await_list(Instance& fb, McObj& slave) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      // The record keeps both the ParID as given and the one written to the drive. The speed is in
      // the application's units and is kept only for a master given by ParID; for an axis position
      // it is 0.
      slave.coupling_master = {
          .axis = stored_master(fb),
          .given = fb.MasterParIDValue,
          .max_master_speed = fb.MasterParIDValue != ParId::None ? fb.MaxMasterVelocity : 0.0f,
          .last_written = fb.MasterOnSlave};
      return done();
    // A cancelled list ends the block as aborted and not as an error. Results not named here count
    // as refused input.
    case Transfer::Cancelled: return aborted();
    default: return fail(ErrorCode::InvalidInput);
  }
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, slave);
    case State::Transfer: return transfer(fb, slave);
    case State::Send: return send(fb, slave);
    case State::AwaitList: return await_list(fb, slave);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitAutPar(MC_QX_InitAutPar_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
