// MC_QX_OffsetVelocity: the offset generator runs at a target speed, which the block writes in the
// cyclic data, a drive ParID gives, or a network of drive function blocks chooses from two drive
// signals: +speed, -speed or none.
//
//   Idle ─> Build ─> AwaitList ─> Register ─> RegisterWrite ─> Running
//   Running ─┬─> Link ─> AwaitList ─> Running   (a first link or a new acceleration)
//            └─> Stop ─> AwaitList ─> Idle, AwaitIdle after the coupling, or Failed after an error

#include <cmath>

#include <kvx10/mc/gear.hpp>

#include "coupling/shift_generator.hpp"
#include "frame/automat/units.hpp"
#include "frame/dfb/network.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_OffsetVelocity_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Build = 1,
  Register = 6,
  RegisterWrite = 9,
  Running = 20,
  Link = 30,  ///< The first link to a coupling, or a new acceleration.
  Stop = 40,
  AwaitIdle = 50,  ///< After a coupling has ended, until the generator stands.
  AwaitList = 150,
  Failed = 255,
};

constexpr BlockKind<ListLock, CyclicLock, ShiftLock<"ShiftKey">> kind{
    .id = FbId::OffsetVelocity, .network = NetworkCheck::Before, .awaits_init = true};

constexpr std::uint16_t speed_mode = 4;
constexpr float least_change = 0x1p-23f;
/// The write slot of the speed until the drive has taken it.
constexpr std::uint8_t no_write_slot = 0xFF;

// The network, in the order of claiming: VAR, CMP ×2, BIT, ARITH, MUX. The CMPs give 1 for a
// signal that is not 0, the BIT packs them into the MUX's selector: 1 +speed, 2 -speed, 0 and 3
// none.
using enum DfbPar;
constexpr DfbType Var = DfbType::Var, Cmp = DfbType::Cmp, Bit = DfbType::Bit,
                  Arith = DfbType::Arith, Mux = DfbType::Mux;

constexpr DfbRun runs[] = {{Var, 1}, {Cmp, 2}, {Bit, 1}, {Arith, 1}, {Mux, 1}};
constexpr std::size_t var_only = 1;

constexpr DfbNetParam var0[] = {{VarShort0, net_number(-1)}};
constexpr DfbNetParam cmp[] = {{CmpMode, net_number(5)}};
constexpr DfbNetParam bit0[] = {{BitMask1, net_number(1)},
                                {BitMask1 + 1, net_number(1)},
                                {BitShift1, net_number(0)},
                                {BitShift1 + 1, net_number(1)},
                                {BitInput1, net_instance(Cmp, 0, CmpResult)},
                                {BitInput1 + 1, net_instance(Cmp, 1, CmpResult)},
                                {BitMode, net_number(4)}};
constexpr DfbNetParam arith0[] = {{ArithInput2, net_instance(Var, 0, VarShort0)},
                                  {ArithMode, net_number(3)}};
constexpr DfbNetParam mux0[] = {{MuxSelectorInput, net_instance(Bit, 0, BitResult1)},
                                {MuxMaxSelector, net_number(3)},
                                {MuxInput0, net_par_id(ParId::ConstantZero)},
                                {MuxInput0 + 2, net_instance(Arith, 0, ArithResultReal)},
                                {MuxInput0 + 3, net_par_id(ParId::ConstantZero)},
                                {MuxMode, net_number(1)}};
constexpr DfbNetInstance instances[] = {{Var, 0, VarReal0, var0},      {Cmp, 0, CmpMode, cmp},
                                        {Cmp, 1, CmpMode, cmp},        {Bit, 0, BitMode, bit0},
                                        {Arith, 0, ArithMode, arith0}, {Mux, 0, MuxMode, mux0}};
constexpr DfbFollowUp follow_ups[] = {
    {Cmp, 0, CmpInput, KVX10_NET_SHADOW(offset_velocity.positive)},
    {Cmp, 1, CmpInput, KVX10_NET_SHADOW(offset_velocity.negative)},
    {Arith, 0, ArithInput1, KVX10_NET_SHADOW(offset_velocity.speed_for_negation)},
    {Mux, 0, MuxInput0 + 1, KVX10_NET_SHADOW(offset_velocity.speed)}};
constexpr DfbNetwork network{FbId::OffsetVelocity, runs, instances, follow_ups};
constexpr DfbNetwork variable_only{FbId::OffsetVelocity, std::span{runs}.first(var_only),
                                   std::span{instances}.first(var_only)};

bool has_network(const Instance& fb) {
  return fb.PositiveParIDValue != ParId::None || fb.NegativeParIDValue != ParId::None;
}
bool has_variable(const Instance& fb) {
  return has_network(fb) || fb.VelocityParIDValue == ParId::None;
}
bool writes_velocity(const Instance& fb) { return fb.VelocityParIDValue == ParId::None; }
ParId variable_speed(const Instance& fb) { return Dfb{fb.Instances[0]}[VarReal0]; }

