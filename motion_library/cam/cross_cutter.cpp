// MC_QX_CrossCutterControl: a rotary cross cutter on seven states of the knife drum's cam automat.
//
//   Idle ─ Claim ─ Network ─ AwaitNetwork ─ Transfer ─ ReadStatus ─ CyclicWrite ─ Prepare ─ Program
//                                                                                             │
//   Running ◄──────────────────────────────────────────── AwaitProgram ◄──────────────────────┘
//     ├─ Update ─ Prepare ─ Program ─ AwaitProgram ─ Running
//     ├─ CutEnable changed ─ Toggle ─ AwaitToggle ─ Running
//     └─ Execute FALSE, or a check that fails ─ Halting ─ Idle (or the error)
//
// The automat's states: 0 waits for the start, 1 is the first cut with its lead-in, 2 the cut
// cycle, 5 a cycle that moves the knife's cut position, 6 one that moves the cut along the
// material, 3 parks the knife half a revolution on and 4 holds it there. The product length
// travels to the drive as a cyclic value, from which a network of drive function blocks writes the
// cycle's compensation into states 2 and 5 of the running automat.

#include <cmath>
#include <limits>
#include <numbers>

#include <kvx10/mc/cam_coupling.hpp>

#include "cam/status_word.hpp"
#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/block.hpp"
#include "frame/block/ownership.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/network.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CrossCutterControl_typ;
using Values = CrossCutterValues;

// The numbers are kept in fb.State and their order counts: follow_status() skips every state below
// CyclicWrite, because the status word has no known position in the cyclic data until then. Idle
// has to stay 0, as pass() takes 0 for a new start. A state added before ReadStatus needs a number
// below CyclicWrite.
enum class State : std::uint8_t {
  Idle = 0,
  Claim = 1,
  Network = 2,
  AwaitNetwork = 3,
  Transfer = 4,
  ReadStatus = 5,
  CyclicWrite = 6,  ///< From here on the status is read.
  Prepare = 7,
  Program = 8,
  AwaitProgram = 9,
  Running = 10,
  Toggle = 11,
  AwaitToggle = 12,
  Halting = 13,
  Aborted = 14,
};

// Only a slave at standstill may be claimed, so the block cannot take over an axis that another
// movement still drives.
constexpr McAxisState claimable[] = {McAxisState::StandStill};
constexpr CouplingKind coupling{.fb = FbId::CrossCutterControl, .claimable = claimable};

constexpr CouplingBlockKind<> kind{
    .id = FbId::CrossCutterControl, .finished = State::Aborted, .aborted = State::Aborted};

namespace mode {
inline constexpr std::uint16_t at_end_of_basis = 0;
inline constexpr std::uint16_t at_start_position = 0x100;
inline constexpr std::uint16_t restart = 0x111;
inline constexpr std::uint16_t shift_state = 0x8000;  ///< A master shift goes through state 6.
}  // namespace mode

constexpr DfbType Bit = DfbType::Bit, Mux = DfbType::Mux, Logic = DfbType::Logic,
                  Latch = DfbType::Latch, Var = DfbType::Var, Delay = DfbType::Delay,
                  Count = DfbType::Count, Evwr = DfbType::Evwr, Arith = DfbType::Arith;
using enum DfbPar;

// The number of blocks of each type to claim. The positions used in the parameter tables and in
// instances must stay below these numbers: Evwr runs from 0 to 3, Mux from 0 to 1.
constexpr DfbRun runs[] = {{Bit, 1},   {Mux, 2},   {Logic, 1}, {Latch, 1}, {Var, 1},
                           {Delay, 1}, {Count, 1}, {Evwr, 4},  {Arith, 1}};

constexpr auto zero = net_par_id(ParId::ConstantZero);
constexpr auto one = net_par_id(ParId::ConstantOne);

// V: the product cycle (variable 0), the lead-in plus half the factor (variable 1), the numbers of
// the states that take a new product cycle.
constexpr DfbNetParam var0[] = {{VarByte0, net_number(2)}, {VarByte0 + 1, net_number(5)}};
// CT sees a new product cycle in the one cycle in which variable 0 differs from its delayed copy.
constexpr DfbNetParam count0[] = {{CountInput2, net_instance(Var, 0, VarInteger0)},
                                  {CountMode, net_number(5)}};
// The first entry belongs to Count 0 and not to the delay: it ties the counter's first input to
// the delayed copy. It stands here because instances lists the counter ahead of the delay.
constexpr DfbNetParam delay0[] = {
    {CountInput1, net_instance(Delay, 0, DelayResult), net_of(Count, 0)},
    {DelayTime, net_real(0)},
    {DelayInput, net_instance(Var, 0, VarInteger0)}};
// E3 to E0 then write it into the compensation of states 2 and 5.
constexpr DfbNetParam evwr_select_2[] = {{EvwrInput, net_instance(Var, 0, VarByte0)},
                                         {EvwrTarget, net_axis(AxisPar::AutomatStateIndex)},
                                         {EvwrEventInput, net_instance(Count, 0, CountEventStatus)},
                                         {EvwrEventLevel, net_number(1)},
                                         {EvwrMode, net_number(2)}};
// Used by two instances. Each writes to whichever state the automat's state index selects, so each
// has to come right after its own select: 3 selects and 2 writes, then 1 selects and 0 writes.
// Another order would put the product cycle into the wrong state.
constexpr DfbNetParam evwr_write[] = {
    {EvwrInput, net_instance(Var, 0, VarInteger0)},
    {EvwrTarget, net_axis(AxisPar::AutomatCompensationMasterDistance)},
    {EvwrEventInput, net_instance(Count, 0, CountEventStatus)},
    {EvwrEventLevel, net_number(1)},
    {EvwrMode, net_number(2)}};
// Variable byte 1 holds the 5 from var0, the knife shift state, which needs the same cycle length
// as state 2.
constexpr DfbNetParam evwr_select_5[] = {{EvwrInput, net_instance(Var, 0, VarByte0 + 1)},
                                         {EvwrTarget, net_axis(AxisPar::AutomatStateIndex)},
                                         {EvwrEventInput, net_instance(Count, 0, CountEventStatus)},
                                         {EvwrEventLevel, net_number(1)},
                                         {EvwrMode, net_number(2)}};
