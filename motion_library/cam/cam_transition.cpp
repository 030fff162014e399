// MC_QX_CamTransition: a cam that repeats once per master interval, in seven states of the slave's
// cam automat, started and left by requests that a network of drive function blocks turns into
// automat events.
//
//   Idle ─ Prepare ─ Claim ─ Transfer ─ Network ─ AwaitNetwork ─ ReadStatus ─ Program ─ AwaitList
//                                                                                         │
//   Running ◄─────────────────────────────────────────────────────────────────────────────┘
//     ├─ Update ─ Prepare ─ Change ─ AwaitList       (Start, Leave: Change alone)
//     ├─ a new master factor in mode 1 ─ FactorChange ─ AwaitList
//     ├─ a change with compensation between cycles ─ Switch ─ AwaitSwitch
//     └─ Execute FALSE, or a check that fails ─ Halting ─ Idle (or the error)
//
// The automat's states: 0 waits for the start, 6 holds the slave for one master unit before the
// lead-in, 1 is the first cam (with its lead-in), 2 the cam cycle, 5 a cam cycle after an online
// change, 3 the lead-out and 4 the wait for the next start position after it.

#include <algorithm>
#include <cmath>
#include <limits>

#include <kvx10/mc/cam_coupling.hpp>

#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/automat_requests.hpp"
#include "frame/dfb/network.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CamTransition_typ;
using Values = CamTransitionValues;

// The numbers are what fb_.State stores between calls, so they are kept explicit and need not
// follow the order in which the states run: Prepare, 13, comes before Claim, 1. Idle and Aborted
// have no case in run() and end in idle(), like a number that is not listed.
enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Transfer = 2,
  ReadStatus = 6,
  Network = 9,
  AwaitNetwork = 10,
  Program = 11,
  Running = 12,
  Prepare = 13,
  Aborted = 14,
  AwaitList = 15,
  Change = 20,
  FactorChange = 21,
  Switch = 22,
  AwaitSwitch = 23,
  Halting = 211,
};

// StandStill is the single axis state the coupling accepts for a slave it claims, so a slave that
// is already moving has to be stopped first.
constexpr McAxisState claimable[] = {McAxisState::StandStill};
constexpr CouplingKind coupling{.fb = FbId::CamTransition, .claimable = claimable};

// Finished and aborted share one state because a cam cycle has no end of its own that would need a
// separate one.
constexpr CouplingBlockKind<> kind{
    .id = FbId::CamTransition, .finished = State::Aborted, .aborted = State::Aborted};

namespace option {
// Bits of the Options input. start() refuses values above 7, so no fourth bit can arrive. Options
// 5, for example, is 1 + 4: compensation between the cycles and a lead-out, but no lead-in.
inline constexpr std::uint16_t between_cycles = 1 << 0;
inline constexpr std::uint16_t lead_in = 1 << 1;
inline constexpr std::uint16_t lead_out = 1 << 2;
}  // namespace option

// In this mode the MasterFactor input is replaced by a factor computed from CamTime and the
// master's speed, and running() keeps following that speed.
constexpr std::uint16_t mode_from_speed = 1;

constexpr DfbType Arith = DfbType::Arith, Cmp = DfbType::Cmp, Mux = DfbType::Mux,
                  Evwr = DfbType::Evwr, Var = DfbType::Var, Logic = DfbType::Logic,
                  Pid = DfbType::Pid;
using enum DfbPar;

// How many blocks of each type the network reserves. The counts must agree with the entries of
// `instances`: 1 + 3 + 1 + 4 + 1 + 4 + 1 = 15. Pid has to stay last, because the network without a
// speed is made by cutting off the last entry.
constexpr DfbRun runs[] = {{Arith, 1}, {Cmp, 3},   {Mux, 1}, {Evwr, 4},
                           {Var, 1},   {Logic, 4}, {Pid, 1}};
// Drops the last run, the Pid. instances_without_speed cuts the other table in the same way, and
// both cuts must remove the same block.
constexpr std::size_t runs_without_speed = std::size(runs) - 1;

// M: one in states 1, 2 and 5 and above. L0: M in the cam part of its state.
constexpr DfbNetParam mux0[] = {{MuxSelectorInput, net_axis(AxisPar::AutomatActualState)},
                                {MuxMaxSelector, net_number(5)},
                                {MuxInput0 + 1, net_par_id(ParId::ConstantOne)},
                                {MuxInput0 + 2, net_par_id(ParId::ConstantOne)},
                                {MuxInput0 + 5, net_par_id(ParId::ConstantOne)},
                                {MuxMode, net_number(1)}};
// Links name a block by its type and its position within that type, so a new block placed before
// an existing one of its type shifts the positions that links and par() calls use.
constexpr DfbNetParam logic0[] = {{LogicInput1, net_instance(Mux, 0, MuxOutput)},
                                  {LogicInput2, net_axis(AxisPar::AutomatActualCamType)},
                                  {LogicMode, net_number(2)}};
// P: the master's speed, for the master factor in mode 1 with a master ParID.
constexpr DfbNetParam pid0[] = {{PidInput, net_given(0)},
                                {PidGain, net_real(1.0f)},
                                {PidFilterTime, net_real(0.0f)},
                                {PidDerivativeTime, net_real(1.0f)},
                                {PidEnableInput, net_par_id(ParId::ConstantOne)}};

using namespace automat_requests;

// The wiring of the network. The number in an entry is the position within its type, counted from
// 0 as `runs` reserves them. The Pid entry must remain the last one, as the table is shortened by
// one when the speed is not needed.
constexpr DfbNetInstance instances[] = {
    {Var, 0, VarInteger0},
    // A: the master's position within the cam. C0: past the leave threshold.
    {Arith, 0, ArithMode, master_in_state},
    {Cmp, 0, CmpMode, past_threshold},
    {Mux, 0, MuxMode, mux0},
    {Logic, 0, LogicMode, logic0},
    // C1 and E0: a rise of the leave ParID requests the leave (variable 1).
    {Cmp, 1, CmpMode, above_zero},
    {Evwr, 0, EvwrMode, trigger_stop<1>},
    // L1: a leave request before the threshold (event 3); L2: one past it (event 2), which E1 and
    // E2 then clear.
    {Logic, 1, LogicMode, leave_at_end<Logic, 0, LogicResult>},
    {Logic, 2, LogicMode, leave_now<Logic, 0, LogicResult>},
    {Evwr, 1, EvwrMode, stop_spent<2, 0>},
    {Evwr, 2, EvwrMode, stop_spent<2, 1>},
    // L3: the start request (event 1), from the start ParID or variable 0 I2, which E3 clears as
    // soon as the automat has left state 0.
    {Logic, 3, LogicMode, requested_start},
    {Cmp, 2, CmpMode, beyond_basis_state},
    {Evwr, 3, EvwrMode, start_spent<2>},
    {Pid, 0, PidEnableInput, pid0}};
