// MC_QX_DigitalCamSwitch: one track of up to eight on a drive. Its CAMCON holds five records of up
// to 64 cams; the tracks of a drive share up to three BITs, the first of which packs all tracks
// into the byte that each block reads, while the others gate a track onto a drive ParID and a
// digital output. The drive's cam-switch table (`CamSwitchTable`) keeps which slot, CAMCON and BIT
// inputs each track has.
//
//   Idle ─> Connect ─> TrackSlot ─> Gates ─> Records ─> (Network) ─> AwaitList ─> Register
//   Register ─> Running ─> Change ─> (Records) ─> AwaitList ─> Running
//   Running ─> Stop ─> AwaitList ─> Idle
//
// The cams travel in lists of at most `list_entries`; the network follows the last record in the
// same list when it fits.

#include <algorithm>

#include <kvx10/dfb.hpp>
#include <kvx10/mc/cam_switch.hpp>

#include "coupling/cam_track.hpp"
#include "frame/block.hpp"
#include "frame/block/pending_error.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/digital_output.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_DigitalCamSwitch_typ;
using enum DfbPar;

enum class State : std::uint8_t {
  Idle = 0,
  Connect = 2,   ///< Bring the position to the track's drive.
  Register = 6,  ///< Read the packed tracks and the active record in every cycle.
  TrackSlot = 10,
  Gates = 12,  ///< The shared BITs.
  Network = 14,
  Records = 15,
  AwaitList = 17,  ///< Then `Phase`.
  Running = 18,
  Change = 19,
  Stop = 20,
  Failed = 255,
};

/// What follows the list under way.
enum class Phase : std::uint8_t { Records, Network, Register, Running, Stopped };

/// A slot of the drive's cam-switch table, held from its claim to the block's end: its key is the
/// slot's number, 1 to 8. The slot keeps its CAMCON for the next track.
struct TrackSlotLock {
  static constexpr std::string_view key = "TrackKey";

  static void unlock(const auto& fb, std::uint8_t& key) {
    if (McObj* axis = key != 0 ? stored_axis(fb) : nullptr) {
      axis->channel->dfb.cam_switches.tracks[key - 1U].in_use = false;
    }
    key = 0;
  }
};

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock, CyclicLock, TrackSlotLock>
    kind{.id = FbId::QxDigitalCamSwitch, .network = NetworkCheck::Before};

constexpr std::uint8_t record_count = 5;
constexpr std::uint32_t cams_per_record = 64;
/// The most entries of one list.
constexpr std::size_t list_entries = 127;
/// The network follows the records in their last list only up to here.
constexpr std::size_t network_after = 95;
/// A record's number, its size, a cam and the count.
constexpr std::size_t least_record_room = 6;

// The gates: how each shared BIT takes the track at its input s.
enum class Gate : std::uint8_t { Pack, ParIdOutput, DigitalOutput };

struct GateRow {
  std::uint32_t mode;
  bool shifts_to_input;  ///< Into bit s − 1 of the result; else unshifted into result s.
};

constexpr std::uint32_t all_bits = 0xFF;
constexpr GateRow gate_rows[] = {
    /* Pack */ {.mode = 4, .shifts_to_input = true},
    /* ParIdOutput */ {.mode = 9, .shifts_to_input = false},
    /* DigitalOutput */ {.mode = 9, .shifts_to_input = false},
};

bool has_digital_output(const Instance& fb) { return fb.Output.Instance != 0; }
bool has_par_id_output(const Instance& fb) { return fb.OutputParIDValue != ParId::None; }

/// The gate of the drive's `index`th shared BIT.
Gate gate_of(const Instance& fb, std::size_t index) {
  if (index == 0) return Gate::Pack;
  return index == 1 && has_par_id_output(fb) ? Gate::ParIdOutput : Gate::DigitalOutput;
}

Dfb camcon(const Instance& fb) { return {fb.CamconIndex}; }
CamSwitchTable& table_of(McObj& axis) { return axis.channel->dfb.cam_switches; }
Dfb shared_bit(const McObj& axis, std::size_t index) {
  return {axis.channel->dfb.cam_switches.bits[index].index};
}