// M1: one in states 1, 2 and 5. L: their compensation part.
constexpr DfbNetParam mux1[] = {{MuxSelectorInput, net_axis(AxisPar::AutomatActualState)},
                                {MuxMaxSelector, net_number(6)},
                                {MuxInput0, zero},
                                {MuxInput0 + 1, one},
                                {MuxInput0 + 2, one},
                                {MuxInput0 + 3, zero},
                                {MuxInput0 + 4, zero},
                                {MuxInput0 + 5, one},
                                {MuxInput0 + 6, zero},
                                {MuxMode, net_number(1)}};
constexpr DfbNetParam logic0[] = {{LogicInput1, net_axis(AxisPar::AutomatActualCamType)},
                                  {LogicInput2, net_instance(Mux, 1, MuxOutput)},
                                  {LogicMode, net_number(8)}};
// M0 and A: the master position of the cut, which LA latches at the start of each compensation.
constexpr DfbNetParam mux0[] = {{MuxSelectorInput, net_axis(AxisPar::AutomatActualState)},
                                {MuxMaxSelector, net_number(6)},
                                {MuxInput0, zero},
                                {MuxInput0 + 1, net_instance(Var, 0, VarInteger0 + 1)},
                                {MuxInput0 + 2, net_instance(Var, 0, VarInteger0)},
                                {MuxInput0 + 3, zero},
                                {MuxInput0 + 4, zero},
                                {MuxInput0 + 5, net_instance(Var, 0, VarInteger0)},
                                {MuxInput0 + 6, zero},
                                {MuxMode, net_number(1)}};
// Adds the master offset and the distance that Mux 0 picks for the actual state. For state 1 that
// distance includes half of MasterFactor, which note_cut() takes off again after reading the
// latch.
constexpr DfbNetParam arith0[] = {{ArithInput1, net_axis(AxisPar::AutomatMasterOffset)},
                                  {ArithInput2, net_instance(Mux, 0, MuxOutput)},
                                  {ArithMode, net_number(1)}};
// The trigger comes from Logic 0, which combines the actual cam type with Mux 1. Mux 1 gives zero
// in states 0, 3, 4 and 6, which do not count as cuts here.
constexpr DfbNetParam latch0[] = {{LatchInput, net_instance(Arith, 0, ArithResult)},
                                  {LatchTriggerInput, net_instance(Logic, 0, LogicResult)},
                                  {LatchEventType, net_number(0)},
                                  {LatchMode, net_number(4)}};

// B, M1, M0, A and LA are switched off first, as their inputs follow their creation.
constexpr DfbNetInstance instances[] = {{Bit, 0, BitMode, status_word_bit, true},
                                        {Var, 0, VarByte0, var0},
                                        {Count, 0, CountMode, count0},
                                        {Delay, 0, DelayInput, delay0},
                                        {Evwr, 3, EvwrMode, evwr_select_2},
                                        {Evwr, 2, EvwrMode, evwr_write},
                                        {Evwr, 1, EvwrMode, evwr_select_5},
                                        {Evwr, 0, EvwrMode, evwr_write},
                                        {Mux, 1, MuxMode, mux1, true},
                                        {Logic, 0, LogicMode, logic0},
                                        {Mux, 0, MuxMode, mux0, true},
                                        {Arith, 0, ArithMode, arith0, true},
                                        {Latch, 0, LatchMode, latch0, true}};

constexpr DfbNetwork network{FbId::CrossCutterControl, runs, instances, {}};

/// Compensation mode 31 in every state.
constexpr std::uint8_t compensation_mode = 31;
// Must be a number that no automat state has. write_toggle() compares it with the actual state,
// and as 222 never matches 0 to 6, the first toggle after a start sets signal 4 and does not reset
// it.
constexpr std::uint8_t no_toggle = 222;
constexpr std::uint8_t park_state = 3, parked_state = 4, knife_shift_state = 5,
                       master_shift_state = 6;
// Bit masks for the signal commands: signal n is bit n - 1, so signal 3 is 4 and all four together
// are 8 + 4 + 2 + 1 = 15. The event tables count from Signal1 instead, where Signal1 + 3 is the
// event of signal 4.
constexpr std::uint8_t signal_2 = 2, signal_3 = 4, signal_4 = 8, all_signals = 15;

// One row of a state's event table; its place in the array is the event slot on the drive. With
// with_end false no attribute is written at all, so the slot keeps the one it has.
struct CutterEvent {
  AutEventType type;
  bool with_end;
  std::uint8_t next_state;
};

constexpr AutEventType Signal1 = AutEventType::Signal1, EndOfState = AutEventType::EndOfState;
// State 1 has no event for signal 3, so a knife shift is entered from state 2 or 6 and not from
// the first cut. The first cut already reaches its position through LeadInSlave.
constexpr CutterEvent cut_1[] = {{Signal1 + 3, true, park_state},
                                 {Signal1 + 1, false, master_shift_state},
                                 {EndOfState, true, 2}};
// Signal 4 leads to parking, signal 2 to the master shift and signal 3 to the knife shift. Without
// a signal the state follows itself, which makes the endless cut cycle.
constexpr CutterEvent cut_2[] = {{Signal1 + 3, true, park_state},
                                 {Signal1 + 1, false, master_shift_state},
                                 {Signal1 + 2, true, knife_shift_state},
                                 {EndOfState, true, 2}};
// Shared by states 3 and 4. The end of state 3 leads to 4, and the end of 4 leads back to 4, so
// the knife is held until signal 4 comes and sends the automat through the lead-in of state 1
// again.
constexpr CutterEvent park[] = {{Signal1 + 3, true, 1}, {EndOfState, true, parked_state}};
// Falls back to state 2 at its end and has no event for signal 3, so one signal moves the knife by
// one shift and not by one in each cycle.
constexpr CutterEvent cut_5[] = {{Signal1 + 3, true, park_state},
                                 {Signal1 + 1, false, master_shift_state},
                                 {EndOfState, true, 2}};