constexpr std::size_t instances_without_speed = std::size(instances) - 1;

// The inputs that depend on the block's own inputs. Their order is that of the values build()
// passes to build_network: master, leave threshold, leave ParID, start ParID. Change both places
// together.
constexpr DfbFollowUp follow_ups[] = {
    {Arith, 0, ArithInput1, KVX10_NET_SHADOW(cam_transition.arith0_input1)},
    {Cmp, 0, CmpThreshold, KVX10_NET_SHADOW(cam_transition.cmp0_threshold)},
    {Cmp, 1, CmpInput, KVX10_NET_SHADOW(cam_transition.cmp1_input)},
    {Logic, 3, LogicInput1, KVX10_NET_SHADOW(cam_transition.logic3_input1)}};

// For a master axis, or for mode 0: the speed is then read from the axis object or not needed at
// all, so no Pid is taken from the drive.
constexpr DfbNetwork network{FbId::CamTransition, std::span{runs}.first(runs_without_speed),
                             std::span{instances}.first(instances_without_speed), follow_ups};
// With the Pid, for mode 1 on a master ParID. There is no axis object to ask for the speed there,
// so the drive derives it from the position.
constexpr DfbNetwork network_with_speed{FbId::CamTransition, runs, instances, follow_ups};

/// Compensation mode 30: the state enters its cam over the given master and slave distances.
constexpr std::uint8_t compensation_into_cam = 30;
// State numbers used both when the program is written and when the status is decoded, so a
// renumbering has to reach both.
constexpr std::uint8_t state_held = 6, lead_out_state = 3, wait_state = 4, switched_cycle = 5;

// One way out of an automat state. write_events sends attribute and action just where they are
// set, and the position in the array becomes the event slot of the state.
struct TransitionEvent {
  AutEventType type;
  std::optional<AutEventAttribute> attribute;
  std::optional<std::uint32_t> action;
  std::uint8_t next_state;
};

using enum AutEventType;
// With this attribute the transition waits for the end of the running state; without it the
// transition is taken at once.
constexpr auto with_end = AutEventAttribute::WithEndOfState;
// The three follow the event sources set in write_program: source 1 is L3, the start request,
// source 2 is L2, a leave past the threshold, and source 3 is L1, a leave before it.
constexpr AutEventType start_request = ParIdEvent1, leave_past_threshold = ParIdEvent1 + 1,
                       leave_before_threshold = ParIdEvent1 + 2;

// The work of one call on a started block. What must outlast the call lives in the function block
// instance, reached through fb_ and v_; the object itself is built anew for a call.
class CamTransition {
 public:
  CamTransition(Instance& fb, McObj& slave, McObj& master)
      : fb_{fb},
        v_{fb.Values},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  // Runs the handler of the stored state. The engine's steps return an empty value when they are
  // through, and value_or then moves on; a wait or an error is returned as it is.
  Step run() {
    switch (State{fb_.State}) {
      case State::Prepare: return prepare();
      case State::Claim: return engine_.claim().value_or(go_to(State::Transfer));
      case State::Transfer: return engine_.transfer_master().value_or(go_to(State::Network));
      case State::Network: return build();
      case State::AwaitNetwork: return await_network();
      case State::ReadStatus: return read_status();
      case State::Program: return program();
      case State::AwaitList: return await_list();
      case State::Running: return running();
      case State::Change: return change();
      case State::FactorChange: return factor_change();
      case State::Switch: return switch_cycle();
      case State::AwaitSwitch: return await_switch();
      case State::Halting: return halting();
      default: return idle();
    }
  }

  /// The status outputs, from the automat's actual state and the cam type of that state.
  void show_status() {
    // The positions used below are filled by read_status(), so before ReadsValid there is nothing
    // to decode. Returning early leaves the outputs FALSE, as the free show_status has cleared
    // them beforehand.
    if (!fb_.ReadsValid || !fb_.ActiveLatch) return;
    const std::uint8_t state = actual_state();
    // A cam type other than 0 means the automat is in the compensation part of its state. State 2
    // with type 1 thus gives InCompensation and InSync, whereas state 1 with type 1 is the lead-in
    // and not yet InSync.
    const bool compensating = cyclic_value<std::uint8_t>(*slave_.channel, fb_.CamTypePosition) != 0;
    const bool cycling = state == 2 || state == switched_cycle;
    fb_.InCam = (state == 1 || cycling) && !compensating;
    fb_.InCompensation = cycling && compensating;
    fb_.InLeadIn = (state == 1 && compensating) || state == state_held;
    fb_.InLeadOut = state == lead_out_state;
    fb_.InSync = fb_.InCam || fb_.InCompensation;
  }

 private:
  // Reads the options latched at the start, not the input: the program on the drive was built for
  // them, and a change on the input must not alter which states later updates write to.
  [[nodiscard]] bool has(std::uint16_t bit) const { return (fb_.StoredOptions & bit) != 0; }
  // Both values are latched in start(), so the answer, and with it the choice of network, stays
  // the same from build() to the halt. par() depends on that to find the right instances.
  [[nodiscard]] bool speed_from_pid() const {
    return fb_.StoredMode == mode_from_speed && fb_.StoredMasterParID != ParId::None;
  }
  [[nodiscard]] const DfbNetwork& net() const {
    return speed_from_pid() ? network_with_speed : network;
  }
  [[nodiscard]] ParId par(DfbType type, DfbPar parameter, std::uint8_t position = 0) const {
    return network_par_id(net(), fb_.Instances, type, position, parameter);
  }
  [[nodiscard]] std::uint8_t actual_state() const {
    return cyclic_value<std::uint8_t>(*slave_.channel, fb_.StatePosition);
  }

