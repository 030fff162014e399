// MC_QX_CamIn: a cam coupling with lead-in and lead-out that the application drives by commands.
//
// While `Enable` is TRUE the block prepares the coupling without touching the slave's state:
//
//   Idle ─ InputCheck ─ Transfer ─ Network ─ AwaitNetwork ─ ReadStatus ─ Program ─ AwaitProgram
//                                                                                       │
//   Ready ◄─────────────────────────────────────────────────────────────────────────────┘
//     ├─ Start, Leave, Restart ─ (MasterValue for a direct start) ─ Command ─ AwaitCommand
//     │                                                              └─ AwaitStarted ─ Ready
//     ├─ Update ─ InputCheck ─ OnlineChange ─ AwaitProgram ─ Ready
//     └─ Enable FALSE, or a check that fails while coupled ─ Halting ─ Idle (or the error)
//
// A small network of drive function blocks turns the master's position within the cam into a
// lead-out request (signal 3) once a `Leave` is pending and the master has passed
// `LeadOutPosition`, and packs the automat's status into the word that the block reads.

#include <limits>
#include <utility>

#include <kvx10/mc/cam_coupling.hpp>

#include "cam/status_word.hpp"
#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/network/master_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CamIn_typ;
using Values = QxCamInValues;

enum class State : std::uint8_t {
  Idle = 0,
  Transfer = 2,
  ReadStatus = 6,
  InputCheck = 9,
  Network = 10,
  AwaitNetwork = 11,
  Program = 12,
  AwaitProgram = 13,
  Ready = 14,
  MasterValue = 15,
  Command = 18,
  AwaitCommand = 19,
  AwaitStarted = 20,
  OnlineChange = 21,
  Halting = 22,
  Aborted = 25,
};

/// The command whose list is under way.
enum class Sent : std::uint8_t { None, Leave, Start, Restart };

constexpr CouplingKind coupling{.fb = FbId::QxCamIn, .claims_first = false};

constexpr CouplingBlockKind<> kind{
    .id = FbId::QxCamIn, .finished = State::Aborted, .aborted = State::Aborted};

// The network, in the order of claiming: BIT, ARITH ×2, CMP, MUX, EVWR ×2, VAR, LOGIC.

constexpr DfbType Bit = DfbType::Bit, Arith = DfbType::Arith, Cmp = DfbType::Cmp,
                  Mux = DfbType::Mux, Evwr = DfbType::Evwr, Var = DfbType::Var,
                  Logic = DfbType::Logic;
using enum DfbPar;

constexpr DfbRun runs[] = {{Bit, 1},  {Arith, 2}, {Cmp, 1},  {Mux, 1},
                           {Evwr, 2}, {Var, 1},   {Logic, 1}};

constexpr DfbNetParam arith0[] = {{ArithInput2, net_axis(AxisPar::AutomatMasterOffset)},
                                  {ArithMode, net_number(2)}};
// A1 takes the lead-in distance off the master's position while the lead-in compensates.
constexpr DfbNetParam arith1[] = {{ArithInput1, net_instance(Arith, 0, ArithResult)},
                                  {ArithFactor1, net_real(1.0f)},
                                  {ArithInput2, net_axis(AxisPar::AutomatActualCamType)},
                                  {ArithFactor2, net_given(0)},
                                  {ArithMode, net_number(4)}};
constexpr DfbNetParam cmp0[] = {{CmpInput, net_instance(Arith, 1, ArithResultReal)},
                                {CmpMode, net_number(6)}};
// One in every state but state 0.
constexpr DfbNetParam mux0[] = {{MuxSelectorInput, net_axis(AxisPar::AutomatActualState)},
                                {MuxMaxSelector, net_number(2)},
                                {MuxInput0 + 1, net_par_id(ParId::ConstantOne)},
                                {MuxInput0 + 2, net_par_id(ParId::ConstantOne)},
                                {MuxMode, net_number(1)}};
// All of: past the lead-out position, in the cam, and a leave requested.
constexpr DfbNetParam logic0[] = {{LogicInput1, net_instance(Cmp, 0, CmpResult)},
                                  {LogicInput2, net_instance(Mux, 0, MuxOutput)},
                                  {LogicInput3, net_instance(Var, 0, VarInteger0)},
                                  {LogicInput4, net_par_id(ParId::ConstantOne)},
                                  {LogicMode, net_number(0x8000)}};
// At the rise: signal 3, and the request is spent.
constexpr DfbNetParam evwr0[] = {{EvwrEventInput, net_instance(Logic, 0, LogicResult)},
                                 {EvwrInput, net_instance(Var, 0, VarByte0)},
                                 {EvwrTarget, net_axis(AxisPar::AutomatSetSignal)},
                                 {EvwrMode, net_number(1)}};
constexpr DfbNetParam evwr1[] = {{EvwrEventInput, net_instance(Logic, 0, LogicResult)},
                                 {EvwrInput, net_par_id(ParId::ConstantZero)},
                                 {EvwrTarget, net_instance(Var, 0, VarInteger0)},
                                 {EvwrMode, net_number(1)}};