// Has no event for signal 2, so the master shift cannot follow directly on itself.
constexpr CutterEvent cut_6[] = {
    {Signal1 + 3, true, park_state}, {Signal1 + 2, true, knife_shift_state}, {EndOfState, true, 2}};

// The shift bit is masked off before the comparison, so it combines with each start mode: 0x8111
// becomes 0x111 and is accepted, while 0x0001 is refused.
[[nodiscard]] constexpr bool is_mode(std::uint16_t value) {
  const std::uint16_t low = value & ~mode::shift_state;
  return is_one_of(low, mode::at_end_of_basis, mode::at_start_position, mode::restart);
}

/// The input check, at the start and at every `Update`.
ErrorCode check_inputs(const Instance& in, const McObj& slave) {
  // The drive's period converted back to user units, as the distances below are compared in the
  // units of the inputs.
  const float revolution = static_cast<float>(slave.modulo.period) * slave.modulo.reciprocal;
  const bool knife_given = in.CutterRadius != 0 && in.NumberOfKnives != 0;
  // Several limits protect later arithmetic. SpeedDeviation from -50 up keeps the divisor in
  // prepare_values() at 50 or more. A SyncMasterDistance of 0 asks for the zone to be worked out,
  // which needs both the radius and the number of knives. The product must be longer than the
  // zone, or no way would be left for the compensation.
  const bool valid =
      in.SyncSlaveDistance > 0 && in.SyncSlaveDistance < revolution && in.SyncMasterDistance >= 0 &&
      in.ProductLength > 0 && in.ProductLength > in.SyncMasterDistance &&
      in.SpeedDeviation >= -50 && is_mode(in.Mode) && (in.SyncMasterDistance != 0 || knife_given) &&
      in.CutPosition >= -revolution && in.CutPosition <= revolution && in.MasterInterval >= 0 &&
      in.LeadInMasterDistance >= 0 && (in.CamTableID <= 14 || in.CamTableID == 253);
  return valid ? ErrorCode::None : ErrorCode::InvalidInput;
}

// Holds only references and what its constructor derives from the instance. Whatever must last
// from one call to the next belongs in fb_ or fb_.Values, including the values that are put back
// when a list cannot be sent.
class CrossCutter {
 public:
  CrossCutter(Instance& fb, McObj& slave, McObj& master)
      : fb_{fb},
        v_{fb.Values},
        slave_{slave},
        master_{master},
        inputs_{coupling_inputs(fb)},
        engine_{coupling, fb.Coupling, coupling_keys(fb), master, slave, inputs_} {}

  // The status comes first, so that the state handlers see this cycle's InSync edge. running()
  // relies on it: ShiftCountdown has to be counted down before it is tested for 0.
  Step run() {
    follow_status();
    return dispatch();
  }

  /// The status outputs and the cut count, from the packed word and the latched cut position.
  void follow_status() {
    // StatusPosition and LatchPosition are still 0 from start() here, and decoding the word at
    // that place would yield a status that has nothing to do with the automat.
    if (fb_.State < to_underlying(State::CyclicWrite)) return;
    const CamStatusWord now = status();
    const bool running = runs_ours();
    // States 0, 3 and 4 are left out, because a waiting or parked knife is neither in the cut nor
    // in the compensation of one. Both outputs are then FALSE.
    const bool cutting = now.state == 1 || now.state == 2 || now.state >= knife_shift_state;
    fb_.InCompensation = running && cutting && now.compensating;
    fb_.InSync = running && cutting && !now.compensating;
    if (running) note_cut(now);
    // A parked knife returns through state 1, whose way is worked out from the full cut position,
    // so a relative shift must not be added on top. Clearing it also lets prepare_values() compute
    // a new LeadInSlave, which it does only with a SlaveShift of 0.
    if (now.state == parked_state) {
      v_.SlaveShift = 0;
      v_.PreviousCut = v_.CutInEffect;
    }
    // The falling edge of InSync is the end of a cut. PreviousInSync may only be stored after this
    // test, or no edge would ever be seen. The countdown that take_update() sets to 1 reaches 0
    // here, after the next cut.
    if (fb_.PreviousInSync && !fb_.InSync) {
      ++fb_.CutCount;
      v_.PreviousCut = v_.CutInEffect;
      if (fb_.ShiftCountdown != 0) --fb_.ShiftCountdown;
    }
    fb_.PreviousInSync = fb_.InSync;
    fb_.Standby =
        slave_.automat_owner == kind.id && now.status == AutStatus::Stopped && !fb_.CutEnableValue;
  }

 private:
  // An engine call returns a step while it is busy or has failed, and nothing once it is through.
  // value_or() evaluates its argument in either case, so go_to() may only describe the step and
  // not carry it out.
  Step dispatch() {
    switch (State{fb_.State}) {
      case State::Claim: return engine_.claim().value_or(go_to(State::Network));
      case State::Network: return build();
      case State::AwaitNetwork: return await_network();
      case State::Transfer: return engine_.transfer_master().value_or(go_to(State::ReadStatus));
      case State::ReadStatus: return read_status();
      case State::CyclicWrite: return cyclic_write();
      case State::Prepare: return prepare();
      case State::Program: return program();
      case State::AwaitProgram: return await_program();
      case State::Running: return running();
      case State::Toggle: return toggle();
      case State::AwaitToggle: return await_toggle();
      case State::Halting: return halting();
      // Aborted has no case of its own and ends here as well.
      default: return idle();
    }
  }