  // Leaves the coupling by way of Halting instead of failing at once, so that a coupled slave is
  // stopped before the error shows. Resetting `halt` makes the stop begin at its first phase.
  // ErrorCode::None means an ordinary stop, which ends in Idle.
  Step stop_with(ErrorCode error) {
    fb_.PendingError = error;
    fb_.Coupling.halt = {};
    fb_.ActiveLatch = false;
    return go_to(State::Halting);
  }

  /// The check of a coupling at work: an error becomes the pending one, reported after the stop.
  [[nodiscard]] Obstacle watch_inputs() {
    // An obstacle that is not a failure is passed on and makes the caller wait; an empty result
    // means the caller may go on.
    const Obstacle obstacle =
        CheckFunctMulti(master_, slave_,
                        {.checks = {Check::AxisUnchanged, Check::StillSending},
                         .master_par_id_changed = inputs_.master_par_id_changed,
                         .master_input = inputs_.master,
                         .slave_input = inputs_.slave,
                         .send_index = fb_.Coupling.link.send_index});
    if (obstacle && obstacle->is_failure()) return stop_with(obstacle->error);
    return obstacle;
  }

  // Preparing the inputs.

  [[nodiscard]] float master_speed() const {
    // Before the cyclic reads are set up, the speed of a master ParID counts as 0. The first
    // Prepare therefore gets the smallest factor, 1, and running() corrects it through
    // FactorChange once the real speed is read.
    if (fb_.StoredMasterParID != ParId::None) {
      return fb_.ReadsValid ? cyclic_value<float>(*slave_.channel, fb_.SpeedPosition) : 0.0f;
    }
    return master_.app->monitor.speed;
  }

  /// Mode 1: the factor with which one cam cycle takes `CamTime` at the master's speed.
  [[nodiscard]] std::int32_t factor_from_speed() const {
    // With a speed of 10000 units/s, a CamTime of 0.5 s and a period of 1000, this is 5 + 0.5 for
    // rounding. Factor 5 makes the cam 5 * 1000 = 5000 master units long, the way the master
    // covers in 0.5 s.
    const float factor =
        master_speed() * v_.CamTime / static_cast<float>(v_.CamMasterPeriod) + 0.5f;
    // A standing or backward-moving master would give 0 or less, and a cam with no master length;
    // the factor is held at 1 or above.
    return std::max(saturate(factor), std::int32_t{1});
  }

  // Serves the first start as well as an update at work; UpdatePending tells which. An update goes
  // straight to Change, as the axis is claimed and the network loaded already.
  Step prepare() {
    const ErrorCode pending = prepare_values();
    if (pending == ErrorCode::None) {
      return go_to(fb_.UpdatePending ? State::Change : State::Claim);
    }
    // The block may already drive the slave: the error follows the stop.
    fb_.UpdatePending = false;
    // On the first start the slave is not coupled yet, so halting() finds nothing to stop and
    // reports the error directly.
    return stop_with(pending);
  }

  // Checks a 64-bit intermediate before it is narrowed to the drive's 32-bit parameters.
  [[nodiscard]] static bool fits(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
  }

  // Checks and converts the inputs into drive units. The work is done on a copy, so an input that
  // fails one of the checks before the copy is stored leaves v_ as it was.
  ErrorCode prepare_values() {
    const Instance& in = fb_;
    // Tables 1 to 14 lie in the drive. 253 stands for a straight line without a table: both
    // periods are then 1 and the factors are themselves the distances of the cam. A MasterFactor
    // of 3600 gives a cam 3600 master units long.
    if (!((in.CamTableID >= 1 && in.CamTableID <= 14) || in.CamTableID == 253)) {
      return ErrorCode::CamTableIdInvalid;
    }
    // The comparison is negated so that NaN is refused too: every ordered comparison with NaN is
    // false.
    if (fb_.StoredMode == mode_from_speed && !(in.CamTime >= 0.002f)) {
      return ErrorCode::InvalidInput;
    }
    // Starting from v_ and not from empty values carries over ConfirmedMaster and ConfirmedSlave,
    // which write_change needs to describe the compensation that still belongs to the old cycle.
    Values values = v_;
    values.CamTime = in.CamTime;
    values.CamIndex = in.CamTableID == 253 ? to_underlying(AutProfile::Linear) : in.CamTableID;
    values.CamMasterPeriod = 1;
    values.CamSlavePeriod = 1;
    if (in.CamTableID != 253) {
      const ErrorCode error = getCamMasterSlavePeriod(
          slave_, in.CamTableID, &values.CamMasterPeriod, &values.CamSlavePeriod);
      if (error != ErrorCode::None) return error;
    }
    // A master ParID has no axis object whose modulo settings could scale it, so its values are
    // taken in par_id_units.
    const bool par_id_master = fb_.StoredMasterParID != ParId::None;
    const McModulo& units = par_id_master ? par_id_units : master_.modulo;
    const auto max_speed = to_drive_rate(units, in.MaxMasterVelocity);
    if (!max_speed) return ErrorCode::InvalidInput;
    // For a master ParID the converted speed above serves just as a check, and the input itself is
    // used, held at 0.5 or more. max_master_speed() reads 0.5 or less as "not given".
    values.MaxMasterSpeed = par_id_master ? std::max(in.MaxMasterVelocity, 0.5f) : *max_speed;

    const auto master = [&](float value) {
      return to_drive_position(units, value, Rounding::PlusHalf);
    };
    const auto slave = [&](float value) { return to_drive_position(slave_.modulo, value); };
    // A distance whose option is off is converted from 0, so a leftover value on that input can
    // neither reach the drive nor make the start fail.
    const bool lead_in = has(option::lead_in), lead_out = has(option::lead_out);
    const auto in_master = master(lead_in ? in.LeadInMasterDistance : 0);
    const auto in_slave = slave(lead_in ? in.LeadInSlaveDistance : 0);
    const auto entry = master(lead_in ? in.LeadInEntryDistance : 0);
    const auto out_master = master(lead_out ? in.LeadOutMasterDistance : 0);
    const auto out_slave = slave(lead_out ? in.LeadOutSlaveDistance : 0);
    const auto user = to_drive_position(slave_.modulo, in.UserStateDistance, Rounding::PlusHalf);
    const auto lead_out_position = to_drive_rate(units, in.LeadOutPosition);
    const auto master_factor = to_drive_position(par_id_units, in.MasterFactor, Rounding::PlusHalf);
    const auto slave_factor = to_drive_position(par_id_units, in.SlaveFactor);
    // An empty result is a value that could not be converted. The lead-out position, the user
    // distance and the factors are checked whatever the options are.
    if (!in_master || !in_slave || !entry || !out_master || !out_slave || !user ||
        !lead_out_position || !master_factor || !slave_factor) {
      return ErrorCode::InvalidInput;
    }
    // Negated to refuse NaN as well. The interval must not become 0, since after_lead_out()
    // divides by it.
    if (!(in.MasterInterval >= units.reciprocal)) return ErrorCode::InvalidInput;
    const auto interval = master(in.MasterInterval);
    const auto slave_interval = slave(in.SlaveInterval);
    const auto start = master(in.MasterStartPosition);
    if (!interval || !slave_interval || !start) return ErrorCode::InvalidInput;
    values.LeadInMasterDistance = *in_master;
    values.LeadInSlaveDistance = *in_slave;
    values.LeadInEntryDistance = *entry;
    values.LeadOutMasterDistance = *out_master;
    values.LeadOutSlaveDistance = *out_slave;
    values.UserStateDistance = *user;
    values.Interval = *interval;
    values.SlaveInterval = *slave_interval;
    // The automat has to start a lead-in earlier so that the cam itself begins at
    // MasterStartPosition. With a start at 10000 and a lead-in of 2000 the automat starts at 8000.
    // The subtraction wraps because master positions may lie close to the ends of the 32-bit
    // range.
    values.StartPosition = wrapping_sub(*start, *in_master);
    values.MasterFactor = *master_factor;
    values.SlaveFactor = *slave_factor;
    // Has to come before the next two steps: factor_from_speed() reads CamTime and the period from
    // v_, and compute_cycle() reads the factors and intervals there.
    v_ = values;
    if (fb_.StoredMode == mode_from_speed) v_.MasterFactor = factor_from_speed();
    if (!compute_cycle(lead_out ? lead_out_position : std::nullopt)) {
      return ErrorCode::InvalidInput;
    }
    return ErrorCode::None;
  }