CamList cams_of(const MC_CamRecord_typ& record) {
  return {.on = record.OnPosition, .off = record.OffPosition, .first_always = true};
}

AxisRef output_axis_input(const Instance& fb) {
  return fb.OutputAxis != AxisRef{} ? fb.OutputAxis : fb.Axis;
}

Obstacle check_axes(const Instance& fb, const McObj& master, const McObj& slave,
                    Checks checks = Check::AxisUnchanged | Check::Initialised) {
  return CheckFunctMulti(master, slave,
                         {.checks = checks,
                          .master_par_id_changed = fb.MasterParID != fb.MasterParIDValue,
                          .master_input = fb.Axis.get(),
                          .slave_input = output_axis_input(fb).get(),
                          .send_index = fb.Link.send_index});
}

/// A failure once the track may run on the drive: it is stopped first.
Step stop_then_fail(Instance& fb, ErrorCode error) {
  return undo_then_fail(fb, error, State::Stop);
}
Step stop_then_fail(Instance& fb, const Step& obstacle) {
  return obstacle.is_failure() ? stop_then_fail(fb, obstacle.error) : obstacle;
}

/// Sends the list that the state has filled; what follows it is `next`.
Step send(Instance& fb, ListTransaction& list, Phase next) {
  if (!list.send(kind.id, {.library = true})) return retry();
  fb.Phase = to_underlying(next);
  return next_call(State::AwaitList);
}

// Start -------------------------------------------------------------------------------------------

void take_options(Instance& fb) {
  fb.OnDelayValue = fb.OnDelay;
  fb.OffDelayValue = fb.OffDelay;
  fb.FilterTimeValue = fb.FilterTime;
  fb.HysteresisValue = fb.Hysteresis;
  fb.PositiveOnlyValue = fb.PositiveOnly;
}

Obstacle take_output(Instance& fb, const McObj& slave) {
  fb.Output = {};
  if (fb.OutputModule == 0 || fb.OutputNumber == 0) return {};
  fb.Output = {fb.OutputModule, fb.OutputNumber};
  return is_output_pin(slave, fb.Output) ? Obstacle{} : fail(ErrorCode::InvalidInput);
}

void take_configuration(Instance& fb) {
  std::copy(std::begin(fb.Records), std::end(fb.Records), std::begin(fb.RecordsValue));
  fb.PeriodValue = fb.Period;
  fb.StartPositionValue = fb.StartPosition;
  fb.MasterParIDValue = fb.MasterParID;
  fb.RecordValue = fb.RecordNumber;
  fb.OutputParIDValue = fb.OutputParID;
  fb.OutputParIDEnableValue = fb.OutputParIDEnable;
  fb.OutputEnableValue = fb.OutputEnable;
  take_options(fb);
}

Step start(Instance& fb) {
  fb.Built = fb.SelectRequest = fb.LoadRequest = fb.OptionsRequest = false;
  fb.PendingErrorID = ErrorCode::None;
  fb.Change = fb.NewInputs = 0;
  fb.Link = {};
  if (const auto obstacle = accept_axis(output_axis_input(fb), fb.StoredSlave)) return *obstacle;
  if (const auto obstacle = accept_axis(fb.Axis, fb.StoredMaster)) return *obstacle;
  const McObj& master = *stored_master(fb);
  const McObj& slave = *stored_axis(fb);
  if (const auto obstacle = initDone(master)) return *obstacle;
  if (const auto obstacle = initDone(slave)) return *obstacle;
  if (const auto obstacle = take_output(fb, slave)) return *obstacle;
  if (!track_grid(master.modulo, fb.Period, fb.StartPosition)) return fail(ErrorCode::InvalidInput);
  take_configuration(fb);
  fb.Gates = 1 + (has_par_id_output(fb) ? 1 : 0) + (has_digital_output(fb) ? 1 : 0);
  return go_to(State::Connect);
}

Step connect(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  if (const auto obstacle = transfer_position(fb, kind.id, master, slave, fb.MasterParIDValue))
    return *obstacle;
  return go_to(State::TrackSlot);
}

// The drive's table -------------------------------------------------------------------------------