  [[nodiscard]] CamStatusWord status() const {
    return CamStatusWord::decode(cyclic_value<std::uint16_t>(*slave_.channel, fb_.StatusPosition));
  }
  // Both halves are needed: a running automat may belong to another block, and the owner alone
  // does not tell that it runs.
  [[nodiscard]] bool runs_ours() const {
    return status().running() && slave_.automat_owner == kind.id;
  }
  [[nodiscard]] ParId par(DfbType type, DfbPar parameter, std::uint8_t position = 0) const {
    return network_par_id(network, fb_.Instances, type, position, parameter);
  }
  // ModeValue is copied from Mode in start(), so a Mode changed during the run is checked at the
  // next Update but alters the program only after a new start.
  [[nodiscard]] bool has_shift_state() const { return (fb_.ModeValue & mode::shift_state) != 0; }
  [[nodiscard]] std::uint16_t start_mode() const { return fb_.ModeValue & ~mode::shift_state; }

  void note_cut(const CamStatusWord& now) {
    const std::int32_t latched = cyclic_value<std::int32_t>(*slave_.channel, fb_.LatchPosition);
    // The latch carries no event of its own; a changed value is the only sign of a new one. It is
    // remembered even in states that are not evaluated below, so an old value is not taken for a
    // new cut when state 1, 2 or 5 follows.
    if (latched == v_.LastLatch) return;
    v_.LastLatch = latched;
    if (now.state == 1 || now.state == 2 || now.state == knife_shift_state) {
      // The network adds half of MasterFactor in state 1. With a latch of 12000 and a factor of
      // 4000 the cut lies at 10000. The subtraction wraps, as the master position may pass the
      // 32-bit limit.
      fb_.LastCutPosition = wrapping_sub(latched, v_.MasterFactor / 2);
    }
  }

  // ErrorCode::None stands for an ordinary stop. The error is kept until halting() has finished
  // and is reported only then. The halt's own progress is cleared so that it begins from its first
  // step.
  Step stop_with(ErrorCode error) {
    fb_.PendingError = error;
    fb_.Coupling.halt = {};
    return go_to(State::Halting);
  }

  /// An error while the block may drive the slave follows the stop.
  Step fail_or_stop(ErrorCode error) {
    // StartSent counts as well as ActiveLatch, because a start may already be on the drive before
    // the program is confirmed.
    return fb_.ActiveLatch || fb_.StartSent ? stop_with(error) : fail(error);
  }

  // Between the claim and the coupling another command may have been given to the slave. If the
  // last command is no longer this one, the block gives way without writing to the drive.
  [[nodiscard]] Obstacle still_announced() const {
    if (slave_.state == McAxisState::ErrorStop) {
      return fail(ErrorCode::SynchronizedMovementNotPossible);
    }
    if (slave_.last != Command{kind.id, engine_.command()}) return aborted(slave_.last.fb);
    return {};
  }

  // A failed check has to stop the slave first, as it may be coupled. Other obstacles are passed
  // on as they are, and a slave in ErrorStop is left to the engine.
  [[nodiscard]] Obstacle watch_inputs() {
    const Obstacle obstacle =
        CheckFunctMulti(master_, slave_,
                        {.checks = {Check::AxisUnchanged, Check::StillSending},
                         .master_par_id_changed = inputs_.master_par_id_changed,
                         .master_input = inputs_.master,
                         .slave_input = inputs_.slave,
                         .send_index = fb_.Coupling.link.send_index});
    if (obstacle && obstacle->is_failure()) return fail_or_stop(obstacle->error);
    if (obstacle) return obstacle;
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    return {};
  }

  // The drive's side.

  Step build() {
    // Nothing has been started on the drive yet, so a withdrawn Execute needs no halt.
    if (!fb_.Execute) return idle();
    if (const auto obstacle = still_announced()) return *obstacle;
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    // Fills fb_.Instances, from which par() later works out the parameter numbers, so the claim
    // must come before the network is built and before read_status().
    if (const auto obstacle = claim_network(slave_, network, fb_.Instances)) return *obstacle;
    build_network(list, slave_, network, fb_.Instances, {});
    // With no entry there is no transfer to poll, and the wait is skipped.
    if (list.empty()) return go_to(State::Transfer);
    if (!list.send(kind.id, {.library = true})) return retry();
    return next_call(State::AwaitNetwork);
  }