  /// The compensation of a cycle and the leave threshold, from the factors.
  bool compute_cycle(std::optional<float> lead_out_position) {
    // The compensation fills what the cam leaves of the interval. A period of 1000 with factor 5
    // is a cam of 5000; with an interval of 6000, 1000 master units remain. The slave side is
    // computed alike. The products are taken in 64 bits, as two 32-bit factors can exceed 32 bits.
    const std::int64_t cam_master = std::int64_t{v_.CamMasterPeriod} * v_.MasterFactor;
    const std::int64_t cam_slave = std::int64_t{v_.CamSlavePeriod} * v_.SlaveFactor;
    const std::int64_t master = v_.Interval - cam_master;
    const std::int64_t slave = std::int64_t{v_.SlaveInterval} - cam_slave;
    if (!fits(cam_master) || !fits(master) || !fits(slave)) return false;
    v_.CompensationMaster = static_cast<std::int32_t>(master);
    v_.CompensationSlave = static_cast<std::int32_t>(slave);
    // With a lead-out the threshold is the LeadOutPosition input; without one it is the end of the
    // cam. A change of factor at work passes no position, so a threshold given for a lead-out then
    // stays as it is.
    if (lead_out_position) {
      v_.LeaveThreshold = *lead_out_position;
    } else if (!has(option::lead_out)) {
      v_.LeaveThreshold = static_cast<float>(cam_master);
    }
    return true;
  }

  // The preparation of the drive.

  Step build() {
    // Nothing moves yet at this point, so a withdrawn Execute ends the block without a stop.
    if (!fb_.Execute) return idle();
    if (const auto obstacle = engine_.check_announced()) return *obstacle;
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    if (const auto obstacle = claim_network(slave_, net(), fb_.Instances)) return *obstacle;
    const ParId master = engine_.master_on_slave();
    // A leave or start ParID that was not given is replaced by a variable of the block's own
    // network, so that the input is still linked to something.
    const ParId unset = par(Var, VarInteger0 + 2);
    const ParId leave = fb_.StoredLeaveParID != ParId::None ? fb_.StoredLeaveParID : unset;
    const ParId start = fb_.StoredStartParID != ParId::None ? fb_.StoredStartParID : unset;
    build_network(list, slave_, net(), fb_.Instances, {master, v_.LeaveThreshold, leave, start},
                  {master});
    // An empty list means the drive needs no new network parameters; there is no transfer to wait
    // for, and AwaitNetwork is skipped.
    if (list.empty()) return go_to(State::ReadStatus);
    if (!list.send(kind.id, {.library = true})) return retry();
    return next_call(State::AwaitNetwork);
  }

