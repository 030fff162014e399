// MC_DigitalCamSwitch: one track on the output's drive. A CAMCON switches the track from the
// position, a LOGIC lets it through while a VAR holds a mask that is not 0, and the DIO output
// follows the LOGIC. New cams go into the next spare record, which the drive selects at the next
// interval boundary; the block confirms the switch-over from the active record it reads.
//
//   Idle ─> Connect ─> Build ─> AwaitList ─> Register ─> Running ─┬─> WriteMask ─> AwaitList
//                                                                 ├─> Load ─> AwaitLoad ─> Running
//                                                                 └─> SwitchOff ─> AwaitSwitchOff
//
// Once the drive runs the track, every way out goes through `SwitchOff`, so that the output is
// never left driven.

#include <kvx10/dfb.hpp>
#include <kvx10/mc/cam_switch.hpp>

#include "coupling/cam_track.hpp"
#include "frame/block.hpp"
#include "frame/block/pending_error.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/digital_output.hpp"
#include "frame/dfb/network.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_DigitalCamSwitch_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Connect = 2,   ///< Bring the position to the output's drive.
  Register = 6,  ///< Read the active record in every cycle.
  Build = 9,
  AwaitList = 10,  ///< Of the build or of a new mask.
  Running = 11,
  WriteMask = 12,
  SwitchOff = 13,
  AwaitSwitchOff = 14,
  Load = 15,  ///< New cams or options.
  AwaitLoad = 16,
  Failed = 255,
};

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock, CyclicLock> kind{
    .id = FbId::DigitalCamSwitch, .network = NetworkCheck::Before};

constexpr std::uint8_t record_count = 5;
/// New cams go into records 0 to 3, and into 4 only when the drive runs the one that is next.
constexpr std::uint8_t last_rotated_record = 3;
constexpr std::uint32_t cams_per_record = 16;
constexpr float ms_per_s = 1000.0f;

// The network, in the order of claiming and creation. The LOGIC's truth table 8 gives 1 only when
// both inputs are not 0.
using enum DfbPar;
constexpr DfbType Camcon = DfbType::Camcon, Var = DfbType::Var, Logic = DfbType::Logic;

constexpr DfbRun runs[] = {{Camcon, 1}, {Var, 1}, {Logic, 1}};
constexpr DfbNetParam logic0[] = {{LogicInput1, net_instance(Camcon, 0, CamconOutput)},
                                  {LogicInput2, net_instance(Var, 0, VarInteger0)},
                                  {LogicMode, net_number(8)}};
constexpr DfbNetInstance instances[] = {
    {Camcon, 0, CamconMode}, {Var, 0, VarInteger0}, {Logic, 0, LogicMode, logic0}};
constexpr DfbNetwork network{FbId::DigitalCamSwitch, runs, instances};

Dfb camcon(const Instance& fb) { return {fb.Instances[0]}; }
ParId mask_variable(const Instance& fb) { return Dfb{fb.Instances[1]}[VarInteger0]; }
ParId track_result(const Instance& fb) { return Dfb{fb.Instances[2]}[LogicResult]; }

CamList cams_of(const MC_CamSwitches_typ& switches) {
  return {.on = switches.OnPosition, .off = switches.OffPosition};
}

bool position_axis_changed(const Instance& fb) { return fb.Axis != fb.StoredMaster; }

/// Both axes unchanged and initialised; in running operation the position still arrives.
Obstacle check_axes(const Instance& fb, const McObj& master, const McObj& slave,
                    Checks checks = Check::AxisUnchanged | Check::Initialised) {
  return CheckFunctMulti(master, slave,
                         {.checks = checks,
                          .master_input = fb.Axis.get(),
                          .slave_input = fb.OutputAxis.get(),
                          .send_index = fb.Link.send_index});
}