/// The first free slot, with the CAMCON that it keeps or a new one.
Step claim_track(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  const DfbLock lock{slave};
  if (!lock) return retry();
  auto& tracks = table_of(slave).tracks;
  const auto slot = std::ranges::find(tracks, false, &CamSwitchTable::Track::in_use);
  if (slot == tracks.end()) return fail(ErrorCode::DfbNotAvailable);
  if (slot->camcon == 0) {
    // A CAMCON that a track has left behind may run in another slot now: a new one, never that.
    std::uint16_t index = 0;
    const DfbClaim claim{DfbType::Camcon, kind.id, 1, &fb.Owner};
    if (const auto obstacle = fail_on(DfbAlloc(slave, claim, index))) return *obstacle;
    slot->camcon = index + 1U;
  }
  fb.CamconIndex = slot->camcon - 1U;
  slot->in_use = true;
  fb.TrackKey = static_cast<std::uint8_t>(slot - tracks.begin() + 1);
  return go_to(State::Gates);
}

/// Allocates the shared BITs that the drive lacks for this track.
Step claim_gates(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  const DfbLock lock{slave};
  if (!lock) return retry();
  CamSwitchTable& table = table_of(slave);
  if (table.bits_allocated < fb.Gates) {
    const auto missing = static_cast<std::uint16_t>(fb.Gates - table.bits_allocated);
    std::uint16_t index = 0;
    const DfbClaim claim{DfbType::Bit, kind.id, missing};
    if (const auto obstacle = fail_on(DfbAlloc(slave, claim, index))) return *obstacle;
    for (std::uint16_t i = 0; i < missing; ++i)
      table.bits[table.bits_allocated + i].index = index + i;
    table.bits_allocated = fb.Gates;
  }
  fb.NextRecord = fb.NextCam = 0;
  fb.LastRecord = record_count - 1;
  return go_to(State::Records);
}

/// The track's input on each BIT that it uses, given now that the list that wires it is built. A
/// CAMCON keeps its inputs.
void assign_inputs(Instance& fb, McObj& slave) {
  CamSwitchTable& table = table_of(slave);
  for (std::uint8_t gate = 0; gate < fb.Gates; ++gate) {
    CamSwitchTable::SharedBit& bit = table.bits[gate];
    std::uint8_t& input = bit.input_of[fb.CamconIndex];
    if (input == 0) {
      input = ++bit.inputs_used;
      fb.NewInputs |= 1U << gate;
    }
    fb.Inputs[gate] = input;
  }
}

/// A list that failed may not have wired the inputs given for it: the last of a BIT is given back,
/// so that no gap ends the BIT's inputs before those of other tracks.
void withdraw_new_inputs(Instance& fb, McObj& slave) {
  CamSwitchTable& table = table_of(slave);
  for (std::uint8_t gate = 0; gate < fb.Gates; ++gate) {
    CamSwitchTable::SharedBit& bit = table.bits[gate];
    if ((fb.NewInputs & 1U << gate) == 0 || bit.inputs_used != fb.Inputs[gate]) continue;
    bit.input_of[fb.CamconIndex] = 0;
    --bit.inputs_used;
  }
  fb.NewInputs = 0;
}

// Lists -------------------------------------------------------------------------------------------

/// The records from `NextRecord` to `LastRecord`, as far as they fit. True when all are in.
bool add_records(Instance& fb, ListWriter& list, const McModulo& units) {
  const Dfb track = camcon(fb);
  while (fb.NextRecord <= fb.LastRecord) {
    if (list_entries - list.size() < least_record_room) return false;
    list.add(track[CamconEditedRecord], std::uint32_t{fb.NextRecord});
    if (fb.NextCam == 0) list.add(track[CamconCamCount], cams_per_record);
    if (!add_cams(list, track, units, cams_of(fb.RecordsValue[fb.NextRecord]), fb.NextCam,
                  list_entries - list.size())) {
      return false;
    }
    ++fb.NextRecord;
    fb.NextCam = 0;
  }
  return true;
}