Step start(Instance& fb, McObj& axis) {
  fb.ValidLatch = fb.InVelocityLatch = fb.AwaitsFresh = false;
  fb.PendingErrorID = ErrorCode::None;
  fb.LastCoupledState = 0;
  fb.Link = 0;
  fb.WriteSlot = no_write_slot;
  const auto speed = to_drive_rate(axis.modulo, fb.Velocity);
  const auto acceleration = to_drive_rate(axis.modulo, fb.Acceleration);
  if (!speed || !acceleration) return fail(ErrorCode::InvalidInput);
  if (const auto obstacle =
          take_shift(fb, axis, kind.id, ErrorCode::OffsetShiftInProgress, shift_kind::absolute)) {
    return *obstacle;
  }
  fb.VelocityValue = *speed;
  fb.AccelerationValue = *acceleration;
  fb.VelocityParIDValue = fb.VelocityParID;
  fb.PositiveParIDValue = fb.PositiveParID;
  fb.NegativeParIDValue = fb.NegativeParID;
  return go_to(State::Build);
}

Obstacle watch_inputs(Instance& fb, const McObj& axis) {
  Checks checks = Check::AxisUnchanged | Check::InputsUnchanged;
  if (State{fb.State} == State::Build) checks.set(Check::Initialised);
  return watch_shift(fb, axis, checks, fb.VelocityParID != fb.VelocityParIDValue, State::Stop);
}

/// The speed that the generator follows.
ParId speed_source(const Instance& fb) {
  if (has_network(fb)) return network_par_id(network, fb.Instances, Mux, 0, MuxOutputFraction);
  return writes_velocity(fb) ? variable_speed(fb) : fb.VelocityParIDValue;
}

void add_link(Instance& fb, McObj& axis, ListWriter& list) {
  list.add_if_changed(AxisPar::AutomatAdditiveSlave, generator(fb)[MpgenOutput],
                      axis.automat.global.additive_slave);
}

Step build(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const DfbNetwork& used = has_network(fb) ? network : variable_only;
  if (has_variable(fb)) {
    if (const auto obstacle = claim_network(axis, used, fb.Instances)) return *obstacle;
  }
  if (const auto obstacle = claim_dfb(axis, {DfbType::Mpgen, FbId::Offset}, fb.MpgenIndex)) {
    return *obstacle;
  }
  const ParId speed = writes_velocity(fb) ? variable_speed(fb) : fb.VelocityParIDValue;
  if (has_network(fb)) {
    const auto source = [](ParId par_id) {
      return par_id != ParId::None ? par_id : ParId::ConstantZero;
    };
    build_network(list, axis, used, fb.Instances,
                  {source(fb.PositiveParIDValue), source(fb.NegativeParIDValue), speed, speed});
  } else if (has_variable(fb)) {
    build_network(list, axis, used, fb.Instances, {});
  }
  if (writes_velocity(fb)) list.add(variable_speed(fb), fb.VelocityValue);
  const Dfb mpgen = generator(fb);
  OffsetZoneShadows& shadows = axis.shadows.offset_zone;
  list.create_once(mpgen[MpgenMode]);
  list.add(mpgen[MpgenMode], std::uint16_t{0});
  list.add(mpgen[MpgenTargetSpeedInput], speed_source(fb));
  list.add(mpgen[MpgenMasterInput], ParId::None);
  list.add_shadowed(mpgen[MpgenMaxAcceleration], fb.AccelerationValue, shadows.max_acceleration);
  list.add_shadowed(mpgen[MpgenMaxSpeed], axis.positive_speed_limit, shadows.max_speed);
  const bool coupled = is_coupled(axis.state);
  if (coupled) {
    add_link(fb, axis, list);
    list.add(mpgen[MpgenMode], speed_mode);
  }
  if (!list.send(kind.id, {.library = true})) return retry();
  if (coupled) {
    fb.LastCoupledState = to_underlying(McAxisState{axis.state});
    fb.Link = 1;
  }
  fb.NextState = to_underlying(State::Register);
  return next_call(State::AwaitList);
}

/// After a registration: the generator may run already, so an error stops it first.
Step registered(Instance& fb, const Obstacle& obstacle, Step next) {
  if (!obstacle) return next;
  return obstacle->is_failure() ? stop_then_fail(fb, obstacle->error, State::Stop) : *obstacle;
}

Step register_reads(Instance& fb, McObj& axis) {
  const Step next =
      writes_velocity(fb) ? go_to(State::RegisterWrite) : go_to(State::Running).traced();
  return registered(fb, read_generator(fb, axis, kind.id), next);
}

Step register_write(Instance& fb, McObj& axis) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycWriteEntry speed{variable_speed(fb), sizeof(float), &fb.WriteSlot};
  return registered(fb, CyclicWriteInit(axis, request, {speed}), go_to(State::Running).traced());
}