constexpr DfbNetInstance instances[] = {
    {Bit, 0, BitMode, status_word_bit}, {Var, 0, VarInteger0},      {Arith, 0, ArithMode, arith0},
    {Arith, 1, ArithMode, arith1},      {Cmp, 0, CmpMode, cmp0},    {Mux, 0, MuxMode, mux0},
    {Logic, 0, LogicMode, logic0},      {Evwr, 0, EvwrMode, evwr0}, {Evwr, 1, EvwrMode, evwr1}};

constexpr DfbFollowUp follow_ups[] = {
    {Arith, 0, ArithInput1, KVX10_NET_SHADOW(cam_in.arith0_input1)},
    {Cmp, 0, CmpThreshold, KVX10_NET_SHADOW(cam_in.cmp0_threshold)}};

constexpr DfbNetwork network{FbId::QxCamIn, runs, instances, follow_ups};

constexpr std::uint8_t signal_3 = 4;  ///< The mask that the network writes into the set signal.

/// The signal masks of the commands: which to reset, and which to set.
struct Signals {
  std::uint8_t reset;
  std::uint8_t set;
};
constexpr Signals start_signals{14, 1}, leave_signals{13, 2}, leave_at_once{7, 8};

[[nodiscard]] constexpr bool is_direct(std::uint16_t mode) {
  return is_one_of(QxCamMode{mode}, QxCamMode::DirectCam, QxCamMode::DirectCamLeadOut);
}
[[nodiscard]] constexpr bool leads_in(std::uint16_t mode) {
  return is_one_of(QxCamMode{mode}, QxCamMode::LeadInCam, QxCamMode::LeadInCamLeadOut);
}
[[nodiscard]] constexpr bool leads_out(std::uint16_t mode) {
  return is_one_of(QxCamMode{mode}, QxCamMode::CamLeadOut, QxCamMode::LeadInCamLeadOut,
                   QxCamMode::DirectCamLeadOut);
}
[[nodiscard]] constexpr bool is_mode(QxCamMode mode) {
  constexpr unsigned allowed = 0x8D5;  // Bit n for mode n.
  const unsigned value = to_underlying(mode);
  return value < 16 && ((allowed >> value) & 1U) != 0;
}
[[nodiscard]] constexpr bool is_cam_id(std::uint8_t id, bool none_allowed) {
  return (id >= 1 && id <= 14) || id == qx_cam_table_id::linear || (none_allowed && id == 0);
}

/// One event slot: its type, the attribute where one is written, and the next state.
struct QxEvent {
  AutEventType type;
  std::optional<AutEventAttribute> attribute;
  std::uint8_t next_state;
};

/// The next state of a leave: the lead-out, or the end.
constexpr std::uint8_t lead_out_or_end = 0xFE;
constexpr std::uint8_t end = automat_end;
constexpr auto with_end = AutEventAttribute::WithEndOfState;

using enum AutEventType;
constexpr QxEvent state_1_events[] = {{Signal1 + 1, with_end, lead_out_or_end},
                                      {EndOfStateBackwards, AutEventAttribute::Alone, 2},
                                      {EndOfState, with_end, 2},
                                      {Signal1 + 2, {}, 3},
                                      {Signal1 + 3, {}, end}};
constexpr QxEvent state_2_events[] = {{BothOfNextTwo, {}, lead_out_or_end},
                                      {Signal1 + 1, with_end, lead_out_or_end},
                                      {EndOfStateBackwards, {}, 2},
                                      {Signal1 + 2, {}, 3},
                                      {Signal1 + 3, {}, end}};
constexpr QxEvent state_3_events[] = {{Signal1, with_end, 1},
                                      {EndOfState, with_end, end},
                                      {Signal1 + 3, with_end, end},
                                      {EndOfStateBackwards, {}, end}};

class QxCamIn {
 public:
  QxCamIn(Instance& fb, McObj& slave, McObj& master)
      : fb_{fb},
        v_{fb.Values},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  Step run() {
    if (fb_.ActiveLatch && slave_.automat_owner == FbId::QxCamIn) evaluate_status();
    if (fb_.ActiveLatch) {
      if (const auto obstacle = running_checks()) return *obstacle;
    }
    if (const auto obstacle = consistency()) return *obstacle;
    switch (State{fb_.State}) {
      case State::InputCheck: return input_check();
      case State::Transfer: return engine_.transfer_master().value_or(go_to(State::Network));
      case State::Network: return build();
      case State::AwaitNetwork: return await_network();
      case State::ReadStatus: return read_status();
      case State::Program: return program();
      case State::AwaitProgram: return await_program();
      case State::Ready: return ready();
      case State::MasterValue: return master_value();
      case State::Command: return command();
      case State::AwaitCommand: return await_command();
      case State::AwaitStarted: return await_started();
      case State::OnlineChange: return online_change();
      case State::Halting: return halting();
      default: return idle();
    }
  }

 private:
  // The checks.