  Step await_network() {
    const McObjLock lock{slave_};  // For the ownership and the state, which a refusal gives back.
    if (!lock) return retry();
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return network_refused();
      case Transfer::Done: break;
    }
    return go_to(State::ReadStatus);
  }

  // Gives back what was taken for the start. No halt is needed, as the cam program has not been
  // sent. The ownership is released just if the slave still belongs to this kind of block, so
  // another owner keeps it.
  Step network_refused() {
    if (slave_.owner.fb == kind.id) release_axis(slave_);
    if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
    slave_.parameters.commanded_velocity = 0;
    return fail(ErrorCode::InvalidInput);
  }

  Step read_status() {
    // The state and cam type are one byte each and the speed is a four-byte float; these lengths
    // must match the types with which cyclic_value reads them back. The position at which a value
    // arrives is stored through the pointer.
    const CycReadEntry state{slave_.par_id(AxisPar::AutomatActualState), 1, &fb_.StatePosition};
    const CycReadEntry type{slave_.par_id(AxisPar::AutomatActualCamType), 1, &fb_.CamTypePosition};
    const Obstacle obstacle =
        speed_from_pid()
            ? engine_.read_status({state, type, {par(Pid, PidDerivative), 4, &fb_.SpeedPosition}})
            : engine_.read_status({state, type});
    if (obstacle) return *obstacle;
    // Set after the obstacle check, as the positions may not be used while the reads are still
    // being set up.
    fb_.ReadsValid = true;
    return go_to(State::Program);
  }

  // The input wins when it is above 0.5. Otherwise a master axis supplies its present speed, if
  // that is above 0.5, and 0.5 is the last resort. A master ParID without a given speed therefore
  // gets 0.5.
  [[nodiscard]] float max_master_speed() const {
    if (v_.MaxMasterSpeed > 0.5f) return v_.MaxMasterSpeed;
    const float speed = master_.app->monitor.speed;
    return fb_.StoredMasterParID == ParId::None && speed > 0.5f ? speed : 0.5f;
  }

  // For a master axis the start is moved to the next suitable one from where the axis is; for a
  // ParID there is no axis object to ask, and the position is sent as computed.
  [[nodiscard]] std::int32_t start_position() const {
    if (fb_.StoredMasterParID != ParId::None) return v_.StartPosition;
    return next_start_position(master_, v_.StartPosition);
  }

  // Where a leave goes: into the lead-out if there is one, otherwise straight back to state 0,
  // which waits for a new start.
  [[nodiscard]] std::uint8_t leave_next() const { return has(option::lead_out) ? 3 : 0; }
  [[nodiscard]] std::uint8_t first_state() const { return has(option::lead_in) ? state_held : 1; }

  /// After the lead-out: the wait for the next start position, unless the lead-out ends on one.
  [[nodiscard]] std::uint8_t after_lead_out() const {
    // The way from the start of a lead-in over one cam to the end of the lead-out. With 2000 +
    // 1000 + 5000 = 8000 and an interval of 8000 the remainder is 0: the lead-out ends where the
    // next lead-in starts, and no wait is put between. With an interval of 10000 the slave goes
    // through state 4.
    const std::int64_t way = std::int64_t{v_.LeadInMasterDistance} + v_.LeadOutMasterDistance +
                             std::int64_t{v_.MasterFactor} * v_.CamMasterPeriod;
    return way % v_.Interval != 0 ? wait_state : first_state();
  }

  // The slots follow the order of the array. That order matters: state 0 has an event that refers
  // to the two after it, and write_change addresses slot 0 of the lead-out by number.
  void write_events(AutomatWriter& program, unsigned state,
                    std::span<const TransitionEvent> events) const {
    unsigned slot = 0;
    for (const TransitionEvent& event : events) {
      program.event(state, slot, AxisPar::AutomatEventType, event.type);
      if (event.attribute) {
        program.event(state, slot, AxisPar::AutomatEventAttribute, *event.attribute);
      }
      if (event.action) program.event(state, slot, AxisPar::AutomatEventAction, *event.action);
      program.event(state, slot, AxisPar::AutomatNextState, event.next_state);
      ++slot;
    }
  }

  void write_cam(AutomatWriter& program, unsigned state) const {
    program.state(state, AxisPar::AutomatCamIndex, v_.CamIndex);
    program.state(state, AxisPar::AutomatMasterFactor, v_.MasterFactor);
    program.state(state, AxisPar::AutomatSlaveFactor, v_.SlaveFactor);
  }

  // Master and slave distance belong together and are written as a pair, so that a state does not
  // combine a new distance with an old one.
  void write_compensation(AutomatWriter& program, unsigned state, std::int32_t master,
                          std::int32_t slave) const {
    program.state(state, AxisPar::AutomatCompensationMasterDistance, master);
    program.state(state, AxisPar::AutomatCompensationSlaveDistance, slave);
  }

  // The lead-in is the compensation part of state 1. Without a lead-in the mode is set to 0
  // explicitly, so that one from an earlier program does not remain.
  void write_first_cam(AutomatWriter& program) const {
    write_cam(program, 1);
    if (has(option::lead_in)) {
      (void)program.compensation_mode(1, compensation_into_cam);
      program.state(1, AxisPar::AutomatLeadInDistance, v_.LeadInEntryDistance);
      // State 6 has already used one master unit of the lead-in, so a distance of 2000 leaves 1999
      // here: 1 + 1999 brings the cam to its planned start.
      write_compensation(program, 1, wrapping_sub(v_.LeadInMasterDistance, 1),
                         v_.LeadInSlaveDistance);
    } else {
      (void)program.compensation_mode(1, 0);
    }
  }

  // Shared by states 2 and 5. The distances are arguments and not read from v_, because the two
  // states may need different ones after an online change.
  void write_cycle(AutomatWriter& program, unsigned state, std::int32_t master,
                   std::int32_t slave) const {
    write_cam(program, state);
    if (has(option::between_cycles)) {
      (void)program.compensation_mode(state, compensation_into_cam);
      write_compensation(program, state, master, slave);
    } else {
      (void)program.compensation_mode(state, 0);
    }
  }

  // The cam of this state is a standstill with slave factor 0, so the movement comes from the
  // compensation over the lead-out distances.
  void write_lead_out(AutomatWriter& program) const {
    program.state(lead_out_state, AxisPar::AutomatCamIndex, AutProfile::Standstill);
    program.state(lead_out_state, AxisPar::AutomatMasterFactor, 1);
    program.state(lead_out_state, AxisPar::AutomatSlaveFactor, 0);
    (void)program.compensation_mode(lead_out_state, compensation_into_cam);
    write_compensation(program, lead_out_state, v_.LeadOutMasterDistance, v_.LeadOutSlaveDistance);
  }

  // Writes the complete automat program for the first start. The states have to be described
  // before the start command, which is the last entry.
  void write_program(AutomatWriter& program) const {
    program.begin_program(kind.id, {0, 1, 2, 3, 4, 5, 6}, AutFunctionMode::Coupling);
    program.global(AxisPar::AutomatMaster, engine_.master_on_slave());
    program.global(AxisPar::AutomatStartPosition, start_position());
    program.global(AxisPar::AutomatStartEventMode, std::uint8_t{1});
    program.global(AxisPar::AutomatStartInterval, v_.Interval);
    program.global(AxisPar::AutomatMaxMasterSpeed, max_master_speed());
    program.global(AxisPar::AutomatEventSource1, par(Logic, LogicResult, 3));
    program.global(AxisPar::AutomatEventSource2, par(Logic, LogicResult, 2));
    program.global(AxisPar::AutomatEventSource3, par(Logic, LogicResult, 1));

    const std::uint8_t leave = leave_next();
    // The first event needs both of the next two: the start position reached and the start request
    // from L3. Those two lead back to state 0 by themselves, so a position without a request, or a
    // request alone, starts nothing. The three entries must stay next to each other in this order.
    const TransitionEvent state_0[] = {{BothOfNextTwo, {}, 1, first_state()},
                                       {Start, {}, {}, 0},
                                       {start_request, with_end, {}, 0}};
    write_events(program, 0, state_0);
    // A straight line with slave factor 0: the master moves on while the slave stands still.
    program.state(state_held, AxisPar::AutomatCamIndex, AutProfile::Linear);
    program.state(state_held, AxisPar::AutomatSlaveFactor, 0);
    const TransitionEvent held[] = {{EndOfState, with_end, {}, 1}};
    write_events(program, state_held, held);

    write_first_cam(program);
    // State 7 is neither in the list given to begin_program nor filled below. A UserStateDistance
    // of 1 or more sends the automat there after the first cam, so its contents must come from
    // elsewhere. The status outputs stay FALSE in it.
    const std::uint8_t after_first = v_.UserStateDistance >= 1 ? 7 : 2;
    // A leave requested before the threshold lets the state run to its end; one requested past the
    // threshold is carried out at once.
    const TransitionEvent first[] = {{leave_before_threshold, with_end, {}, leave},
                                     {leave_past_threshold, {}, {}, leave},
                                     {EndOfState, with_end, {}, after_first}};
    write_events(program, 1, first);

    write_cycle(program, 2, v_.CompensationMaster, v_.CompensationSlave);
    // There is no entry for the plain end of the state, so the cycle repeats. Signal1, set by
    // switch_cycle(), leads into state 5 at the end of the running cycle.
    const TransitionEvent cycle[] = {{leave_before_threshold, with_end, {}, leave},
                                     {leave_past_threshold, {}, {}, leave},
                                     {Signal1, with_end, 1, switched_cycle}};
    write_events(program, 2, cycle);

    if (has(option::lead_out)) {
      write_lead_out(program);
      // The start request must stay in slot 0: write_change rewrites the next state of that slot
      // when the distances change. Without a request the lead-out ends in state 0.
      const TransitionEvent out[] = {{start_request, with_end, 1, after_lead_out()},
                                     {EndOfState, with_end, {}, 0}};
      write_events(program, lead_out_state, out);
      program.state(wait_state, AxisPar::AutomatCamIndex, AutProfile::Linear);
      // One pass of this state is a whole interval with the slave at rest; the Start event ends it
      // at the next start position.
      program.state(wait_state, AxisPar::AutomatMasterFactor, v_.Interval);
      program.state(wait_state, AxisPar::AutomatSlaveFactor, 0);
      const TransitionEvent wait[] = {{Start, AutEventAttribute::Alone, {}, state_held}};
      write_events(program, wait_state, wait);
    }
    // State 5 is used just for a change with compensation between the cycles. It runs one cycle
    // and then returns to state 2, so that a later change finds it free again.
    if (has(option::between_cycles)) {
      write_cycle(program, switched_cycle, v_.CompensationMaster, v_.CompensationSlave);
      const TransitionEvent switched[] = {{leave_before_threshold, with_end, {}, leave},
                                          {leave_past_threshold, {}, {}, leave},
                                          {EndOfState, with_end, {}, 2}};
      write_events(program, switched_cycle, switched);
    }
    program.command(AxisPar::AutomatCommand, AutCommand::Start);
  }

  Step program() {
    if (!fb_.Execute) return idle();
    if (const auto obstacle = engine_.check_announced()) return *obstacle;
    const auto fill = [&](AutomatWriter& writer) { write_program(writer); };
    if (const auto obstacle = engine_.send_program({.max_master_speed = v_.MaxMasterSpeed}, fill)) {
      return *obstacle;
    }
    return next_call(State::AwaitList);
  }

  // Waits for the list of a first start, an update, a request or a factor change; they share what
  // follows a successful transfer.
  Step await_list() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    if (fb_.UpdatePending) fb_.ActiveLatch = true;
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return stop_with(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    // Another command is already stopping the slave. The list is not taken over as confirmed, and
    // running() deals with the loss of the axis.
    if (slave_.state == McAxisState::Stopping) return go_to(State::Running);
    if (slave_.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
    fb_.ActiveLatch = true;
    // Copied after the drive has taken the list, so the confirmed pair is the compensation it
    // really works with. The next online change gives it to state 5.
    v_.ConfirmedMaster = v_.CompensationMaster;
    v_.ConfirmedSlave = v_.CompensationSlave;
    // With compensation between cycles the update is not complete yet: the automat still has to be
    // switched to state 5, and running() goes on to do that.
    if (fb_.UpdatePending && !has(option::between_cycles)) fb_.UpdateDone = true;
    return go_to(State::Running);
  }

  // The coupling at work.

  Step running() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    if (!fb_.Execute) {
      fb_.UpdateDone = fb_.UpdatePending = false;
      return stop_with(ErrorCode::None);
    }
    if (const auto obstacle = engine_.watch_owner()) return *obstacle;
    fb_.ActiveLatch = true;
    const std::uint8_t state = actual_state();
    const bool leaving_switch = fb_.PreviousState == switched_cycle && state != switched_cycle;
    fb_.PreviousState = state;
    if (leaving_switch) fb_.AwaitSwitch = false;
    // A rising edge is accepted while no earlier update is pending. A rise during a pending one is
    // not queued: LastUpdate is set below all the same, and Update has to fall and rise again.
    if (fb_.Update && !fb_.LastUpdate && !fb_.UpdatePending) {
      fb_.LastUpdate = true;
      fb_.UpdatePending = true;
      fb_.UpdateSent = false;
      return go_to(State::Prepare);
    }
    fb_.LastUpdate = fb_.Update;
    // Taken before the speed is followed, so that in mode 1 a constantly changing factor cannot
    // hold back a start or leave.
    if (const auto step = take_requests()) return *step;
    // No new factor while a switch is outstanding: state 5 still holds the values of the change
    // before it, and another list would overwrite them.
    if (fb_.StoredMode == mode_from_speed && !fb_.AwaitSwitch) {
      const std::int32_t factor = factor_from_speed();
      if (factor != v_.MasterFactor) {
        v_.MasterFactor = factor;
        (void)compute_cycle(std::nullopt);
        return go_to(State::FactorChange);
      }
    }
    // In states 1, 2 and 5 a cam is running and needs the signal to go over to the new values. In
    // states 0, 3, 4 and 6 there is no cycle to switch, the next one starts with the new values,
    // and the update counts as done.
    if (fb_.AwaitSwitch) {
      if (state == 1 || state == 2 || state == switched_cycle) return go_to(State::Switch);
      fb_.AwaitSwitch = false;
      if (fb_.UpdatePending) fb_.UpdateDone = true;
    }
    // UpdateDone stays TRUE for as long as Update does, so the caller has time to see it; a new
    // update is possible after that.
    if (!fb_.Update && !fb_.AwaitSwitch) fb_.UpdatePending = fb_.UpdateDone = false;
    return stay();
  }

  // The edges are kept as pending flags because the list that carries them may take several calls
  // to get out.
  [[nodiscard]] Obstacle take_requests() {
    const bool start = fb_.Start && !fb_.LastStart;
    const bool leave = fb_.Leave && !fb_.LastLeave;
    fb_.LastStart = fb_.Start;
    fb_.LastLeave = fb_.Leave;
    fb_.StartPending |= start;
    fb_.LeavePending |= leave;
    if (start || leave) return go_to(State::Change);
    return {};
  }

  // Writes an update between a lock and its release, so that the automat does not work with half
  // of the new values. Whether anything has changed is told from the size of the list.
  void write_change(AutomatWriter& change) const {
    const std::size_t before = change.size();
    const bool cycles = has(option::between_cycles);
    // With compensation the new values wait for the switch to state 5; without it they take effect
    // at the next transition.
    change.online_lock(cycles ? AutLock::UntilSwitchPoint : AutLock::UntilTransition);
    const std::size_t opened = change.size();
    write_cam(change, 1);
    if (has(option::lead_in)) {
      change.state(1, AxisPar::AutomatLeadInDistance, v_.LeadInEntryDistance);
      write_compensation(change, 1, wrapping_sub(v_.LeadInMasterDistance, 1),
                         v_.LeadInSlaveDistance);
    }
    write_cam(change, 2);
    if (cycles) write_compensation(change, 2, v_.CompensationMaster, v_.CompensationSlave);
    if (has(option::lead_out)) {
      write_compensation(change, lead_out_state, v_.LeadOutMasterDistance, v_.LeadOutSlaveDistance);
      // Depends on the distances and the interval, so an update can turn a direct return to the
      // lead-in into a wait, or the reverse.
      change.event(lead_out_state, 0, AxisPar::AutomatNextState, after_lead_out());
      change.state(wait_state, AxisPar::AutomatMasterFactor, v_.Interval);
    }
    if (cycles) {
      write_cam(change, switched_cycle);
      // State 5 comes right after an old cam, so it has the new cam but the old compensation. With
      // an interval of 6000, an old cam of 5000 leaves 1000 and a new one of 4000 leaves 2000:
      // state 5 runs 1000 + 4000, and state 2 continues with 2000 + 4000. The cams keep starting
      // 6000 apart.
      write_compensation(change, switched_cycle, v_.ConfirmedMaster, v_.ConfirmedSlave);
    }
    if (change.size() == opened) {
      change.entries().truncate(before);  // Nothing lies between: no lock either.
      change.forget_selection();
    } else {
      change.online_lock(AutLock::Open);
    }
    (void)change.entries().add_if_changed(par(Cmp, CmpThreshold), v_.LeaveThreshold,
                                          slave_.networks.cam_transition.cmp0_threshold);
  }

  // One request per list, the start before the leave. They are written to variables of the
  // network, which turns them into automat events.
  void write_requests(AutomatWriter& change) const {
    if (fb_.StartPending) {
      change.entries().add(par(Var, VarShort0), std::int16_t{1});
    } else if (fb_.LeavePending) {
      change.entries().add(par(Var, VarInteger0), std::int32_t{1});
    }
  }

  Step change() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    const bool requests = fb_.StartPending || fb_.LeavePending;
    // A request has no meaning for a slave that is not coupled. Both flags are dropped, so that
    // they cannot take effect later.
    if (requests && slave_.state != McAxisState::CamCoupled) {
      fb_.StartPending = fb_.LeavePending = false;
      return fail(ErrorCode::CouplingActive);
    }
    // UpdateSent keeps a start or leave that arrives during a pending update from sending the same
    // update again.
    const bool update = fb_.UpdatePending && !fb_.UpdateSent;
    if (const auto obstacle = engine_.renew_once()) return *obstacle;
    const auto fill = [&](AutomatWriter& change) {
      if (update) write_change(change);
      write_requests(change);
    };
    // A movement list, as it may carry a start request: a stop that comes first cancels it.
    CouplingProgram options{
        .max_master_speed = v_.MaxMasterSpeed, .online = true, .ends_shift = false};
    // An update that changes nothing and carries no request sends nothing.
    if (!requests) options.needless_size = 0;
    const Obstacle obstacle = engine_.send_program(options, fill);
    // The engine found nothing worth sending. No list is under way, so the update is reported as
    // done here and AwaitList is skipped.
    if (obstacle && obstacle->kind == Step::Kind::Done) {
      fb_.UpdateDone = true;
      fb_.UpdateSent = true;
      return go_to(State::Running);
    }
    if (obstacle) return *obstacle;
    // Clears the request that write_requests has just sent, in the same order of preference. If
    // both were pending, the leave stays pending.
    if (fb_.StartPending) {
      fb_.StartPending = false;
    } else {
      fb_.LeavePending = false;
    }
    if (update) {
      fb_.UpdateSent = true;
      // From now on running() looks for a cycle to switch, once the drive has confirmed the list.
      fb_.AwaitSwitch = has(option::between_cycles);
    }
    return next_call(State::AwaitList);
  }

  // A short update for mode 1 that changes the master side alone: the factor and, with
  // compensation, the master distance that depends on it. It is no movement list, as it carries no
  // request.
  Step factor_change() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    const bool cycles = has(option::between_cycles);
    const auto fill = [&](AutomatWriter& change) {
      change.online_lock(cycles ? AutLock::UntilSwitchPoint : AutLock::UntilTransition);
      change.state(1, AxisPar::AutomatMasterFactor, v_.MasterFactor);
      change.state(2, AxisPar::AutomatMasterFactor, v_.MasterFactor);
      if (cycles) {
        change.state(2, AxisPar::AutomatCompensationMasterDistance, v_.CompensationMaster);
        change.state(switched_cycle, AxisPar::AutomatMasterFactor, v_.MasterFactor);
        // State 5 again follows a cam with the old factor, so it keeps the confirmed distance
        // while its own cam has the new factor.
        change.state(switched_cycle, AxisPar::AutomatCompensationMasterDistance,
                     v_.ConfirmedMaster);
      }
      change.online_lock(AutLock::Open);
    };
    if (const auto obstacle = engine_.renew_once()) return *obstacle;
    // The lock and its release are always in the list. If they are the only two entries, no factor
    // has changed and the list is not sent.
    constexpr std::size_t lock_pair = 2;
    const Obstacle obstacle = engine_.send_program({.max_master_speed = v_.MaxMasterSpeed,
                                                    .movement = false,
                                                    .online = true,
                                                    .needless_size = lock_pair,
                                                    .ends_shift = false},
                                                   fill);
    if (obstacle && obstacle->kind == Step::Kind::Done) return go_to(State::Running);
    if (obstacle) return *obstacle;
    fb_.AwaitSwitch = cycles;
    return next_call(State::AwaitList);
  }

  // Sets the signal for which state 2 waits. It goes out after the change has been confirmed, as
  // state 5 must hold its new values before the automat enters it.
  Step switch_cycle() {
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    AutomatWriter writer{slave_, list};
    writer.command(AxisPar::AutomatSetSignal, std::uint8_t{1});
    return list.send(kind.id, {.library = true}) ? next_call(State::AwaitSwitch) : retry();
  }

  Step await_switch() {
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return stop_with(ErrorCode::InvalidInput);
      case Transfer::Done: break;
    }
    fb_.ActiveLatch = true;
    // The signal is accepted by the drive, which completes the update for the caller; the switch
    // itself follows at the end of the cycle.
    if (fb_.UpdatePending) fb_.UpdateDone = true;
    fb_.AwaitSwitch = false;
    return go_to(State::Running);
  }

  // Called until the stop is through. It reports the pending error, an abort or Idle at the end,
  // never before the slave has been dealt with.
  Step halting() {
    fb_.ActiveLatch = false;
    // The slave is not coupled and no halt has been sent, as after invalid inputs at the first
    // start: there is nothing to stop or to release.
    if (slave_.state != McAxisState::CamCoupled && fb_.Coupling.halt.phase == HaltPhase::Send) {
      return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : idle();
    }
    // The stop also clears both request variables, so that a start or leave not yet used does not
    // act on the next program.
    const HaltEntry requests_cleared[] = {{par(Var, VarShort0), 0}, {par(Var, VarInteger0), 0}};
    const Obstacle obstacle = engine_.halt(std::nullopt, requests_cleared);
    // If the stop list itself fails, the error that led to the stop is the more useful one and is
    // reported; an ordinary stop has none and yields DriveError.
    if (obstacle && obstacle->is_failure() && obstacle->error == ErrorCode::ParListTransferFailed) {
      return fail(fb_.PendingError != ErrorCode::None ? fb_.PendingError : ErrorCode::DriveError);
    }
    if (obstacle) return *obstacle;
    const McObjLock lock{slave_};
    if (!lock) return retry();
    // A command that took the slave during the halt keeps its ownership.
    if (engine_.owns_slave()) release_axis(slave_);
    if (fb_.PendingError != ErrorCode::None) return fail(fb_.PendingError);
    if (fb_.Coupling.halt.list == Transfer::Cancelled) return aborted();
    return idle();
  }

  Instance& fb_;
  Values& v_;
  McObj& slave_;
  McObj& master_;
  // Must be declared before engine_: members are initialised in the order of declaration, and
  // engine_ is given inputs_.
  CouplingInputs inputs_;
  Coupling engine_;
};