/// A failure once the drive may run the track: it is switched off first.
Step switch_off_then_fail(Instance& fb, ErrorCode error) {
  return undo_then_fail(fb, error, State::SwitchOff);
}
Step switch_off_then_fail(Instance& fb, const Step& obstacle) {
  return obstacle.is_failure() ? switch_off_then_fail(fb, obstacle.error) : obstacle;
}

// Start -------------------------------------------------------------------------------------------

/// The cams and the interval convert to drive units.
bool fits_drive(const MC_CamSwitches_typ& switches, const McModulo& units) {
  return track_grid(units, switches.Period, 0).has_value();
}

void take_options(Instance& fb) {
  fb.OnCompensationValue = fb.OnCompensation;
  fb.OffCompensationValue = fb.OffCompensation;
  fb.HysteresisValue = fb.Hysteresis;
}

Step start(Instance& fb) {
  fb.SwitchesLoaded = fb.OptionsLoaded = false;
  fb.Programmed = fb.SwitchesPending = fb.OptionsPending = false;
  fb.PendingErrorID = ErrorCode::None;
  fb.Link = {};
  const McObj* before = stored_axis(fb);
  if (const auto obstacle = accept_axis(fb.OutputAxis, fb.StoredSlave)) return *obstacle;
  if (const auto obstacle = accept_axis(fb.Axis, fb.StoredMaster)) return *obstacle;
  const McObj& master = *stored_master(fb);
  McObj& slave = *stored_axis(fb);
  // The owner's number is one of the drive that gave it: on another it may be another block's.
  if (before != nullptr && before->channel != slave.channel) fb.Owner = 0;
  // Which pins the drive has is known only once it has been identified.
  if (const auto obstacle = initDone(master)) return *obstacle;
  if (const auto obstacle = initDone(slave)) return *obstacle;
  fb.Output = {fb.OutputModule, fb.OutputNumber};
  if (!is_output_pin(slave, fb.Output) || !fits_drive(fb.Switches, master.modulo)) {
    return fail(ErrorCode::InvalidInput);
  }
  fb.SwitchesValue = fb.Switches;
  fb.EnableMaskValue = fb.EnableMask;
  take_options(fb);
  return go_to(State::Connect);
}

Step connect(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  if (const auto obstacle = transfer_position(fb, kind.id, master, slave)) return *obstacle;
  return go_to(State::Build);
}

// The track ---------------------------------------------------------------------------------------

void add_options(const Instance& fb, ListWriter& list, const McModulo& units) {
  const Dfb track = camcon(fb);
  list.add(track[CamconOnDelay], static_cast<float>(fb.OnCompensationValue) / ms_per_s);
  list.add(track[CamconOffDelay], static_cast<float>(fb.OffCompensationValue) / ms_per_s);
  list.add(track[CamconHysteresis], units.to_drive(fb.HysteresisValue));
}

/// The cams into `record`, which the drive is not running.
void add_record(const Instance& fb, ListWriter& list, const McModulo& units, std::uint8_t record) {
  list.add(camcon(fb)[CamconEditedRecord], std::uint32_t{record});
  std::uint8_t from = 0;
  (void)add_cams(list, camcon(fb), units, cams_of(fb.SwitchesValue), from);
}

Step build(Instance& fb, McObj& master, McObj& slave) {
  if (!fb.Enable) return idle();
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_network(slave, network, fb.Instances, &fb.Owner)) {
    return *obstacle;
  }
  build_network(list, slave, network, fb.Instances, {});
  configure_output(list, slave, fb.Output);
  list.add(output_source(fb.Output), track_result(fb));
  list.add(mask_variable(fb), fb.EnableMaskValue);

  const Dfb track = camcon(fb);
  const TrackGrid grid = *track_grid(master.modulo, fb.SwitchesValue.Period, 0);
  fb.SelectMode = to_underlying(grid.select);
  list.add(track[CamconMode], to_underlying(TrackMode::Stopped));
  add_grid(list, track, fb.Link.slave_par_id, grid);
  add_options(fb, list, master.modulo);
  for (std::uint8_t record = 0; record < record_count; ++record) {
    list.add(track[CamconEditedRecord], std::uint32_t{record});
    list.add(track[CamconCamCount], cams_per_record);
  }
  fb.ConfirmedRecord = fb.LoadedRecord = 0;
  add_record(fb, list, master.modulo, 0);
  list.add(track[CamconSelectedRecord], std::uint32_t{0});
  list.add(track[CamconMode], to_underlying(TrackMode::Running));
  if (!list.send(kind.id, {.library = true})) return retry();
  return next_call(State::AwaitList);
}