/// The speed goes to the drive in every cycle; a change is seen once the drive has answered it.
void write_velocity(Instance& fb, McObj& axis, float input) {
  if (!writes_velocity(fb) || fb.WriteSlot == no_write_slot) return;
  McAxisData& channel = *axis.channel;
  const float speed = axis.modulo.to_drive(input);
  set_cyclic_value(channel, fb.WriteSlot, speed);
  if (!(std::fabs(speed - fb.VelocityValue) > least_change)) return;
  fb.InVelocityLatch = false;
  fb.AwaitsFresh = true;
  fb.FreshFrom = static_cast<std::uint8_t>(fresh_from_now(channel) + 1);
  fb.VelocityValue = speed;
}

Step run(Instance& fb, McObj& axis) {
  if (!fb.Enable) {
    fb.NextState = to_underlying(State::Idle);
    return go_to(State::Stop);
  }
  if (!is_coupled(axis.state)) {
    fb.ValidLatch = fb.InVelocityLatch = false;
    if (!coupling_has_ended(axis.state, fb.LastCoupledState)) return stay();
    fb.LastCoupledState = 0;
    fb.NextState = to_underlying(State::AwaitIdle);
    return go_to(State::Stop);
  }
  fb.LastCoupledState = to_underlying(McAxisState{axis.state});
  const GeneratorStatus status = status_of(fb, axis);
  if (status == GeneratorStatus::Idle && fb.Link == 0) {
    fb.NextState = to_underlying(State::Running);
    return go_to(State::Link);
  }
  fb.ValidLatch = true;
  fb.Link = 1;
  fb.AwaitsFresh = fb.AwaitsFresh && !is_fresh(*axis.channel, fb.FreshFrom);
  fb.InVelocityLatch = status == GeneratorStatus::AtSpeed && !fb.AwaitsFresh;
  const float acceleration = axis.modulo.to_drive(fb.Acceleration);
  if (std::fabs(acceleration - fb.AccelerationValue) > least_change) {
    fb.AccelerationValue = acceleration;
    fb.NextState = to_underlying(State::Running);
    return go_to(State::Link);
  }
  write_velocity(fb, axis, fb.Velocity);
  return stay();
}

Step link(Instance& fb, McObj& axis) {
  write_velocity(fb, axis, fb.Velocity);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Dfb mpgen = generator(fb);
  list.add_shadowed(mpgen[MpgenMaxAcceleration], fb.AccelerationValue,
                    axis.shadows.offset_zone.max_acceleration);
  add_link(fb, axis, list);
  const bool first_link = status_of(fb, axis) == GeneratorStatus::Idle && fb.Link == 0;
  if (first_link) list.add(mpgen[MpgenMode], speed_mode);
  if (!list.send(kind.id, {.library = true, .held_back = 1})) return retry();
  if (first_link) fb.Link = 1;
  return next_call(State::AwaitList);
}

Step stop(Instance& fb, McObj& axis) {
  write_velocity(fb, axis, 0.0f);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(generator(fb)[MpgenMode], std::uint16_t{0});
  if (!list.send(kind.id, {.library = true})) return retry();
  return next_call(State::AwaitList);
}

Step await_idle(Instance& fb, const McObj& axis) {
  if (status_of(fb, axis) != GeneratorStatus::Idle) return stay();
  fb.Link = 0;
  return go_to(State::Running);
}

Step await_list(Instance& fb, McObj& axis) {
  if (fb.Enable) write_velocity(fb, axis, fb.Velocity);
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done) shift_of(axis, kind.id).was_reset = false;
  return after_list(fb, result, State::Stop);
}

bool watches_inputs(State state) {
  switch (state) {
    case State::Build:
    case State::Register:
    case State::RegisterWrite:
    case State::Running:
    case State::Link:
    case State::Stop:
    case State::AwaitList: return true;
    default: return false;
  }
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  if (watches_inputs(state)) {
    if (const auto obstacle = watch_inputs(fb, axis)) return *obstacle;
  }
  switch (state) {
    case State::Idle: return start(fb, axis);
    case State::Build: return build(fb, axis);
    case State::Register: return register_reads(fb, axis);
    case State::RegisterWrite: return register_write(fb, axis);
    case State::Running: return run(fb, axis);
    case State::Link: return link(fb, axis);
    case State::Stop: return stop(fb, axis);
    case State::AwaitIdle: return await_idle(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    default: return idle();
  }
}

void show_offset(Instance& fb) {
  fb.ActualOffset = 0;
  if (fb.Error) {
    fb.InVelocity = fb.InVelocityLatch = fb.ValidLatch = false;
    return;
  }
  fb.InVelocity = fb.InVelocityLatch;
  const McObj* axis = fb.Valid ? the_library.find(fb.StoredSlave.get()) : nullptr;
  if (axis != nullptr) {
    fb.ActualOffset = static_cast<float>(output_of(fb, *axis)) * axis->modulo.reciprocal;
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_OffsetVelocity(MC_QX_OffsetVelocity_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  show_offset(*fb);
}