  [[nodiscard]] Obstacle check(Checks checks, bool with_master) const {
    return CheckFunctMulti(master_, slave_,
                           {.checks = checks,
                            .master_par_id_changed = with_master && inputs_.master_par_id_changed,
                            .master_input = with_master ? inputs_.master : fb_.StoredMaster.get(),
                            .slave_input = inputs_.slave,
                            .send_index = fb_.Coupling.link.send_index});
  }

  [[nodiscard]] Obstacle consistency() {
    const State state{fb_.State};
    if (state == State::Halting) return {};
    constexpr Checks basis{Check::AxisUnchanged, Check::Initialised, Check::ControllerOn,
                           Check::Homed};
    if (state == State::Ready) {
      const Obstacle obstacle = check(basis | Check::StillSending, true);
      if (obstacle && obstacle->is_failure()) return stop_with(obstacle->error);
      return obstacle;
    }
    const bool with_master = fb_.State >= 10 && fb_.State <= 21;
    return check(basis, with_master);
  }

  /// While the automat runs: an error stop ends the block, another block's command aborts it.
  [[nodiscard]] Obstacle running_checks() {
    if (!status().running()) return {};
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    if (is_one_of(State{fb_.State}, State::AwaitCommand, State::AwaitStarted)) return {};
    if (slave_.owner != Command{FbId::QxCamIn, engine_.command()}) return aborted(slave_.owner.fb);
    return {};
  }

  Step stop_with(ErrorCode error) {
    fb_.PendingError = error;
    fb_.Coupling.halt = {};
    return go_to(State::Halting);
  }

  [[nodiscard]] bool coupled_by_us() const {
    return status().running() && slave_.owner.fb == FbId::QxCamIn;
  }

  // The input check.

  Step input_check() {
    const ErrorCode error = take_values();
    if (error == ErrorCode::None) {
      return go_to(fb_.ActiveLatch ? State::OnlineChange : State::Transfer);
    }
    fb_.UpdateEdge = false;
    return coupled_by_us() ? stop_with(error) : fail(error);
  }

  /// The master period of a cam of the table times `factor`; the linear profile has period 1.
  [[nodiscard]] std::optional<std::int64_t> cam_length(std::uint8_t id, std::int32_t factor) const {
    if (id == qx_cam_table_id::linear) return factor;
    std::uint32_t period = 0;
    if (getCamMasterSlavePeriod(slave_, id, &period, nullptr) != ErrorCode::None) {
      return std::nullopt;
    }
    return std::int64_t{period} * factor;
  }

  [[nodiscard]] static std::uint16_t cam_index(std::uint8_t id) {
    return id == qx_cam_table_id::linear ? to_underlying(AutProfile::Linear) : id;
  }

  ErrorCode take_values() {
    const Instance& in = fb_;
    ErrorCode pending = ErrorCode::None;
    if (!is_mode(in.Mode)) pending = ErrorCode::InvalidInput;
    if (!is_cam_id(in.CamTableID, false)) pending = ErrorCode::CamTableIdInvalid;
    if (!is_cam_id(in.LeadInCamTableID, true)) pending = ErrorCode::CamTableIdInvalid;
    if (!is_cam_id(in.LeadOutCamTableID, true)) return ErrorCode::CamTableIdInvalid;
    if (pending != ErrorCode::None) return pending;

    const bool par_id_master = fb_.StoredMasterParID != ParId::None;
    const McModulo& master_units = par_id_master ? par_id_units : master_.modulo;
    Values values{.CamIndex = cam_index(in.CamTableID),
                  .LeadInCamIndex = cam_index(in.LeadInCamTableID),
                  .LeadOutCamIndex = cam_index(in.LeadOutCamTableID),
                  .Mode = to_underlying(in.Mode),
                  .MasterFactor = in.MasterFactor,
                  .SlaveFactor = in.SlaveFactor,
                  .LeadInMasterFactor = in.LeadInMasterFactor,
                  .LeadInSlaveFactor = in.LeadInSlaveFactor,
                  .LeadOutMasterFactor = in.LeadOutMasterFactor,
                  .LeadOutSlaveFactor = in.LeadOutSlaveFactor,
                  .LeadInCam = in.LeadInCamTableID != qx_cam_table_id::compensation,
                  .LeadOutCam = in.LeadOutCamTableID != qx_cam_table_id::compensation};
    const auto interval = cam_length(in.CamTableID, in.MasterFactor);
    if (!interval) pending = ErrorCode::CamTableIdInvalid;
    if (values.LeadInCam && in.LeadInMasterFactor < 1) pending = ErrorCode::InvalidInput;
    if (in.MasterFactor < 1) return ErrorCode::InvalidInput;
    if (pending != ErrorCode::None) return pending;
    // A longer interval does not fit the automat's start interval.
    if (*interval > std::numeric_limits<std::int32_t>::max()) return ErrorCode::InvalidInput;
    values.Interval = static_cast<std::uint32_t>(*interval);
    if (values.LeadInCam) {
      const auto lead_in = cam_length(in.LeadInCamTableID, in.LeadInMasterFactor);
      if (!lead_in || *lead_in > std::numeric_limits<std::int32_t>::max()) {
        return lead_in ? ErrorCode::InvalidInput : ErrorCode::CamTableIdInvalid;
      }
      values.LeadInLength = static_cast<std::int32_t>(*lead_in);
    }

    const auto start = to_drive_position(master_units, in.MasterStartPosition);
    const auto entry = to_drive_position(master_units, in.LeadInEntryDistance, Rounding::PlusHalf);
    const auto in_master =
        to_drive_position(master_units, in.LeadInMasterDistance, Rounding::PlusHalf);
    const auto out_master =
        to_drive_position(master_units, in.LeadOutMasterDistance, Rounding::PlusHalf);
    const auto in_slave = to_drive_position(slave_.modulo, in.LeadInSlaveDistance);
    const auto out_slave = to_drive_position(slave_.modulo, in.LeadOutSlaveDistance);
    const auto lead_out_position = to_drive_rate(master_units, in.LeadOutPosition);
    const auto max_master_speed = to_drive_rate(master_units, in.MaxMasterVelocity);
    const auto lead_in_shift = to_drive_rate(master_units, -in.LeadInMasterDistance);
    if (!start || !entry || !in_master || !out_master || !in_slave || !out_slave ||
        !lead_out_position || !max_master_speed || !lead_in_shift) {
      return ErrorCode::InvalidInput;
    }
    values.StartPosition = *start;
    values.LeadInEntryDistance = *entry;
    values.LeadInMasterDistance = *in_master;
    values.LeadInSlaveDistance = *in_slave;
    values.LeadOutMasterDistance = *out_master;
    values.LeadOutSlaveDistance = *out_slave;
    values.LeadOutPosition = *lead_out_position;
    values.MaxMasterVelocity = in.MaxMasterVelocity > 0.5f ? *max_master_speed : 0;
    values.LeadInShift = *lead_in_shift;
    v_ = values;
    return ErrorCode::None;
  }