  Step await_network() {
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      // A plain failure is enough here, since the automat has not been programmed yet. The waits
      // after the program and the toggle stop the slave instead.
      case Transfer::Failed: return fail(ErrorCode::ParListTransferFailed);
      case Transfer::Done: break;
    }
    return go_to(State::Transfer);
  }

  // The engine is given the addresses at which the two positions are kept. The lengths must match
  // the later reads: 4 bytes for the std::int32_t latch and 2 for the packed status word.
  Step read_status() {
    const CycReadEntry latch{par(Latch, LatchResult), 4, &fb_.LatchPosition};
    const CycReadEntry word{par(Bit, BitResultWord), 2, &fb_.StatusPosition};
    return engine_.read_status({latch, word}).value_or(go_to(State::CyclicWrite));
  }

  Step cyclic_write() {
    const CycInitRecord request{.fb = kind.id,
                                .cyclic_key = fb_.CyclicKey,
                                .list_key = fb_.ListKey,
                                .command = engine_.command()};
    // Variable 0 is the product cycle that send_product_cycle() writes as a std::int32_t, hence 4
    // bytes.
    const CycWriteEntry product{par(Var, VarInteger0), 4, &fb_.WriteSlot};
    return CyclicWriteInit(slave_, request, {product}).value_or(go_to(State::Prepare));
  }

  // The values.

  [[nodiscard]] const McModulo& master_units() const {
    // A master given by a parameter number does not count in the units of the master axis, so
    // every master distance has to be converted with this choice.
    return fb_.StoredMasterParID != ParId::None ? par_id_units : master_.modulo;
  }

  Step prepare() {
    // This state is also reached by an Update with the slave coupled. ActiveLatch tells the two
    // apart: a running cutter must halt, a first start can simply end.
    if (!fb_.Execute) return fb_.ActiveLatch ? stop_with(ErrorCode::None) : idle();
    const ErrorCode error = prepare_values();
    return error == ErrorCode::None ? go_to(State::Program) : fail_or_stop(error);
  }

  // Runs at the start and after each accepted Update and fills v_ for write_program(). The later
  // range checks may fail with part of v_ already renewed; prepare() then fails or stops, so no
  // program is written from such values.
  ErrorCode prepare_values() {
    const Instance& in = fb_;
    const McModulo& units = master_units();
    const auto master = [&](float value) {
      return to_drive_position(units, value, Rounding::PlusHalf);
    };
    const auto slave = [&](float value) {
      return to_drive_position(slave_.modulo, value, Rounding::PlusHalf);
    };
    const auto zone = master(in.SyncMasterDistance);
    const auto slave_factor = slave(in.SyncSlaveDistance);
    const auto product = master(in.ProductLength);
    const auto cut = slave(in.CutPosition);
    const auto start = master(in.MasterStartPosition);
    const auto interval = master(in.MasterInterval);
    const auto lead_in = master(in.LeadInMasterDistance);
    const auto speed = to_drive_rate(units, in.MaxMasterVelocity);
    // A product length of no drive unit would divide by 0 on the drive and here.
    if (!zone || !slave_factor || !product || *product <= 0 || !cut || !start || !interval ||
        !lead_in || !speed) {
      return ErrorCode::InvalidInput;
    }
    const bool running = runs_ours();
    const std::int32_t revolution = slave_.modulo.period;
    v_.Revolution = revolution;
    v_.ProductLength = *product;
    v_.SlaveFactor = *slave_factor;
    v_.CutPosition = *cut;
    // These values describe the start and the lead-in. An Update of a running automat keeps the
    // old ones, because the start they belong to has already happened.
    if (!running) {
      v_.StartBase = *start;
      // An interval below half a unit counts as not given. It then becomes one product length, or
      // 1 when the mode starts at the end of the basis state. A missing lead-in distance likewise
      // becomes half a product: 20001 gives 10000.
      const bool default_interval = in.MasterInterval < units.half_unit;
      v_.StartInterval = !default_interval                       ? *interval
                         : start_mode() != mode::at_end_of_basis ? *product
                                                                 : 1;
      v_.LeadInMaster = in.LeadInMasterDistance < units.half_unit ? *product / 2 : *lead_in;
    }
    double distance = *zone;
    if (*zone <= 0) {
      // The way of the knife's edge through the zone; the cutter radius is taken as it is.
      const float share = static_cast<float>(v_.SlaveFactor) /
                          static_cast<float>(revolution * std::int64_t{in.NumberOfKnives});
      distance = std::trunc(0.5 + 2.0 * static_cast<double>(in.CutterRadius) * std::numbers::pi *
                                      static_cast<double>(share));
    }
    // A faster knife covers its part in a shorter master distance: a zone of 1000 becomes 800 at
    // +25 percent and 2000 at -50 percent.
    const double factor = distance * (100.0 / (in.SpeedDeviation + 100.0));
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // Written as a negation so that NaN is refused too. A zone that rounds to 0 without a number
    // of knives divides by 0 above and is caught here as well. Converting a value outside the
    // range to an integer would be undefined.
    if (!(factor >= lowest && factor < highest)) return ErrorCode::InvalidInput;
    v_.MasterFactor = static_cast<std::int32_t>(factor);
    v_.CamIndex = in.CamTableID == 0 || in.CamTableID == 253 ? to_underlying(AutProfile::Linear)
                                                             : in.CamTableID;
    v_.MaxMasterSpeed = *speed;
    // The way of the first cut is renewed only while state 1 still lies ahead, that is before the
    // start or when parked. A pending knife shift or a restart keeps the old way.
    const bool may_lead_in = v_.SlaveShift == 0 && start_mode() != mode::restart &&
                             (!running || status().state == parked_state);
    if (may_lead_in) {
      // The way from the knife's position in its revolution to the next cut. With a revolution of
      // 3600 and the knife at 900, cut position 0 gives 2700; cut position 1200 gives 3900, which
      // is reduced to 300.
      std::int32_t way = revolution - slave_.modulo.actual.in_period + v_.CutPosition;
      if (way > revolution) way -= revolution;
      v_.LeadInSlave = way;
    }
    // Without the shift state the master shift is worked into the length of one cycle; with it,
    // state 6 carries the shift and the cycle stays as it is. The sum is formed in 64 bits so that
    // the check below sees an overflow.
    const std::int64_t cycle =
        std::int64_t{v_.ProductLength} + (has_shift_state() ? 0 : v_.MasterShift);
    if (cycle > std::numeric_limits<std::int32_t>::max()) return ErrorCode::InvalidInput;
    v_.CycleMaster = static_cast<std::int32_t>(cycle);
    // Set back by the lead-in, so that the lead-in ends at the given start position. For an axis
    // master next_start_position() has the last word on the value.
    if (!running && start_mode() == mode::at_start_position) {
      const std::int32_t position = wrapping_sub(v_.StartBase, v_.LeadInMaster);
      v_.StartPosition =
          fb_.StoredMasterParID != ParId::None ? position : next_start_position(master_, position);
    }
    return ErrorCode::None;
  }

  // The program and its changes.

  [[nodiscard]] float max_master_speed() const {
    // A speed of up to 0.5 counts as not given. The application's monitor speed then takes its
    // place, but only for an axis master, since it does not apply to a master given by a parameter
    // number. The result is never below 0.5.
    if (v_.MaxMasterSpeed > 0.5f) return v_.MaxMasterSpeed;
    const float speed = master_.app->monitor.speed;
    return fb_.StoredMasterParID == ParId::None && speed > 0.5f ? speed : 0.5f;
  }

  void write_state(AutomatWriter& program, unsigned state, std::uint16_t cam,
                   std::int32_t slave_factor, std::optional<std::int32_t> master_distance,
                   std::int32_t slave_distance, std::span<const CutterEvent> events) const {
    (void)program.compensation_mode(state, compensation_mode);
    program.state(state, AxisPar::AutomatCamIndex, cam);
    program.state(state, AxisPar::AutomatMasterFactor, v_.MasterFactor);
    program.state(state, AxisPar::AutomatSlaveFactor, slave_factor);
    // No distance means that the entry is left out of the list, and the drive keeps the one it
    // has.
    if (master_distance) {
      program.state(state, AxisPar::AutomatCompensationMasterDistance, *master_distance);
    }
    program.state(state, AxisPar::AutomatCompensationSlaveDistance, slave_distance);
    unsigned slot = 0;
    for (const CutterEvent& event : events) {
      program.event(state, slot, AxisPar::AutomatEventType, event.type);
      if (event.with_end) {
        program.event(state, slot, AxisPar::AutomatEventAttribute,
                      AutEventAttribute::WithEndOfState);
      }
      program.event(state, slot, AxisPar::AutomatNextState, event.next_state);
      ++slot;
    }
  }

  void write_states(AutomatWriter& program, bool running) const {
    const auto standstill = to_underlying(AutProfile::Standstill);
    // In a running automat the network writes the cycle into states 2 and 5. A list that wrote it
    // too would compete with the cyclic value, so it is given only for a start.
    const std::optional<std::int32_t> cycle =
        running ? std::nullopt : std::optional{v_.CycleMaster};
    // Completes the lead-in to whole products, so that a parked knife stays in step with the
    // material: product 1000 and lead-in 1300 give 700, together 2000. A lead-in of exactly 2000
    // gives 1000 and not 0. ProductLength is above 0 here, as prepare_values() refuses anything
    // else.
    const std::int32_t lead_in_rest =
        v_.ProductLength - static_cast<std::int32_t>(v_.LeadInMaster % v_.ProductLength);
    write_state(program, 1, v_.CamIndex, v_.SlaveFactor, v_.LeadInMaster, v_.LeadInSlave, cut_1);
    write_state(program, 2, v_.CamIndex, v_.SlaveFactor, cycle, v_.Revolution, cut_2);
    write_state(program, park_state, standstill, 0, lead_in_rest, v_.Revolution / 2, park);
    write_state(program, parked_state, standstill, 0, v_.ProductLength, 0, park);
    // One revolution plus the shift, so that a single pass through state 5 moves the knife and
    // state 2 goes on with whole revolutions.
    write_state(program, knife_shift_state, v_.CamIndex, v_.SlaveFactor, cycle,
                wrapping_add(v_.Revolution, v_.SlaveShift), cut_5);
    write_state(program, master_shift_state, v_.CamIndex, v_.SlaveFactor, v_.MasterShift, 0, cut_6);
  }

  void write_start(AutomatWriter& program) {
    // The signals are cleared ahead of the start, or one left from an earlier run could send the
    // new run straight into parking or a shift.
    program.command(AxisPar::AutomatResetSignal, all_signals);
    const bool restart = start_mode() == mode::restart;
    program.command(AxisPar::AutomatCommand, restart ? AutCommand::Restart : AutCommand::Start);
    // Remembered because the status shows the start only later; halting() depends on it to stop an
    // automat that does not yet report running.
    fb_.StartSent = true;
  }

  void write_program(AutomatWriter& program, bool running) {
    if (program.needs_reset(kind.id)) {
      program.reset({0, 1, 2, 3, 4, 5, 6}, AutFunctionMode::Coupling);
    }
    // The two sizes mark the place before and after the lock entry. If nothing follows it, the
    // list is cut back to the first mark and a running automat is not locked for nothing.
    const std::size_t locked_at = program.size();
    if (running) program.online_lock(AutLock::UntilTransition);
    const std::size_t opened = program.size();
    program.global(AxisPar::AutomatMaster, engine_.master_on_slave());
    if (start_mode() == mode::at_start_position) {
      program.global(AxisPar::AutomatStartPosition, v_.StartPosition);
    }
    program.global(AxisPar::AutomatStartInterval, v_.StartInterval);
    program.global(AxisPar::AutomatMaxMasterSpeed, max_master_speed());
    // A restart leaves the event type of state 0 as it is.
    if (start_mode() != mode::restart) {
      const bool at_start = start_mode() == mode::at_start_position;
      program.event(0, 0, AxisPar::AutomatEventType, at_start ? AutEventType::Start : EndOfState);
    }
    program.event(0, 0, AxisPar::AutomatNextState, std::uint8_t{1});
    write_states(program, running);
    if (running) {
      if (program.size() == opened) {
        program.entries().truncate(locked_at);
        // The writer remembers which state the list has selected; after entries are removed, that
        // memory may no longer hold.
        program.forget_selection();
      } else {
        program.online_lock(AutLock::Open);
      }
    }
    // Has to come before the signals below, because write_start() resets all of them and would
    // wipe out a shift that was just requested.
    if (!running && fb_.CutEnableValue) write_start(program);
    if (has_shift_state() && v_.MasterShift != 0) {
      program.command(AxisPar::AutomatSetSignal, signal_2);
    }
    if (v_.SlaveShift != 0) program.command(AxisPar::AutomatSetSignal, signal_3);
    // Lead-in 10000 and factor 4000 give 12000, from which note_cut() takes the 2000 off again.
    // LeadInVariable mirrors what the drive holds and saves the entry when nothing has changed, so
    // it must be put back if the list is not sent.
    const std::int32_t lead_in_variable = wrapping_add(v_.LeadInMaster, v_.MasterFactor / 2);
    if (lead_in_variable != v_.LeadInVariable) {
      program.entries().add(par(Var, VarInteger0 + 1), lead_in_variable);
      v_.LeadInVariable = lead_in_variable;
    }
  }

  /// The product cycle that the drive is to take: a new one only once its list is done, so that
  /// the drive's own writes into states 2 and 5 do not meet a list that selects them.
  void send_product_cycle() {
    // The network reacts to a change of this value, so sending the same number again causes no
    // write on the drive.
    v_.WriteValue = runs_ours() ? v_.CycleMaster : v_.ProductLength;
    set_cyclic_value(*slave_.channel, fb_.WriteSlot, v_.WriteValue);
  }

  Step program() {
    if (!fb_.Execute) return fb_.ActiveLatch ? stop_with(ErrorCode::None) : idle();
    if (const auto obstacle = still_announced()) return *obstacle;
    const bool running = runs_ours();
    const std::int32_t lead_in_variable = v_.LeadInVariable;
    const bool start_sent = fb_.StartSent;
    // Each call starts from the saved values, so filling the list a second time gives the same
    // entries as the first.
    const auto fill = [&](AutomatWriter& writer) {
      v_.LeadInVariable = lead_in_variable;
      fb_.StartSent = start_sent;
      write_program(writer, running);
    };
    // A movement list, as it may start the automat: a stop that comes first cancels it.
    CouplingProgram options{
        .max_master_speed = v_.MaxMasterSpeed, .online = running, .needless_size = 0};
    const Obstacle obstacle = engine_.send_program(options, fill);
    // Done means there is no transfer to wait for, so the work that follows a finished list is
    // done at once.
    if (obstacle && obstacle->kind == Step::Kind::Done) return program_done();
    if (obstacle) {
      v_.LeadInVariable = lead_in_variable;
      fb_.StartSent = start_sent;
      return *obstacle;
    }
    return next_call(State::AwaitProgram);
  }

  Step await_program() {
    switch (engine_.await_program()) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      case Transfer::Failed: return fail_or_stop(ErrorCode::ParListTransferFailed);
      case Transfer::Done: break;
    }
    return program_done();
  }

  Step program_done() {
    if (slave_.state == McAxisState::ErrorStop) return engine_.end_in_error_stop();
    fb_.ActiveLatch = true;
    // The new program is on the drive, so the next Update measures its knife shift from this cut
    // position.
    v_.CutInEffect = v_.CutPosition;
    if (fb_.UpdatePending) {
      fb_.UpdateDone = true;
      // The list already carried the shift and its signal. Left standing, it would set signal 3
      // again with the next program.
      v_.SlaveShift = 0;
    }
    send_product_cycle();
    return go_to(State::Running);
  }

  // The cutter at work.

  Step running() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    if (!fb_.Execute) return stop_with(ErrorCode::None);
    // Another command owns the slave now, so the block ends without a halt that would disturb that
    // movement.
    if (slave_.owner != Command{kind.id, engine_.command()}) return aborted(slave_.owner.fb);
    fb_.ActiveLatch = true;
    // The shifted cycle has been cut once, and the plain product length returns. No list is
    // needed: the cyclic value is enough for the network to correct states 2 and 5.
    if (fb_.ShiftCountdown == 0 && v_.MasterShift != 0 && !has_shift_state()) {
      v_.MasterShift = 0;
      v_.CycleMaster = v_.ProductLength;
      send_product_cycle();
    }
    // Comes before the Update test. If a toggle is due, LastUpdate has not been stored yet, so a
    // rising edge in the same call is still found on return.
    if (const auto step = follow_cut_enable()) return *step;
    if (fb_.Update && !fb_.LastUpdate && !fb_.UpdatePending) return take_update();
    fb_.LastUpdate = fb_.Update;
    // UpdateDone stays up until Update falls, and only after that can a new edge be taken.
    if (!fb_.Update) fb_.UpdatePending = fb_.UpdateDone = false;
    return stay();
  }

  [[nodiscard]] Obstacle follow_cut_enable() {
    if (fb_.CutEnable == fb_.CutEnableValue) return {};
    const CamStatusWord now = status();
    const bool running = runs_ours();
    // In the zone the change waits, so the knife is not switched in the middle of a cut.
    // CutEnableValue keeps its old value, and the next call tries again.
    if (running && !now.compensating && now.state != parked_state) return {};
    fb_.CutEnableValue = fb_.CutEnable;
    // Switched off while the automat does not run: nothing to stop, and nothing may start.
    if (!running && !fb_.CutEnable) return {};
    return go_to(State::Toggle);
  }

  Step take_update() {
    // Stored at once, since this path skips the line in running() that does it; otherwise the same
    // edge would be taken again.
    fb_.LastUpdate = true;
    if (const ErrorCode error = check_inputs(fb_, slave_); error != ErrorCode::None) {
      return stop_with(error);
    }
    const std::uint8_t state = status().state;
    if (state == 1 || state == 2 || state == knife_shift_state || state == master_shift_state) {
      const float cut = fb_.CutPosition * static_cast<float>(slave_.modulo.factor);
      // State 5 needs the difference and not the new position: from 500 to 800 the shift is 300.
      // In the states not listed above the new position comes in through the lead-in.
      v_.SlaveShift = wrapping_sub(saturate(std::trunc(cut)), v_.CutInEffect);
    }
    const auto shift = to_drive_position(master_units(), fb_.MasterShift);
    if (!shift) return stop_with(ErrorCode::InvalidInput);
    v_.MasterShift = *shift;
    // Without the shift state the longer or shorter cycle must end after one cut, which
    // follow_status() counts down. State 6 runs once for its signal and needs no count.
    if (!has_shift_state()) fb_.ShiftCountdown = 1;
    fb_.UpdatePending = true;
    return go_to(State::Prepare);
  }

  void write_toggle(AutomatWriter& list) {
    const CamStatusWord now = status();
    const bool running = runs_ours();
    // The knife will park half a revolution on, so the next first cut has the other half to go.
    // For an odd revolution of 3601 parking takes 1800, and 3601 - 1800 leaves 1801, so that the
    // two add up to a whole turn.
    if (!fb_.CutEnableValue && now.state != 0 && running) {
      const std::size_t before = list.size();
      list.online_lock(AutLock::UntilTransition);
      const std::int32_t half = v_.Revolution - v_.Revolution / 2;
      v_.LeadInSlave = half;
      // If the drive already has this way, no entry is added and the lock is taken out of the list
      // again.
      if (list.state(1, AxisPar::AutomatCompensationSlaveDistance, half)) {
        list.online_lock(AutLock::Open);
      } else {
        list.entries().truncate(before);
        list.forget_selection();
      }
    }
    if (running) {
      // If the automat is still in the state in which signal 4 was set, it has not acted on the
      // signal yet. Taking it back cancels the first toggle; setting it again would leave the
      // knife in the wrong state.
      if (now.state == fb_.ToggleState) {
        list.command(AxisPar::AutomatResetSignal, signal_4);
        fb_.ToggleState = no_toggle;
      } else {
        list.command(AxisPar::AutomatSetSignal, signal_4);
        fb_.ToggleState = now.state;
      }
      return;
    }
    // With no automat running there is no state for signal 4 to act on, so switching on means a
    // start.
    write_start(list);
  }

  Step toggle() {
    if (const auto obstacle = watch_inputs()) return *obstacle;
    ListTransaction list{slave_, fb_.ListKey};
    if (!list) return retry();
    AutomatWriter writer{slave_, list, {.running = runs_ours(), .on_can = false}};
    // write_toggle() changes both values while it fills the list. If the list is not sent they
    // must go back, or the next attempt would take signal 4 for already set and reset it.
    const std::uint8_t toggle_state = fb_.ToggleState;
    const bool start_sent = fb_.StartSent;
    write_toggle(writer);
    if (!list.send(kind.id, {.movement = true, .library = true})) {
      fb_.ToggleState = toggle_state;
      fb_.StartSent = start_sent;
      return retry();
    }
    return next_call(State::AwaitToggle);
  }

  Step await_toggle() {
    switch (poll_list(slave_, fb_.ListKey)) {
      case Transfer::Running: return stay();
      case Transfer::Cancelled: return aborted();
      // The automat may be running with an unknown toggle, so a failed transfer stops the slave.
      case Transfer::Failed: return stop_with(ErrorCode::ParListTransferFailed);
      case Transfer::Done: break;
    }
    return go_to(State::Running);
  }

  Step halting() {
    fb_.ActiveLatch = false;
    fb_.UpdateDone = fb_.InCompensation = fb_.InSync = false;
    fb_.CutCount = fb_.LastCutPosition = 0;
    // The status lags a start by a cycle or two: whatever was started since the last stop halts.
    if (fb_.StartSent || runs_ours()) {
      const Obstacle obstacle = engine_.halt();
      // A failed halt is reported only if no error is pending. Otherwise the first error matters
      // more, and the release below still takes place.
      if (obstacle && obstacle->is_failure() && fb_.PendingError == ErrorCode::None) {
        return *obstacle;
      }
      // The halt is still under way or has been taken over; the slave may not be released yet.
      if (obstacle && !obstacle->is_failure()) return *obstacle;
    }
    // Cleared before the lock, so that a retry for the lock alone does not begin another halt once
    // the automat has stopped.
    fb_.StartSent = false;
    const McObjLock lock{slave_};
    if (!lock) return retry();
    // A command that took the slave during the halt keeps its state and its ownership.
    if (slave_.owner == Command{kind.id, engine_.command()}) {
      // Only the coupled state goes back to standstill; another state, such as ErrorStop, is kept.
      if (slave_.state == McAxisState::CamCoupled) slave_.set_state(McAxisState::StandStill);
      release_axis(slave_);
    }
    return fb_.PendingError != ErrorCode::None ? fail(fb_.PendingError) : idle();
  }

  Instance& fb_;
  Values& v_;
  McObj& slave_;
  McObj& master_;
  // Must stay declared before engine_, which is built from it: members are initialised in the
  // order of their declaration.
  CouplingInputs inputs_;
  Coupling engine_;
};