void add_options(const Instance& fb, ListWriter& list, const McModulo& units) {
  const Dfb track = camcon(fb);
  list.add(track[CamconOnDelay], fb.OnDelayValue);
  list.add(track[CamconOffDelay], fb.OffDelayValue);
  list.add(track[CamconFilterTime], fb.FilterTimeValue);
  list.add(track[CamconHysteresis], units.to_drive(fb.HysteresisValue));
}

std::uint32_t mask_of(const Instance& fb, Gate gate) {
  switch (gate) {
    case Gate::Pack: return all_bits;
    case Gate::ParIdOutput: return fb.OutputParIDEnableValue ? 1U : 0U;
    default: return fb.OutputEnableValue ? 1U : 0U;
  }
}

/// What a gate's result drives.
void add_destination(Instance& fb, ListWriter& list, McObj& slave, Gate gate, ParId result) {
  if (gate == Gate::ParIdOutput) {
    list.add(fb.OutputParIDValue, result);
  } else if (gate == Gate::DigitalOutput) {
    configure_output(list, slave, fb.Output);
    list.add(output_source(fb.Output), result);
  }
}

/// The BITs are the drive's, shared by its tracks, and each track writes its own input of them at
/// every build, whether the BIT is new or not: so they are no network of the block's own
/// (`build_network`), whose fixed parameters go with a creation.
void add_gates(Instance& fb, ListWriter& list, McObj& slave) {
  for (std::uint8_t index = 0; index < fb.Gates; ++index) {
    const Gate gate = gate_of(fb, index);
    const GateRow& row = gate_rows[to_underlying(gate)];
    const Dfb bit = shared_bit(slave, index);
    const unsigned input = fb.Inputs[index] - 1U;
    list.add(bit[BitMask1 + input], mask_of(fb, gate));
    list.add(bit[BitShift1 + input], row.shifts_to_input ? std::uint32_t{input} : 0U);
    list.add(bit[BitInput1 + input], camcon(fb)[CamconOutput]);
    list.add(bit[BitMode], row.mode);
    add_destination(fb, list, slave, gate, bit[BitResult1 + input]);
  }
}

/// The track's grid, options and start, and its gates.
void add_network(Instance& fb, ListWriter& list, const McObj& master, McObj& slave) {
  for (std::uint8_t index = 0; index < fb.Gates; ++index) {
    (void)list.create_once(shared_bit(slave, index)[BitMode]);
  }
  const Dfb track = camcon(fb);
  const TrackGrid grid = *track_grid(master.modulo, fb.PeriodValue, fb.StartPositionValue);
  fb.SelectMode = to_underlying(grid.select);
  list.add(track[CamconMode], to_underlying(TrackMode::Stopped));
  add_grid(list, track, fb.Link.slave_par_id, grid);
  add_options(fb, list, master.modulo);
  list.add(track[CamconSelectedRecord], std::uint32_t{fb.RecordValue});
  list.add(track[CamconSelectMode], std::uint32_t{fb.SelectMode});
  const TrackMode mode = fb.PositiveOnlyValue != 0 ? TrackMode::ForwardOnly : TrackMode::Running;
  list.add(track[CamconMode], to_underlying(mode));
  assign_inputs(fb, slave);
  add_gates(fb, list, slave);
}

Step send_records(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) {
    return fb.Built ? stop_then_fail(fb, *obstacle) : *obstacle;
  }
  const DfbLock lock{slave};  // For the inputs that the network takes.
  if (!lock) return retry();
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  if (!fb.Built) (void)list.create_once(camcon(fb)[CamconMode]);
  const std::uint8_t record = fb.NextRecord, cam = fb.NextCam;
  Phase next = Phase::Records;
  if (add_records(fb, list, master.modulo)) {
    next = fb.Built ? Phase::Running : Phase::Network;
    if (!fb.Built && list.size() <= network_after) {
      add_network(fb, list, master, slave);
      next = Phase::Register;
    }
  }
  const Step step = send(fb, list, next);
  if (step.is_waiting()) {
    // Refused: the same entries go again in the next call.
    fb.NextRecord = record;
    fb.NextCam = cam;
    withdraw_new_inputs(fb, slave);
  }
  return step;
}