Step await_list(Instance& fb, McObj& master, McObj& slave) {
  fb.InOperation = true;
  if (const auto obstacle = check_axes(fb, master, slave)) {
    return switch_off_then_fail(fb, *obstacle);
  }
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: return switch_off_then_fail(fb, ErrorCode::InvalidInput);
  }
  if (fb.Programmed) return go_to(State::Running);
  fb.Programmed = true;
  return go_to(State::Register);
}

Step register_read(Instance& fb, McObj& master, McObj& slave) {
  fb.InOperation = true;
  if (const auto obstacle = check_axes(fb, master, slave)) {
    return switch_off_then_fail(fb, *obstacle);
  }
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry active{camcon(fb)[CamconActiveRecord], 1, &fb.RecordPosition};
  if (const auto obstacle = CyclicReadInit(slave, request, {active})) {
    return obstacle->is_idle() ? go_to(State::SwitchOff) : switch_off_then_fail(fb, *obstacle);
  }
  return go_to(State::Running);
}

// Running -----------------------------------------------------------------------------------------

/// The next spare record: never the one that the drive runs.
std::uint8_t next_record(std::uint8_t loaded, std::uint8_t active) {
  std::uint8_t record = loaded + 1U > last_rotated_record ? 0 : loaded + 1U;
  if (record == active) ++record;
  return record;
}

/// Takes a rising `LoadSwitches`: only its cams, for the interval stays as the track began.
void take_switches(Instance& fb, std::uint8_t active) {
  fb.SwitchesPending = true;
  fb.SwitchesValue = fb.Switches;
  fb.LoadedRecord = next_record(fb.LoadedRecord, active);
  add(fb, TrackChange::Switches);
}

/// The request inputs: what is to be sent next, if anything.
std::optional<State> requests(Instance& fb, std::uint8_t active) {
  std::optional<State> next;
  if (!fb.Enable) {
    next = State::SwitchOff;
  } else if (fb.EnableMask != fb.EnableMaskValue) {
    next = State::WriteMask;
  } else if (fb.LoadSwitches && !fb.SwitchesPending) {
    take_switches(fb, active);
    next = State::Load;
  }
  if (fb.LoadOptions && !fb.OptionsPending) {
    fb.OptionsPending = true;
    take_options(fb);
    add(fb, TrackChange::Options);
  }
  // New options go first, so that they are sent before a switch-off or a new mask.
  if (has(fb, TrackChange::Options)) next = State::Load;
  return next;
}

Step run(Instance& fb, McObj& master, McObj& slave) {
  fb.InOperation = true;
  if (const auto obstacle = check_axes(
          fb, master, slave, {Check::AxisUnchanged, Check::Initialised, Check::StillSending})) {
    return switch_off_then_fail(fb, *obstacle);
  }
  const auto active = cyclic_value<std::uint8_t>(*slave.channel, fb.RecordPosition);
  if (const auto next = requests(fb, active)) return go_to(*next);
  if (active == fb.LoadedRecord && active != fb.ConfirmedRecord) {
    fb.ConfirmedRecord = active;
    fb.SwitchesLoaded = true;
    return stay();
  }
  if (!fb.LoadSwitches) fb.SwitchesPending = fb.SwitchesLoaded = false;
  if (!fb.LoadOptions) fb.OptionsPending = fb.OptionsLoaded = false;
  return stay();
}