// Accepts a new start: checks the inputs that hold for the whole run and clears what an earlier
// run left in the instance. No list is sent to the drive here.
Step start(Instance& fb, McObj& slave) {
  if (const auto obstacle = accept_master(fb)) return *obstacle;
  McObj& master = *stored_master(fb);
  if (!axesLinkable(master, slave)) return fail(ErrorCode::AxisInvalid);
  if (fb.Options > 7 || fb.Mode > 1) return fail(ErrorCode::InvalidInput);
  if (slave.state == McAxisState::CamCoupled) return fail(ErrorCode::MovementNotAllowed);
  // These five are latched, since the network and the states of the program are built from them.
  // The distances, factors and intervals are read again in Prepare, so those can be changed with
  // Update.
  fb.StoredMasterParID = fb.MasterParID;
  fb.StoredStartParID = fb.StartParID;
  fb.StoredLeaveParID = fb.LeaveParID;
  fb.StoredOptions = fb.Options;
  fb.StoredMode = fb.Mode;
  fb.Values = {};
  fb.Coupling = {};
  fb.PendingError = {};
  fb.ReadsValid = fb.UpdatePending = fb.UpdateSent = fb.AwaitSwitch = false;
  fb.StartPending = fb.LeavePending = false;
  // A command input that is TRUE at the start counts as a rising edge.
  fb.LastStart = fb.LastLeave = fb.LastUpdate = false;
  fb.UpdateDone = false;
  fb.PreviousState = 0;
  return go_to(State::Prepare);
}

// State 0 has no stored master yet, so it goes to start(); the later states run with the master
// stored there.
Step pass(Instance& fb, McObj& slave) {
  if (fb.State == 0) return start(fb, slave);
  return run_with_stored_master<CamTransition>(fb, slave);
}

// The outputs are cleared first, so they are FALSE whenever the block is idle or one of its axes
// can no longer be found.
void show_status(Instance& fb) {
  fb.InSync = fb.InLeadIn = fb.InCam = fb.InCompensation = fb.InLeadOut = false;
  McObj* slave = the_library.find(fb.StoredSlave.get());
  McObj* master = stored_master(fb);
  if (slave == nullptr || master == nullptr || fb.State == 0) return;
  CamTransition{fb, *slave, *master}.show_status();
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CamTransition(MC_QX_CamTransition_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  if (fb->Error || fb->CommandAborted || !fb->Active) fb->UpdateDone = false;
  // Comes after run_block so that the outputs match the state in which this call has left the
  // block.
  show_status(*fb);
}