Step send_network(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(fb, master, slave)) return *obstacle;
  const DfbLock lock{slave};
  if (!lock) return retry();
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  add_network(fb, list, master, slave);
  const Step step = send(fb, list, Phase::Register);
  if (step.is_waiting()) withdraw_new_inputs(fb, slave);
  return step;
}

void acknowledge(Instance& fb) {
  fb.RecordLoadedLatch |= has(fb, TrackChange::Switches);
  fb.RecordSelectedLatch |= has(fb, TrackChange::Selection);
  fb.OptionsLoadedLatch |= has(fb, TrackChange::Options);
  fb.Change = 0;
}

Step await_list(Instance& fb, McObj& slave) {
  const Transfer result = poll_list(slave, fb.ListKey);
  if (result == Transfer::Running) return stay();
  const Phase phase{fb.Phase};
  if (result != Transfer::Done) {
    withdraw_new_inputs(fb, slave);
    fb.Change = 0;
    if (phase == Phase::Stopped) return pending_error(fb).value_or(fail(ErrorCode::InvalidInput));
    return stop_then_fail(fb, ErrorCode::InvalidInput);
  }
  fb.NewInputs = 0;
  switch (phase) {
    case Phase::Records: return go_to(State::Records);
    case Phase::Network: return go_to(State::Network);
    case Phase::Register: fb.Built = true; return go_to(State::Register);
    case Phase::Running: acknowledge(fb); return go_to(State::Running);
    default: return pending_error(fb).value_or(idle());
  }
}

Step register_reads(Instance& fb, McObj& slave) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry packed{shared_bit(slave, 0)[BitResultByte], 1, &fb.TrackPosition};
  const CycReadEntry active{camcon(fb)[CamconActiveRecord], 1, &fb.RecordPosition};
  if (const auto obstacle = CyclicReadInit(slave, request, {packed, active})) {
    return obstacle->is_idle() ? go_to(State::Stop) : stop_then_fail(fb, *obstacle);
  }
  fb.InOperationLatch = true;
  return go_to(State::Running);
}

// Running -----------------------------------------------------------------------------------------

std::uint8_t active_record(const Instance& fb, const McObj& slave) {
  return cyclic_value<std::uint8_t>(*slave.channel, fb.RecordPosition);
}

/// Takes a request once while its input stays TRUE; a released input clears its acknowledge.
void take_request(bool input, bool& request, bool& acknowledge, Instance& fb, TrackChange change) {
  if (!input) {
    request = acknowledge = false;
  } else if (!request) {
    request = true;
    add(fb, change);
  }
}

void take_requests(Instance& fb) {
  take_request(fb.LoadRecord, fb.LoadRequest, fb.RecordLoadedLatch, fb, TrackChange::Switches);
  take_request(fb.SelectRecord, fb.SelectRequest, fb.RecordSelectedLatch, fb,
               TrackChange::Selection);
  take_request(fb.LoadOptions, fb.OptionsRequest, fb.OptionsLoadedLatch, fb, TrackChange::Options);
  if (has(fb, TrackChange::Options)) take_options(fb);
  if (has(fb, TrackChange::Switches) || has(fb, TrackChange::Selection)) {
    fb.RecordValue = fb.RecordNumber;
  }
  const bool par_id_mask =
      has_par_id_output(fb) && fb.OutputParIDEnable != fb.OutputParIDEnableValue;
  const bool output_mask = has_digital_output(fb) && fb.OutputEnable != fb.OutputEnableValue;
  if (par_id_mask || output_mask) add(fb, TrackChange::Masks);
  fb.OutputParIDEnableValue = fb.OutputParIDEnable;
  fb.OutputEnableValue = fb.OutputEnable;
}

Step run(Instance& fb, McObj& master, McObj& slave) {
  if (const auto obstacle = check_axes(
          fb, master, slave, {Check::AxisUnchanged, Check::Initialised, Check::StillSending})) {
    return stop_then_fail(fb, *obstacle);
  }
  if (!fb.Enable) return go_to(State::Stop);
  take_requests(fb);
  return fb.Change != 0 ? go_to(State::Change) : stay();
}