Step write_mask(Instance& fb, McObj& slave) {
  fb.InOperation = true;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  list.add(mask_variable(fb), fb.EnableMask);
  if (!list.send(kind.id, {.library = true})) return retry();
  fb.EnableMaskValue = fb.EnableMask;
  return next_call(State::AwaitList);
}

Step load(Instance& fb, const McObj& master, McObj& slave) {
  fb.InOperation = true;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  const Dfb track = camcon(fb);
  if (has(fb, TrackChange::Options)) {
    add_options(fb, list, master.modulo);
  }
  if (has(fb, TrackChange::Switches)) {
    list.add(track[CamconSelectMode], to_underlying(RecordSelect::Keep));
    add_record(fb, list, master.modulo, fb.LoadedRecord);
    list.add(track[CamconSelectedRecord], std::uint32_t{fb.LoadedRecord});
    list.add(track[CamconSelectMode], fb.SelectMode);
  }
  if (!list.send(kind.id, {.library = true})) return retry();
  return next_call(State::AwaitLoad);
}

Step await_load(Instance& fb, McObj& slave) {
  fb.InOperation = true;
  if (position_axis_changed(fb)) {
    fb.SwitchesPending = fb.OptionsPending = false;
    return switch_off_then_fail(fb, ErrorCode::AxisChanged);
  }
  const Transfer result = poll_list(slave, fb.ListKey);
  if (result == Transfer::Running) return stay();
  const bool options = has(fb, TrackChange::Options);
  fb.Change = 0;
  if (result != Transfer::Done) {
    fb.SwitchesPending = fb.OptionsPending = false;
    return switch_off_then_fail(fb, ErrorCode::InvalidInput);
  }
  fb.OptionsLoaded |= options;
  return go_to(State::Running);
}

// Switching off -----------------------------------------------------------------------------------

Step switch_off(Instance& fb, McObj& slave) {
  fb.InOperation = fb.Programmed;
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  list.add(camcon(fb)[CamconMode], to_underlying(TrackMode::Stopped));
  list.add(camcon(fb)[CamconOutput], std::uint32_t{0});
  list.add(output_source(fb.Output), ParId::ConstantZero);
  if (!list.send(kind.id, {.library = true})) return retry();
  return next_call(State::AwaitSwitchOff);
}

Step await_switch_off(Instance& fb, McObj& slave) {
  fb.InOperation = fb.Programmed;
  if (position_axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  switch (poll_list(slave, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      fb.Programmed = fb.SwitchesPending = fb.OptionsPending = false;
      fb.Change = 0;
      return pending_error(fb).value_or(idle());
    default: return fail(ErrorCode::ParListTransferFailed);
  }
}

Step pass(Instance& fb) {
  const State state{fb.State};
  if (state == State::Idle) return start(fb);
  if (const auto obstacle = lost_axes(fb)) [[unlikely]]
    return *obstacle;
  McObj* master = stored_master(fb);
  McObj* slave = stored_axis(fb);
  switch (state) {
    case State::Connect: return connect(fb, *master, *slave);
    case State::Build: return build(fb, *master, *slave);
    case State::AwaitList: return await_list(fb, *master, *slave);
    case State::Register: return register_read(fb, *master, *slave);
    case State::Running: return run(fb, *master, *slave);
    case State::WriteMask: return write_mask(fb, *slave);
    case State::Load: return load(fb, *master, *slave);
    case State::AwaitLoad: return await_load(fb, *slave);
    case State::SwitchOff: return switch_off(fb, *slave);
    case State::AwaitSwitchOff: return await_switch_off(fb, *slave);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_DigitalCamSwitch(MC_DigitalCamSwitch_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->InOperation = false;
  (void)run_block(*fb, kind, pass);
  if (fb->Error || fb->State == kvx10::to_underlying(State::Idle)) {
    fb->InOperation = fb->SwitchesLoaded = fb->OptionsLoaded = false;
  }
}