Step start(Instance& fb, McObj& slave) {
  // Has to succeed before stored_master() is dereferenced in the next line.
  if (const auto obstacle = accept_master(fb)) return *obstacle;
  McObj& master = *stored_master(fb);
  if (!axesLinkable(master, slave)) return fail(ErrorCode::AxisInvalid);
  if (slave.channel->on_can()) return fail(ErrorCode::NotOnCanBus);
  // The revolution is a divisor and a limit in the later calculations, so a slave without a period
  // cannot be used.
  if (slave.modulo.period <= 0) return fail(ErrorCode::NoPeriodDefined);
  fb.StoredMasterParID = fb.MasterParID;
  fb.ModeValue = fb.Mode;
  // Clears the shifts, the last latch and the mirrored lead-in variable, so that nothing from an
  // earlier run enters the new program.
  fb.Values = {};
  fb.Coupling = {};
  fb.PendingError = {};
  fb.StatusPosition = fb.LatchPosition = 0;
  fb.ShiftCountdown = 0;
  fb.ToggleState = no_toggle;
  fb.CutCount = fb.LastCutPosition = 0;
  fb.UpdatePending = fb.UpdateDone = fb.PreviousInSync = fb.StartSent = false;
  // An Update that is already TRUE at the start is not an edge; the first program takes the
  // current inputs anyway.
  fb.LastUpdate = fb.Update;
  // Taken over here so that running() sees no change at first. write_program() starts the automat
  // at once if the value is TRUE.
  fb.CutEnableValue = fb.CutEnable;
  return go_to(State::Claim);
}

Step pass(Instance& fb, McObj& slave) {
  if (fb.State == 0) {
    const Step step = start(fb, slave);
    // The step to Claim is held back until the inputs and both axes have been checked, so a
    // refused start claims nothing on the slave.
    if (step.kind != Step::Kind::GoTo) return step;
    if (const ErrorCode error = check_inputs(fb, slave); error != ErrorCode::None) {
      return fail(error);
    }
    constexpr Checks ready{Check::Initialised, Check::ControllerOn, Check::Homed};
    if (const auto obstacle = CheckFunctMulti(
            *stored_master(fb), slave,
            {.checks = ready, .master_input = fb.Master.get(), .slave_input = fb.Slave.get()})) {
      return *obstacle;
    }
    return step;
  }
  return run_with_stored_master<CrossCutter>(fb, slave);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CrossCutterControl(MC_QX_CrossCutterControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  (void)run_block(*fb, kind, pass);
  // An error or an abort can end the block without passing through halting(), so the outputs are
  // cleared here for each of these ways.
  if (fb->Error || fb->CommandAborted) {
    fb->Active = fb->UpdateDone = fb->InCompensation = fb->InSync = false;
    fb->CutCount = fb->LastCutPosition = 0;
  }
}