Obstacle check_change(const Instance& fb, const McObj& slave) {
  if (has(fb, TrackChange::Switches) && has(fb, TrackChange::Selection)) {
    return fail(ErrorCode::MultipleCommands);
  }
  if (has(fb, TrackChange::Switches) &&
      (fb.RecordValue >= record_count || fb.RecordValue == active_record(fb, slave))) {
    return fail(ErrorCode::InvalidInput);
  }
  return {};
}

void add_masks(Instance& fb, ListWriter& list, const McObj& slave) {
  for (std::uint8_t index = 1; index < fb.Gates; ++index) {
    const unsigned input = fb.Inputs[index] - 1U;
    list.add(shared_bit(slave, index)[BitMask1 + input], mask_of(fb, gate_of(fb, index)));
  }
}

Step change(Instance& fb, const McObj& master, McObj& slave) {
  if (const auto obstacle = check_change(fb, slave)) {
    fb.Change = 0;
    return stop_then_fail(fb, *obstacle);
  }
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  const Dfb track = camcon(fb);
  if (has(fb, TrackChange::Selection)) {
    list.add(track[CamconSelectMode], to_underlying(RecordSelect::Keep));
    list.add(track[CamconSelectedRecord], std::uint32_t{fb.RecordValue});
    list.add(track[CamconSelectMode], std::uint32_t{fb.SelectMode});
  }
  if (has(fb, TrackChange::Options)) add_options(fb, list, master.modulo);
  if (has(fb, TrackChange::Masks)) add_masks(fb, list, slave);
  Phase next = Phase::Running;
  if (has(fb, TrackChange::Switches)) {
    fb.RecordsValue[fb.RecordValue] = fb.Records[fb.RecordValue];
    fb.NextRecord = fb.LastRecord = fb.RecordValue;
    fb.NextCam = 0;
    if (!add_records(fb, list, master.modulo)) next = Phase::Records;
  }
  return send(fb, list, next);
}

Step stop(Instance& fb, McObj& slave) {
  ListTransaction list{slave, fb.ListKey};
  if (!list) return retry();
  list.add(camcon(fb)[CamconMode], to_underlying(TrackMode::Stopped));
  list.add(camcon(fb)[CamconOutput], std::uint32_t{0});
  if (has_par_id_output(fb)) list.add(fb.OutputParIDValue, ParId::ConstantZero);
  if (has_digital_output(fb)) list.add(output_source(fb.Output), ParId::ConstantZero);
  return send(fb, list, Phase::Stopped);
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
    case State::TrackSlot: return claim_track(fb, *master, *slave);
    case State::Gates: return claim_gates(fb, *master, *slave);
    case State::Records: return send_records(fb, *master, *slave);
    case State::Network: return send_network(fb, *master, *slave);
    case State::AwaitList: return await_list(fb, *slave);
    case State::Register: return register_reads(fb, *slave);
    case State::Running: return run(fb, *master, *slave);
    case State::Change: return change(fb, *master, *slave);
    case State::Stop: return stop(fb, *slave);
    default: return idle();
  }
}

/// The outputs that the skeleton does not know.
void show_track(Instance& fb) {
  const bool ended = fb.Error || fb.State == to_underlying(State::Idle);
  if (ended) {
    fb.InOperationLatch = fb.RecordSelectedLatch = fb.RecordLoadedLatch = false;
    fb.OptionsLoadedLatch = false;
  }
  fb.InOperation = fb.InOperationLatch;
  fb.RecordSelected = fb.RecordSelectedLatch;
  fb.RecordLoaded = fb.RecordLoadedLatch;
  fb.OptionsLoaded = fb.OptionsLoadedLatch;
  fb.TrackState = false;
  fb.ActiveRecord = 0;
  const McObj* slave = fb.InOperation ? stored_axis(fb) : nullptr;
  if (slave == nullptr) return;
  const auto packed = cyclic_value<std::uint8_t>(*slave->channel, fb.TrackPosition);
  fb.TrackState = fb.ReadTrack && (packed >> (fb.Inputs[0] - 1U) & 1U) != 0;
  fb.ActiveRecord = active_record(fb, *slave);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_DigitalCamSwitch(MC_QX_DigitalCamSwitch_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  show_track(*fb);
}