  // The preparation.

  Step build() {
    if (!fb_.Enable) return idle();
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    if (const auto obstacle = claim_network(slave_, network, fb_.Instances)) return *obstacle;
    build_network(list, slave_, network, fb_.Instances,
                  {engine_.master_on_slave(), v_.LeadOutPosition}, {v_.LeadInShift});
    list.add(par(Var, VarByte0), signal_3);
    if (!list.send(kind.id, {.library = true})) return retry();
    return next_call(State::AwaitNetwork);
  }

  [[nodiscard]] ParId par(DfbType type, DfbPar parameter, std::uint8_t position = 0) const {
    return network_par_id(network, fb_.Instances, type, position, parameter);
  }

  Step await_network() {
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return fail(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    return go_to(State::ReadStatus);
  }

  Step read_status() {
    const CycReadEntry entries[] = {
        {par(Bit, BitResultWord), 2, &fb_.StatusPosition},
        {slave_.par_id(AxisPar::AutomatMasterOffset), 4, &fb_.OffsetPosition},
        {slave_.par_id(AxisPar::AutomatActualCamIndex), 2, &fb_.CamIndexPosition}};
    return engine_.read_status({entries[0], entries[1], entries[2]})
        .value_or(go_to(State::Program));
  }

  [[nodiscard]] float max_master_speed() const {
    if (v_.MaxMasterVelocity > 0.5f) return v_.MaxMasterVelocity;
    const float speed = master_.app->monitor.speed;
    return fb_.StoredMasterParID == ParId::None && speed > 0.5f ? speed : 0.5f;
  }

  [[nodiscard]] std::int32_t start_position() const {
    std::int32_t start = v_.StartPosition;
    if (leads_in(v_.Mode)) {
      start = wrapping_sub(start, v_.LeadInCam ? v_.LeadInLength : v_.LeadInMasterDistance);
    }
    if (master_.modulo.period == 0 || fb_.StoredMasterParID != ParId::None) return start;
    return advance_start(wrapping_add(master_.modulo.actual.base, start),
                         master_.app->monitor.position, v_.Interval);
  }

  [[nodiscard]] std::uint8_t next_of(std::uint8_t next) const {
    if (next != lead_out_or_end) return next;
    return leads_out(v_.Mode) ? 3 : end;
  }

  void write_global(AutomatWriter& program) const {
    program.global(AxisPar::AutomatMaxMasterSpeed, max_master_speed());
    if (is_direct(v_.Mode)) {
      program.global(AxisPar::AutomatStartState, std::uint8_t{2});
      return;
    }
    program.global(AxisPar::AutomatStartState, std::uint8_t{0});
    program.global(AxisPar::AutomatStartPosition, same_start(start_position()));
    program.global(AxisPar::AutomatStartInterval, v_.Interval);
  }

  /// The start event comes at the start position and every interval after it: a start position
  /// that has only moved on by whole intervals, as the master went on, is the one that the drive
  /// has, and a change that alters nothing else sends nothing.
  [[nodiscard]] std::int32_t same_start(std::int32_t start) const {
    const AutShadowGlobal& programmed = slave_.automat.global;
    if (slave_.automat_owner != kind.id ||
        std::cmp_not_equal(programmed.start_interval, v_.Interval)) {
      return start;
    }
    const std::int64_t moved = wrapping_sub(start, programmed.start_position);
    return moved % std::int64_t{v_.Interval} == 0 ? programmed.start_position : start;
  }

  void write_events(AutomatWriter& program, unsigned state, std::span<const QxEvent> events) const {
    unsigned slot = 0;
    for (const QxEvent& event : events) {
      program.event(state, slot, AxisPar::AutomatEventType, event.type);
      if (event.attribute)
        program.event(state, slot, AxisPar::AutomatEventAttribute, *event.attribute);
      program.event(state, slot, AxisPar::AutomatNextState, next_of(event.next_state));
      ++slot;
    }
  }

  void write_cam(AutomatWriter& program, unsigned state, std::uint16_t cam, std::int32_t master,
                 std::int32_t slave) const {
    program.state(state, AxisPar::AutomatCamIndex, cam);
    program.state(state, AxisPar::AutomatMasterFactor, master);
    program.state(state, AxisPar::AutomatSlaveFactor, slave);
  }

  /// Compensation mode 30: the state enters its cam over the given master and slave distances.
  static constexpr std::uint8_t compensation_into_cam = 30;

  void write_lead_in(AutomatWriter& program) const {
    if (v_.LeadInCam) {
      write_cam(program, 1, v_.LeadInCamIndex, v_.LeadInMasterFactor, v_.LeadInSlaveFactor);
      (void)program.compensation_mode(1, 0);
      return;
    }
    write_cam(program, 1, v_.CamIndex, v_.MasterFactor, v_.SlaveFactor);
    (void)program.compensation_mode(1, compensation_into_cam);
    program.state(1, AxisPar::AutomatCompensationMasterDistance, v_.LeadInMasterDistance);
    program.state(1, AxisPar::AutomatCompensationSlaveDistance, v_.LeadInSlaveDistance);
    program.state(1, AxisPar::AutomatLeadInDistance, v_.LeadInEntryDistance);
  }

  void write_lead_out(AutomatWriter& program) const {
    if (v_.LeadOutCam) {
      write_cam(program, 3, v_.LeadOutCamIndex, v_.LeadOutMasterFactor, v_.LeadOutSlaveFactor);
      (void)program.compensation_mode(3, 0);
      return;
    }
    write_cam(program, 3, to_underlying(AutProfile::Standstill), v_.MasterFactor, 0);
    (void)program.compensation_mode(3, compensation_into_cam);
    program.state(3, AxisPar::AutomatCompensationMasterDistance, v_.LeadOutMasterDistance);
    program.state(3, AxisPar::AutomatCompensationSlaveDistance, v_.LeadOutSlaveDistance);
  }

  [[nodiscard]] std::uint8_t first_state() const { return leads_in(v_.Mode) ? 1 : 2; }

  void write_program(AutomatWriter& program) const {
    if (program.needs_reset(kind.id)) program.reset({0, 1, 2, 3}, AutFunctionMode::Coupling);
    program.global(AxisPar::AutomatMaster, engine_.master_on_slave());
    write_global(program);
    const QxEvent state_0_events[] = {{BothOfNextTwo, {}, first_state()},
                                      {Signal1, with_end, 0},
                                      {Start, {}, 0},
                                      {Signal1 + 1, {}, end}};
    write_events(program, 0, state_0_events);
    write_lead_in(program);
    write_events(program, 1, state_1_events);
    write_cam(program, 2, v_.CamIndex, v_.MasterFactor, v_.SlaveFactor);
    write_events(program, 2, state_2_events);
    write_lead_out(program);
    write_events(program, 3, state_3_events);
    program.command(AxisPar::AutomatResetSignal, std::uint8_t{15});
  }

  [[nodiscard]] CouplingProgram program_options(bool online) const {
    return {.max_master_speed = max_master_speed(),
            .movement = false,
            .online = online,
            .ends_shift = !online};
  }

  Step program() {
    const auto fill = [&](AutomatWriter& writer) { write_program(writer); };
    const Obstacle obstacle = engine_.send_program(program_options(false), fill);
    // Enable has fallen while the block prepared: what could be sent still goes, and the block
    // ends without waiting for it. The program stays on the drive, which nothing has started.
    if (!fb_.Enable) return idle();
    return obstacle.value_or(next_call(State::AwaitProgram));
  }

  Step await_program() {
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed:
        return slave_.state == McAxisState::CamCoupled ? stop_with(ErrorCode::InvalidInput)
                                                       : fail(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    fb_.ActiveLatch = true;
    if (fb_.UpdateEdge) {
      fb_.UpdateDone = true;
      fb_.UpdateEdge = false;
    }
    return next_call(State::Ready);
  }

  // The coupling at work.

  Step ready() {
    if (!fb_.Enable) {
      clear_status();
      return stop_with(ErrorCode::None);
    }
    if (fb_.StartEdge && is_direct(v_.Mode)) return go_to(State::MasterValue);
    if (fb_.UpdateEdge) return go_to(State::InputCheck);
    if (fb_.StartEdge || fb_.LeaveEdge || fb_.RestartEdge) return go_to(State::Command);
    return stay();
  }

  Step master_value() {
    if (fb_.StoredMasterParID == ParId::None) {
      fb_.MasterStartValue = master_.app->monitor.position;
      return go_to(State::Command);
    }
    const MasterValueRequest request{.master = master_,
                                     .list_key = fb_.MasterListKey,
                                     .par_id = fb_.StoredMasterParID,
                                     .fb = kind.id};
    return read_master_value(request, fb_.MasterValueType, fb_.MasterStartValue)
        .value_or(go_to(State::Command));
  }

  /// Why the pending commands cannot be sent; each refusal withdraws its edge.
  [[nodiscard]] Obstacle refused_command() {
    using enum McAxisState;
    if ((fb_.StartEdge || fb_.LeaveEdge) && fb_.RestartEdge) {
      fb_.StartEdge = fb_.LeaveEdge = fb_.RestartEdge = false;
      return stop_with(ErrorCode::MultipleCommands);
    }
    const bool ours = slave_.automat_owner == kind.id;
    if (fb_.LeaveEdge && slave_.state != CamCoupled) {
      fb_.LeaveEdge = false;
      return fail(ErrorCode::NotInThisState);
    }
    if (fb_.RestartEdge && !(slave_.state == StandStill && ours)) {
      fb_.RestartEdge = false;
      if (slave_.state == StandStill) return fail(ErrorCode::AutomatNotInitialized);
      if (slave_.state == CamCoupled && slave_.owner.fb == kind.id) {
        return stop_with(ErrorCode::NotInThisState);
      }
      return fail(ErrorCode::NotInThisState);
    }
    if (fb_.StartEdge && !is_one_of(slave_.state, CamCoupled, StandStill)) {
      fb_.StartEdge = false;
      return fail(ErrorCode::NotInThisState);
    }
    if (fb_.StartEdge && !ours) {
      fb_.StartEdge = false;
      return fail(ErrorCode::AutomatNotInitialized);
    }
    return {};
  }

  [[nodiscard]] bool leaves_by_position() const { return v_.LeadOutPosition > 0 && !v_.LeadOutCam; }

  void signals(AutomatWriter& list, Signals to) const {
    list.command(AxisPar::AutomatResetSignal, to.reset);
    list.command(AxisPar::AutomatSetSignal, to.set);
  }

  Sent write_command(AutomatWriter& list) {
    if (fb_.LeaveEdge) {
      if (QxCamMode{v_.Mode} == QxCamMode::DirectCam) {
        signals(list, leave_at_once);
      } else {
        if (leaves_by_position() && leads_out(v_.Mode)) {
          list.entries().add(par(Var, VarInteger0), std::int32_t{1});
        }
        signals(list, leave_signals);
      }
      return Sent::Leave;
    }
    if (fb_.StartEdge) {
      if (!is_direct(v_.Mode)) signals(list, start_signals);
      (void)list.global(AxisPar::AutomatStartDistance, relative_start());
      if (leaves_by_position()) list.entries().add(par(Var, VarInteger0), std::int32_t{0});
      if (slave_.state != McAxisState::CamCoupled) {
        list.command(AxisPar::AutomatCommand, AutCommand::Start);
      }
      return Sent::Start;
    }
    list.command(AxisPar::AutomatCommand, AutCommand::Restart);
    return Sent::Restart;
  }

  /// Where a direct start enters the cam: the master's way from the start position, within the
  /// interval.
  [[nodiscard]] std::int32_t relative_start() const {
    const std::int64_t interval = v_.Interval;
    const std::int64_t distance = wrapping_sub(fb_.MasterStartValue, v_.StartPosition);
    std::int64_t within = distance % interval;
    if (within < 0) within += interval;
    return static_cast<std::int32_t>(within);
  }

  Step command() {
    if (const auto obstacle = refused_command()) return *obstacle;
    if (!fb_.StartEdge && !fb_.LeaveEdge && !fb_.RestartEdge) return go_to(State::Ready);
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    AutomatWriter writer{slave_, list, {.running = true, .on_can = slave_.channel->on_can()}};
    const Sent sent = write_command(writer);
    // A movement list: a stop that comes first cancels it, so that the automat does not start after
    // the stop.
    if (!list.send(kind.id, {.movement = true, .library = true})) return retry();
    fb_.Sent = to_underlying(sent);
    const McAxisState pending =
        sent == Sent::Leave ? McAxisState::StandStill : McAxisState::CamCoupled;
    fb_.Coupling.command = announce_command(slave_, kind.id, pending);
    return next_call(State::AwaitCommand);
  }

  Step await_command() {
    const McObjLock lock{slave_};  // For the ownership, which nobody may change meanwhile.
    if (!lock) return retry();
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return command_refused();
      case Transfer::Done: break;
    }
    if (Sent{fb_.Sent} != Sent::Leave) {
      fb_.OffsetTaken = false;
      fb_.Coupling.awaits_fresh = true;
      fb_.Coupling.fresh_from = fresh_from_now(*slave_.channel);
      return go_to(State::AwaitStarted);
    }
    fb_.LeaveEdge = false;
    fb_.Sent = 0;
    if (!is_one_of(slave_.state, McAxisState::ErrorStop, McAxisState::Stopping)) {
      slave_.owner.number = engine_.command();
    }
    return go_to(State::Ready);
  }

  /// The NC manager restores the movement word that it had before the list: any movement that
  /// still runs tells that the inputs were refused, not the drive.
  Step command_refused() {
    fb_.Sent = 0;
    if (slave_.is_moving()) return stop_with(ErrorCode::InvalidInput);
    if (slave_.owner.fb == kind.id) release_axis(slave_);
    if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
    slave_.parameters.commanded_velocity = 0;
    return fail(ErrorCode::SynchronizedMovementNotPossible);
  }

  Step await_started() {
    if (!engine_.status_is_fresh() || status().state == end) return stay();
    const McObjLock lock{slave_};
    if (!lock) return retry();
    if (Sent{fb_.Sent} == Sent::Start) {
      fb_.StartEdge = false;
      fb_.LastMasterOffset = cyclic_value<std::int32_t>(*slave_.channel, fb_.OffsetPosition);
    } else {
      fb_.RestartEdge = false;
    }
    fb_.Sent = 0;
    if (!is_one_of(slave_.state, McAxisState::ErrorStop, McAxisState::Stopping)) {
      (void)take_ownership(slave_, {kind.id, engine_.command()}, McAxisState::CamCoupled);
    }
    return go_to(State::Ready);
  }

  void write_change(AutomatWriter& change) const {
    change.online_lock(AutLock::UntilTransition);
    write_global(change);
    change.event(0, 0, AxisPar::AutomatNextState, first_state());
    if (v_.LeadInCam) {
      write_cam(change, 1, v_.LeadInCamIndex, v_.LeadInMasterFactor, v_.LeadInSlaveFactor);
    } else {
      write_lead_in(change);
    }
    change.event(1, 0, AxisPar::AutomatNextState, next_of(lead_out_or_end));
    write_cam(change, 2, v_.CamIndex, v_.MasterFactor, v_.SlaveFactor);
    change.event(2, 0, AxisPar::AutomatNextState, next_of(lead_out_or_end));
    change.event(2, 1, AxisPar::AutomatNextState, next_of(lead_out_or_end));
    if (v_.LeadOutCam) {
      write_cam(change, 3, v_.LeadOutCamIndex, v_.LeadOutMasterFactor, v_.LeadOutSlaveFactor);
    } else {
      write_lead_out(change);
    }
    if (leads_out(v_.Mode) && !v_.LeadOutCam) {
      change.entries().add(par(Arith, ArithFactor2, 1), v_.LeadInShift);
    }
    (void)change.entries().add_if_changed(par(Cmp, CmpThreshold), v_.LeadOutPosition,
                                          slave_.networks.cam_in.cmp0_threshold);
    change.online_lock(AutLock::Open);
  }

  Step online_change() {
    if (!fb_.Enable) return coupled_by_us() ? stop_with(ErrorCode::None) : idle();
    constexpr std::size_t lock_pair = 2;
    CouplingProgram options = program_options(true);
    options.needless_size = lock_pair;
    const auto fill = [&](AutomatWriter& change) { write_change(change); };
    const Obstacle obstacle = engine_.send_program(options, fill);
    if (obstacle && obstacle->kind == Step::Kind::Done) {
      fb_.UpdateDone = true;
      fb_.UpdateEdge = false;
      return go_to(State::Ready);
    }
    return obstacle.value_or(next_call(State::AwaitProgram));
  }

  Step halting() {
    const Obstacle obstacle = engine_.halt();
    if (obstacle && obstacle->is_failure() && obstacle->error == ErrorCode::ParListTransferFailed) {
      return fail(ErrorCode::DriveError);
    }
    if (obstacle) return *obstacle;
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    // A slave that still moves has been taken by another command, which has also cancelled the
    // halt if it came first.
    const bool taken = fb_.Coupling.halt.list == Transfer::Cancelled || slave_.is_moving();
    if (fb_.PendingError != ErrorCode::None) return fail(fb_.PendingError);
    return taken ? aborted(slave_.owner.fb) : idle();
  }

  // What the drive reports.

  [[nodiscard]] CamStatusWord status() const {
    return CamStatusWord::decode(cyclic_value<std::uint16_t>(*slave_.channel, fb_.StatusPosition));
  }

  void clear_status() {
    fb_.InSync = fb_.Stopped = fb_.InLeadIn = fb_.InCam = fb_.InLeadOut = false;
    fb_.EndOfProfile = false;
  }

  void evaluate_status() {
    const CamStatusWord now = status();
    // The drive runs a start or a restart a cycle or two before its list is done and the block has
    // made the slave coupled: until then the slave is not the block's, and no output says so.
    const bool running = now.running() && slave_.state == McAxisState::CamCoupled;
    const bool in_cam_part = !now.compensating;
    fb_.Stopped = now.status == AutStatus::Stopped;
    fb_.InLeadIn = now.state == 1 && running && (v_.LeadInCam ? in_cam_part : now.compensating);
    fb_.InCam = running && in_cam_part && (now.state == 2 || (now.state == 1 && !v_.LeadInCam));
    fb_.InLeadOut = now.state == 3 && running;
    fb_.InSync = fb_.InLeadIn || fb_.InCam || fb_.InLeadOut;
    detect_end_of_profile(now);
    if (note_end_of_coupling(now)) fb_.PreviousInSync = fb_.InSync;
    fb_.PreviousCompensating = now.compensating;
    fb_.PreviousCamIndex = cyclic_value<std::uint16_t>(*slave_.channel, fb_.CamIndexPosition);
  }

  void detect_end_of_profile(const CamStatusWord& now) {
    if (!now.running()) return;
    const std::int32_t offset = cyclic_value<std::int32_t>(*slave_.channel, fb_.OffsetPosition);
    const bool main_cam = now.state == 2 || (now.state == 1 && !now.compensating && !v_.LeadInCam);
    if (!fb_.OffsetTaken && main_cam) {
      fb_.LastMasterOffset = offset;
      fb_.OffsetTaken = true;
      return;
    }
    const bool was_main = fb_.PreviousCamIndex == v_.CamIndex && !fb_.PreviousCompensating;
    if (offset != fb_.LastMasterOffset && was_main && (now.state == 2 || now.state == 3) &&
        slave_.state == McAxisState::CamCoupled) {
      fb_.EndOfProfile = true;
      fb_.LastMasterOffset = offset;
    }
  }

  /// The automat has ended: the slave stands, and the block can start it again. False while the
  /// axis's lock is taken, so that the end is seen again in the next call.
  bool note_end_of_coupling(const CamStatusWord& now) {
    const bool fell = fb_.PreviousInSync && !fb_.InSync;
    const bool ended = now.state == end && slave_.state == McAxisState::CamCoupled;
    if (!(fell || ended) || slave_.owner.fb != kind.id) return true;
    if (is_one_of(State{fb_.State}, State::AwaitCommand, State::AwaitStarted)) return true;
    const McObjLock lock{slave_};
    if (!lock) return false;
    slave_.owner.number = engine_.command();
    slave_.set_state(McAxisState::StandStill);
    return true;
  }

  Instance& fb_;
  Values& v_;
  McObj& slave_;
  McObj& master_;
  CouplingInputs inputs_;
  Coupling engine_;
};

Step start(Instance& fb, McObj& slave) {
  const bool par_id_master = fb.MasterParID != ParId::None;
  if (fb.Master == AxisRef{}) {
    if (!par_id_master) return fail(ErrorCode::AxisInvalid);
    fb.StoredMaster = fb.StoredSlave;
  } else if (const auto obstacle = accept_axis(fb.Master, fb.StoredMaster)) {
    return *obstacle;
  }
  if (plcopen_state(slave.state) == PlcopenState::SynchronizedMotion) {
    return fail(ErrorCode::NotInThisState);
  }
  fb.StoredMasterParID = fb.MasterParID;
  fb.Coupling = {};
  fb.PendingError = {};
  fb.Sent = 0;
  fb.StartEdge = fb.LeaveEdge = fb.RestartEdge = false;
  fb.UpdateEdge = fb.Update;
  fb.OffsetTaken = fb.PreviousInSync = false;
  fb.UpdateDone = false;
  return go_to(State::InputCheck);
}

Step pass(Instance& fb, McObj& slave) {
  if (fb.State == 0) return start(fb, slave);
  return run_with_stored_master<QxCamIn>(fb, slave);
}

/// A rising edge of a command input while the block is active stays pending until its command
/// has been sent or refused.
void note_edges(Instance& fb) {
  if (!fb.Active) return;
  fb.StartEdge |= fb.Start && !fb.LastStart;
  fb.LeaveEdge |= fb.Leave && !fb.LastLeave;
  fb.RestartEdge |= fb.Restart && !fb.LastRestart;
  fb.UpdateEdge |= fb.Update && !fb.LastUpdate;
}

/// An input that is TRUE when the block becomes active counts as a rising edge.
void take_latches(Instance& fb, bool was_active) {
  if (was_active) {
    fb.LastStart = fb.Start;
    fb.LastLeave = fb.Leave;
    fb.LastRestart = fb.Restart;
    fb.LastUpdate = fb.Update;
  } else if (fb.Enable) {
    fb.LastStart &= fb.Start;
    fb.LastLeave &= fb.Leave;
    fb.LastRestart &= fb.Restart;
    fb.LastUpdate &= fb.Update;
  }
  if (!fb.Update) fb.UpdateDone = false;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CamIn(MC_QX_CamIn_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  const bool was_active = fb->Active;
  fb->EndOfProfile = false;
  note_edges(*fb);
  (void)run_block(*fb, kind, pass);
  if (fb->Error || fb->CommandAborted || !fb->Active) {
    fb->InSync = fb->Stopped = fb->InLeadIn = fb->InCam = fb->InLeadOut = false;
    fb->UpdateDone = fb->UpdateDone && fb->Active;
  }
  take_latches(*fb, was_active);
}
