// The event moves. The block builds a chain on the drive and then only watches:
//
//   event source ParID -> CMP instance -> event start -> basis movement, whose target or speed is
//   a ParID of the application or a VAR instance that the block fills
//
// Start reads the event-start status cyclically, SetUp sends the whole chain in one list, whose
// last entry arms the event start, and Supervise follows the status, the movement and the axis.

#include "single_axis/events/event_move.hpp"

#include <cmath>

#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/movement/speed_entries.hpp"

namespace kvx10::mc {
namespace {

using Record = EventMoveRecord;
using Variant = EventMoveVariant;

// Drives a state machine that copies the inputs into the record's Value members at the start and
// works from those copies afterwards. Shadows on the axis hold what the drive was last sent, so
// that most entries go into the list only when they change. Other blocks use the same axis object,
// hence the locks, and the command number by which Supervise sees whether the movement is still
// its own. The cyclic read has to be set up before the list arms the event start, because
// supervision judges by the status it delivers.
enum class State : std::uint8_t {
  Idle = 0,
  ReadStatus = 6,  ///< Also 7 and 8, the steps of the cyclic read.
  SetUp = 10,
  AwaitList = 20,
  Supervise = 30,
  Ended = 50,
};

BlockKind<ListLock, CyclicLock> kind_of(const Variant& variant) {
  return {.id = variant.id, .finished = State::Ended, .aborted = State::Ended};
}

/// The comparator and the variables are shared by all event moves of an axis.
constexpr FbId dfb_sharers[] = {FbId::EventMoveAdditive, FbId::EventMoveVelocity,
                                FbId::EventMoveAbsolute};

/// What the drive's event start reports while it waits for its event.
constexpr std::uint8_t status_armed = 1;

enum class CompareMode : std::uint16_t { Changing = 0, Window = 10, Above = 12 };

// This share exceeds the least tolerance of 0.5 only above about 1.05 million drive units: a speed
// of 10 million gets a tolerance of 4.76, a speed of 1000 gets 0.5.
constexpr double speed_tolerance_share = 4.76e-7;
constexpr float least_speed_tolerance = 0.5f;

bool is_mode(const Record& fb, EventMoveMode mode) { return fb.ModeValue == mode; }

/// The 32 bits of a position or a distance in drive units, or nothing.
std::optional<std::int32_t> to_drive_position(const McObj& axis, float value) {
  return axis.modulo.to_position(value);
}

/// The axis moves, or last moved, in the negative direction.
bool runs_negative(const Record& fb, const McObj& axis) {
  if (fb.DirectionValue == Direction::Negative) return true;
  // With Current, both the last speed and the monitored speed have to be below zero, so an axis
  // whose monitored speed is zero counts as positive.
  return fb.DirectionValue == Direction::Current && axis.last_speed < 0 &&
         axis.app->monitor.speed < 0;
}

// Idle
// ----------------------------------------------------------------------------------------

bool allows_event_move(McAxisState state) {
  using enum McAxisState;
  // One comparison on the high byte rejects Homing and every state that shares that byte. It
  // relies on Homing itself having a low byte of zero.
  const bool homing_group = (to_underlying(state) & 0xFF00) == to_underlying(Homing);
  return !homing_group && !is_one_of(state, Uninitialised, Disabled, ErrorStop, Stopping,
                                     VelocityControl, TorqueControl);
}

// A ParID takes precedence over Position, which is then not looked at. A position from the input
// is checked against the period: with a period of 3600, 3599 passes, while 3600 and -1 are refused
// unless the direction is BeyondPeriod. Without a period the direction is not checked and keeps
// its cleared value.
ErrorCode take_absolute_target(Record& fb, const McObj& axis) {
  if (fb.PositionParID != ParId::None) {
    fb.PositionParIDValue = fb.PositionParID;
    return ErrorCode::None;
  }
  const auto position = to_drive_position(axis, fb.Position);
  if (!position) return ErrorCode::InvalidInput;
  fb.PositionValue = *position;
  const std::int32_t period = axis.modulo.period;
  if (period == 0) return ErrorCode::None;
  using enum Direction;
  if (!is_one_of(fb.Direction, Positive, Negative, Current, ShortestWay, BeyondPeriod)) {
    return ErrorCode::InvalidInput;
  }
  fb.DirectionValue = fb.Direction;
  const bool outside = fb.PositionValue < 0 || fb.PositionValue >= period;
  return outside && fb.Direction != BeyondPeriod ? ErrorCode::TargetOutsidePeriod : ErrorCode::None;
}

// There is no check against the period, unlike for an absolute target, so a distance may span
// several periods.
ErrorCode take_distance(Record& fb, const McObj& axis) {
  if (fb.DistanceParID != ParId::None) {
    fb.DistanceParIDValue = fb.DistanceParID;
    return ErrorCode::None;
  }
  const auto distance = to_drive_position(axis, fb.Distance);
  if (!distance) return ErrorCode::InvalidInput;
  fb.DistanceValue = *distance;
  return ErrorCode::None;
}

ErrorCode take_speed(Record& fb) {
  // Relies on the numeric order of Direction: whatever lies above Current is refused.
  if (to_underlying(fb.Direction) > to_underlying(Direction::Current)) {
    return ErrorCode::InvalidInput;
  }
  fb.DirectionValue = fb.Direction;
  if (fb.VelocityParID != ParId::None) {
    // The speed is known only to the ParID, so zero stands here until has_speed fills in the value
    // read cyclically.
    fb.VelocityValue = 0;
    fb.VelocityParIDValue = fb.VelocityParID;
    return ErrorCode::None;
  }
  // NaN needs its own test, because the comparison with zero is false for it. A speed of zero is
  // accepted.
  return fb.VelocityValue < 0 || std::isnan(fb.VelocityValue) ? ErrorCode::InvalidInput
                                                              : ErrorCode::None;
}

ErrorCode take_target(Record& fb, const McObj& axis, const Variant& variant) {
  switch (variant.motion) {
    case EventMotion::Absolute: return take_absolute_target(fb, axis);
    case EventMotion::Additive: return take_distance(fb, axis);
    default: return take_speed(fb);
  }
}

bool mode_allowed(EventMoveMode mode, const Variant& variant) {
  using enum EventMoveMode;
  // EveryEvent is open to discrete moves only.
  return variant.is_discrete() ? is_one_of(mode, Once, EveryEvent, Immediately)
                               : is_one_of(mode, Once, Immediately);
}

// The take functions write only the members they use, so leftovers of an earlier command have to
// go first. If a run with PositionParID were followed by one with Position, the old ParID would
// still count as the source in uses_variables and add_absolute.
void forget_inputs(Record& fb) {
  fb.PositionValue = fb.DistanceValue = 0;
  fb.DirectionValue = {};
  fb.PositionParIDValue = fb.DistanceParIDValue = fb.VelocityParIDValue = ParId::None;
  fb.ModeValue = {};
  fb.StartPending = fb.StatusStale = false;
  fb.InVelocityLatch = false;
}

Step start(Record& fb, McObj& axis, const Variant& variant) {
  forget_inputs(fb);
  if (!allows_event_move(axis.state)) return fail(ErrorCode::MovementNotAllowed);
  const McModulo& modulo = axis.modulo;
  // Has to precede take_target, because take_speed checks the converted value and not the input.
  fb.VelocityValue = modulo.to_drive(fb.Velocity);
  fb.AccelerationValue = modulo.to_drive(fb.Acceleration);
  fb.DecelerationValue = modulo.to_drive(fb.Deceleration);
  if (const auto obstacle = fail_on(take_target(fb, axis, variant))) return *obstacle;
  if (to_underlying(fb.EventInput.EventCompareSelect) > to_underlying(EventCompare::Window)) {
    return fail(ErrorCode::InvalidInput);
  }
  fb.EventInputValue = fb.EventInput;
  if (!mode_allowed(fb.Mode, variant)) return fail(ErrorCode::InvalidInput);
  fb.ModeValue = fb.Mode;

  // The command is announced only once all inputs have passed, so a refused start leaves the
  // command number alone. The previous number is kept because await_set_up needs it to tell
  // whether the axis still belongs to the movement before this one.
  const McObjLock lock{axis};
  if (!lock) return retry();
  fb.PrevCommandNumber = fb.CommandNumber;
  fb.CommandNumber = announce_command(axis, variant.id);
  return go_to(State::ReadStatus);
}

// The cyclic read of the status
// ---------------------------------------------------------------------

Step read_status(Record& fb, McObj& axis, const Variant& variant) {
  const CycInitRecord request{.fb = variant.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .restarted = is_new_edge(fb),
                              .command = fb.CommandNumber,
                              .movement = true};
  const CycReadEntry status{axis.par_id(AxisPar::EventStartStatus), sizeof(std::uint8_t),
                            &fb.ReadPosition, &fb.ReadRecord};
  // The drive's speed is read only when a ParID supplies it; otherwise VelocityValue already holds
  // the speed that has_speed compares with. The direction decides which of the two speed
  // parameters is read.
  const bool reads_speed = fb.VelocityParIDValue != ParId::None;
  const AxisPar speed = runs_negative(fb, axis) ? AxisPar::NegativeSpeed : AxisPar::PositiveSpeed;
  const CycReadEntry speed_entry{axis.par_id(speed), sizeof(float), &fb.SpeedReadPosition,
                                 &fb.SpeedReadRecord};
  const Obstacle obstacle = reads_speed ? CyclicReadInit(axis, request, {status, speed_entry})
                                        : CyclicReadInit(axis, request, {status});
  // Whatever step CyclicReadInit asks for is passed on, and only when it asks for none does the
  // block go on to build the list.
  return obstacle.value_or(go_to(State::SetUp));
}

// The list that builds the chain
// --------------------------------------------------------------------

SpeedsAndRamps profile_of(const Record& fb, const McObj& axis, const Variant& variant) {
  SpeedsAndRamps values =
      apply_limit_set(axis, {fb.VelocityValue, fb.AccelerationValue, fb.DecelerationValue});
  // Velocity moves put the commanded speed back in both directions and take only the ramps from
  // apply_limit_set.
  if (!variant.is_discrete()) values.positive_speed = values.negative_speed = fb.VelocityValue;
  return values;
}

/// The comparator that watches the event source.
void add_comparator(Record& fb, ListWriter& list, McObj& axis) {
  const Dfb cmp{fb.CmpInstance};
  // The threshold is written only when create_once reports true, not with every list.
  if (list.create_once(cmp[DfbPar::CmpMode])) list.add(cmp[DfbPar::CmpThreshold], 0.0f);
  EventStartShadows& shadows = axis.shadows.event_start;
  const auto mode = fb.EventInputValue.EventCompareSelect == EventCompare::Above
                        ? CompareMode::Above
                        : CompareMode::Window;
  // The comparator must not fire on the way from the old mode to the new one.
  if (shadows.compare_mode != to_underlying(mode)) {
    // Written without touching the shadow, which still holds the old mode, so the final mode below
    // counts as changed and is sent. With 10 in the shadow and 12 wanted, the list carries 0, then
    // the input if it changed, then 12. If the mode stays the same, neither mode entry is sent.
    list.add(cmp[DfbPar::CmpMode], CompareMode::Changing);
  }
  list.add_if_changed(cmp[DfbPar::CmpInput], fb.EventInputValue.EventSourceParID,
                      shadows.compare_input);
  list.add_if_changed(cmp[DfbPar::CmpMode], to_underlying(mode), shadows.compare_mode);
}

void add_command(ListWriter& list, McObj& axis, ParId command) {
  list.add_if_changed(AxisPar::EventStartCommand, command, axis.shadows.event_start.command);
}

/// Mode `Once` of an additive move goes to an absolute target, from the target of a running
/// positioning or else from where the axis is.
std::int32_t additive_target(Record& fb, const McObj& axis) {
  using enum McAxisState;
  const McModulo& modulo = axis.modulo;
  // In these states the reference is the actual position; in the others the move adds to the last
  // commanded target.
  const bool from_actual =
      is_one_of(axis.state, StandStill, Halting, ContinuousMotion, ContinuousEventMove);
  const PeriodPosition reference = from_actual ? modulo.actual : modulo.commanded;
  const std::int32_t reached = wrapping_add(reference.in_period, fb.DistanceValue);
  if (modulo.period != 0) {
    // Splits the target into whole periods and a rest. With a period of 3600, a base of 7200, 3000
    // in the period and a distance of 1000, reached is 4000, the rest 400 and the new base 10800.
    // Their sum of 11200 is the old position plus 1000. Both parts stay in the record for
    // note_commanded.
    fb.TargetInPeriod = wrapping_rem(reached, modulo.period);
    fb.TargetBase = wrapping_sub(wrapping_add(reference.base, reached), fb.TargetInPeriod);
  } else {
    fb.TargetInPeriod = reached;
    fb.TargetBase = reference.base;
  }
  return wrapping_add(fb.TargetBase, fb.TargetInPeriod);
}

void add_target_value(const Record& fb, ListWriter& list, McObj& axis, std::int32_t value) {
  const ParId variable = Dfb{fb.VarInstance}[DfbPar::VarInteger0];
  EventStartShadows& shadows = axis.shadows.event_start;
  // The event start is pointed at the variable and the variable is given its value in the same
  // list, so both are in place before the last entry arms the start.
  list.add_if_changed(AxisPar::EventStartPositionSource, variable, shadows.position_source);
  list.add_if_changed(variable, value, shadows.target);
}

void add_additive(Record& fb, ListWriter& list, McObj& axis) {
  const bool once = is_mode(fb, EventMoveMode::Once);
  if (fb.DistanceParIDValue != ParId::None) {
    list.add_if_changed(AxisPar::EventStartPositionSource, fb.DistanceParIDValue,
                        axis.shadows.event_start.position_source);
  } else {
    // Once sends a finished target, worked out now from the axis's position. The other modes send
    // the bare distance, which the relative start command adds.
    add_target_value(fb, list, axis, once ? additive_target(fb, axis) : fb.DistanceValue);
  }
  add_command(list, axis, once ? ParId::StartAbsoluteMove : ParId::StartRelativeMove);
}

void add_velocity(Record& fb, ListWriter& list, McObj& axis) {
  EventStartShadows& shadows = axis.shadows.event_start;
  if (fb.VelocityParIDValue != ParId::None) {
    list.add_if_changed(AxisPar::EventStartSpeedSource, fb.VelocityParIDValue,
                        shadows.speed_source);
  } else {
    const ParId variable = Dfb{fb.VarInstance}[DfbPar::VarReal0];
    list.add_if_changed(AxisPar::EventStartSpeedSource, variable, shadows.speed_source);
    list.add_if_changed(variable, fb.VelocityValue, shadows.speed);
  }
  // The direction lies in the command alone, as take_speed admits no negative speed from the
  // input.
  add_command(list, axis,
              runs_negative(fb, axis) ? ParId::StartNegativeMove : ParId::StartPositiveMove);
}

void add_absolute(Record& fb, ListWriter& list, McObj& axis) {
  if (fb.PositionParIDValue != ParId::None) {
    list.add_if_changed(AxisPar::EventStartPositionSource, fb.PositionParIDValue,
                        axis.shadows.event_start.position_source);
    add_command(list, axis, ParId::StartAbsoluteMove);
    return;
  }
  add_target_value(fb, list, axis, fb.PositionValue);
  if (axis.modulo.period == 0) {
    fb.TargetBase = 0;
    add_command(list, axis, ParId::StartAbsoluteMove);
    return;
  }
  // The target is given within the period, so the base comes from where the axis is now. It is
  // stored for note_commanded, which needs both parts of the commanded position.
  fb.TargetBase = axis.modulo.actual.base;
  list.add_if_changed(AxisPar::PeriodDirection, to_underlying(fb.DirectionValue),
                      axis.shadows.period_direction);
  add_command(list, axis, ParId::StartPeriodicMove);
}

/// The target or the speed comes from the VAR instance.
bool uses_variables(const Record& fb, const Variant& variant) {
  // Only the ParID that belongs to the variant's own motion counts. The answer decides whether a
  // VAR instance is claimed and created, so it has to agree with the source that the add functions
  // choose.
  const ParId source = variant.motion == EventMotion::Absolute   ? fb.PositionParIDValue
                       : variant.motion == EventMotion::Additive ? fb.DistanceParIDValue
                                                                 : fb.VelocityParIDValue;
  return source == ParId::None;
}

// Stores the instance numbers that the list entries are built from, so it has to run before the
// first entry is added. The VAR instance is claimed only when the block supplies the value itself,
// which leaves it free when a ParID does.
Obstacle claim_instances(Record& fb, McObj& axis, const Variant& variant) {
  const DfbClaim cmp{.type = DfbType::Cmp, .user = variant.id, .shared_with = dfb_sharers};
  if (const auto obstacle = claim_dfb(axis, cmp, fb.CmpInstance)) return obstacle;
  if (!uses_variables(fb, variant)) return std::nullopt;
  const DfbClaim var{.type = DfbType::Var, .user = variant.id, .shared_with = dfb_sharers};
  return claim_dfb(axis, var, fb.VarInstance);
}

// Only a discrete move in mode Once has a single end. Repeated and immediate moves keep the block
// in supervision after a target is reached, and so take the continuous state and the continuous
// error code.
bool arms_discrete_state(const Record& fb, const Variant& variant) {
  return variant.is_discrete() && is_mode(fb, EventMoveMode::Once);
}

McAxisState moving_state(const Record& fb, const Variant& variant) {
  return arms_discrete_state(fb, variant) ? McAxisState::DiscreteEventMove
                                          : McAxisState::ContinuousEventMove;
}

Step set_up(Record& fb, McObj& axis, const Variant& variant) {
  // A new edge before the list has gone out starts again from the inputs, so that the list is not
  // built from outdated copies.
  if (is_new_edge(fb)) return restart();
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DiscreteMovementNotPossible);
  if (is_one_of(axis.state, McAxisState::Stopping, McAxisState::Disabled, McAxisState::Homing)) {
    return aborted();
  }
  // An axis already in motion counts as started, since both the end of a move and the reaching of
  // a speed are accepted only with MoveStarted set.
  if (axis.is_moving()) fb.MoveStarted = true;
  const SpeedsAndRamps profile = profile_of(fb, axis, variant);

  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (const auto obstacle = claim_instances(fb, axis, variant)) return *obstacle;
  add_comparator(fb, list, axis);
  if (uses_variables(fb, variant)) (void)list.create_once(Dfb{fb.VarInstance}[DfbPar::VarInteger0]);
  add_speeds(list, axis, profile);
  add_ramps(list, axis, profile);
  list.add_if_changed(AxisPar::EventStartEventSource, Dfb{fb.CmpInstance}[DfbPar::CmpResult],
                      axis.shadows.event_start.event_source);
  switch (variant.motion) {
    case EventMotion::Absolute: add_absolute(fb, list, axis); break;
    case EventMotion::Additive: add_additive(fb, list, axis); break;
    default: add_velocity(fb, list, axis); break;
  }
  // This entry arms the event start, and so comes last.
  list.add(AxisPar::EventStartMode, to_underlying(fb.ModeValue));
  if (!list.send(variant.id, {.movement = true, .library = true})) return retry();
  // Only announced here; the axis takes this state in list_done, once the drive has accepted the
  // list.
  axis.pending_state = moving_state(fb, variant);
  return next_call(State::AwaitList);
}

// The answer to the list
// ------------------------------------------------------------------------

void note_commanded(Record& fb, McObj& axis, const Variant& variant) {
  McModulo& modulo = axis.modulo;
  PlcopenParameters& parameters = axis.parameters;
  // Only mode Once has a target that is known at this point, so the other modes leave the
  // commanded position as it was.
  const bool once = is_mode(fb, EventMoveMode::Once);
  if (variant.motion == EventMotion::Additive && once) {
    modulo.commanded = {fb.TargetBase, fb.TargetInPeriod};
    parameters.commanded_position = modulo.to_units(fb.TargetInPeriod);
  }
  if (variant.motion == EventMotion::Absolute && once) {
    modulo.commanded = {fb.TargetBase, fb.PositionValue};
    const std::int32_t period = modulo.period;
    // A target beyond the period is shown by its place within it: 4000 with a period of 3600
    // becomes 400 before the conversion to units.
    parameters.commanded_position = modulo.to_units(
        period != 0 ? wrapping_abs(wrapping_rem(fb.PositionValue, period)) : fb.PositionValue);
  }
  if (variant.is_discrete()) {
    // With a speed from a ParID, a velocity move skips both branches, because VelocityValue is
    // still zero then and would be shown as the commanded speed.
    parameters.commanded_velocity = modulo.to_units(fb.VelocityValue);
  } else if (fb.VelocityParIDValue == ParId::None) {
    const bool negative = fb.DirectionValue == Direction::Negative ||
                          (fb.DirectionValue == Direction::Current && !(axis.last_speed > 0));
    const float speed = modulo.to_units(fb.VelocityValue);
    parameters.commanded_velocity = negative ? -speed : speed;
  }
}

Step list_done(Record& fb, McObj& axis, const Variant& variant) {
  note_commanded(fb, axis, variant);
  const McAxisState state = moving_state(fb, variant);
  // A refusal is not handled here, because supervise compares the owner itself and aborts if it is
  // a different command.
  if (take_ownership(axis, {variant.id, fb.CommandNumber}, state) &&
      state == McAxisState::DiscreteEventMove) {
    axis.update_error = false;
  }
  // The cyclic data may still date from before the arming. These flags and the frame counter make
  // follow_status hold back its judgement until newer data must have arrived.
  fb.StartPending = fb.StatusStale = true;
  fb.FrameSnapshot = axis.channel->cyclic.exchange.sent_counter;
  return go_to(State::Supervise);
}

Step await_set_up(Record& fb, McObj& axis, const Variant& variant) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return list_done(fb, axis, variant);
    case Transfer::Cancelled: return aborted();
    default:
      // If the axis still belongs to the command before this one, the failed list has not replaced
      // that movement, and the axis is marked accordingly.
      if (variant.is_discrete() && axis.owner.number == fb.PrevCommandNumber) {
        axis.update_error = true;
      }
      return fail(ErrorCode::InvalidInput);
  }
}

// Supervision
// -------------------------------------------------------------------------------

/// The event start's status, which tells whether it waits for its event.
void follow_status(Record& fb, const McObj& axis) {
  const McAxisData& channel = *axis.channel;
  const CyclicData& cyclic = channel.cyclic;
  // With a snapshot of 100 and three records in use, the status counts as stale until the sent
  // counter reaches 103, which gives the read records time to be renewed.
  if (fb.StatusStale &&
      has_reached(cyclic.exchange.sent_counter, fb.FrameSnapshot + cyclic.reads.records_in_use)) {
    fb.StatusStale = false;
  }
  const bool armed = cyclic_value<std::uint8_t>(channel, fb.ReadPosition) == status_armed;
  const bool rearms = !is_mode(fb, EventMoveMode::EveryEvent);
  // While the start is pending the block shows itself armed whatever the read says, as an old
  // status would look like an event that has already fired. As soon as the data is fresh, the
  // latch takes the real status in the same call. In mode EveryEvent an armed status does not set
  // the latch again; reached_target does that.
  if (fb.StartPending || (armed && rearms)) {
    fb.EventArmedLatch = true;
    if (!fb.StatusStale) {
      fb.StartPending = false;
      fb.EventArmedLatch = armed;
    }
  } else if (!armed) {
    fb.EventArmedLatch = false;
  }
  // No longer armed and nothing reached yet means that the event has come. The movement then
  // counts as started even if it was too short for a call to catch the axis moving.
  if (!fb.StartPending && !fb.EventArmedLatch && fb.LastExecute && !fb.DoneLatch &&
      !fb.InVelocityLatch) {
    fb.MoveStarted = true;
  }
}

/// Whether the actual speed is the one commanded, in its direction.
bool has_speed(Record& fb, const McObj& axis) {
  // Fetched anew in each call, so the comparison follows a speed that changes during the movement.
  if (fb.VelocityParIDValue != ParId::None) {
    fb.VelocityValue = cyclic_value<float>(*axis.channel, fb.SpeedReadPosition);
  }
  const float speed = fb.VelocityValue;
  const float tolerance =
      std::max(least_speed_tolerance, static_cast<float>(double{speed} * speed_tolerance_share));
  const float actual = axis.app->monitor.speed;
  // Rounds to the nearest whole unit, halves away from zero: 999.6 becomes 1000 and -999.6 becomes
  // -1000.
  const float actual_units = std::trunc(actual >= 0 ? actual + 0.5f : actual - 0.5f);
  const bool positive = fb.DirectionValue == Direction::Positive ||
                        (fb.DirectionValue == Direction::Current && axis.last_speed > 0);
  // The speed has no sign, so the window is mirrored for the negative direction. A speed of 1000
  // with a tolerance of 0.5 gives 999.5 to 1000.5, or -1000.5 to -999.5.
  const float low = positive ? speed - tolerance : -(speed + tolerance);
  const float high = positive ? speed + tolerance : -(speed - tolerance);
  return actual_units >= low && actual_units <= high;
}

/// A discrete movement has come to its end. Nothing if the block is not done with it.
std::optional<Step> reached_target(Record& fb, McObj& axis) {
  // An axis that has not yet started also stands still in position, so without this guard the
  // block would report its end before the movement.
  if (!fb.MoveStarted) return std::nullopt;
  switch (fb.ModeValue) {
    case EventMoveMode::Once:
      if (fb.EventArmedLatch) return std::nullopt;
      release_axis(axis);
      // The state is changed only if it is still this movement's own, so one set elsewhere in the
      // meantime survives.
      if (axis.state == McAxisState::DiscreteEventMove) axis.set_state(McAxisState::StandStill);
      axis.parameters.commanded_velocity = 0;
      fb.MoveStarted = false;
      return done();
    // The next event is awaited, so the latch is set again before the shared part below.
    case EventMoveMode::EveryEvent: fb.EventArmedLatch = true; [[fallthrough]];
    default:
      // Done is shown but the block stays in supervision and keeps the axis, unlike in mode Once,
      // which releases it and ends.
      fb.DoneLatch = true;
      fb.MoveStarted = false;
      return stay();
  }
}

ErrorCode stop_error(const Record& fb, const Variant& variant) {
  return arms_discrete_state(fb, variant) ? ErrorCode::DiscreteMovementNotPossible
                                          : ErrorCode::ContinuousMovementNotPossible;
}

void follow_discrete(Record& fb, bool in_position) {
  if (is_mode(fb, EventMoveMode::Once) || in_position) {
    if (fb.DoneLatch) fb.MoveStarted = false;
    return;
  }
  // Leaving the target after Done means that the next event has fired, so the block is no longer
  // armed. Done then falls until the next target is reached.
  if (is_mode(fb, EventMoveMode::EveryEvent) && fb.DoneLatch) fb.EventArmedLatch = false;
  fb.DoneLatch = false;
}

Step supervise(Record& fb, McObj& axis, const Variant& variant) {
  // Execute rising after a low call restarts the block with new inputs. If it stays low, only the
  // result outputs are cleared and supervision goes on.
  if (!fb.LastExecute) {
    if (fb.Execute) return restart();
    fb.DoneLatch = fb.InVelocityLatch = false;
  }
  const bool moving = axis.is_moving();
  // Catches a start by the movement state as well as by the cyclic status, whichever shows it
  // first.
  if (variant.is_discrete() && axis.app->movement.state == MovementState::ByDrive &&
      !fb.MoveStarted) {
    fb.MoveStarted = true;
    if (is_mode(fb, EventMoveMode::EveryEvent)) fb.EventArmedLatch = false;
  }
  follow_status(fb, axis);

  const McObjLock lock{axis};
  // Nothing is lost by waiting here, since the conditions below are evaluated afresh in the next
  // call.
  if (!lock) return stay();
  const bool at_speed = !variant.is_discrete() && has_speed(fb, axis);
  // Another command has the axis, so the block leaves without releasing it or changing its state,
  // which would disturb the new owner.
  if (axis.owner != Command{variant.id, fb.CommandNumber}) {
    if (fb.DoneLatch || fb.InVelocityLatch) fb.MoveStarted = false;
    return aborted();
  }
  // Mode Once also has to wait for its event, as the axis may already run at the wanted speed
  // before it. Clearing MoveStarted keeps this branch from being taken again until the speed has
  // been lost, which sets it once more further down.
  if (at_speed && fb.MoveStarted &&
      (is_mode(fb, EventMoveMode::Immediately) ||
       (is_mode(fb, EventMoveMode::Once) && !fb.EventArmedLatch))) {
    fb.InVelocityLatch = true;
    fb.MoveStarted = false;
    return stay();
  }
  const bool in_position = axis.app->basis.in_position != 0;
  if (variant.is_discrete() && !moving && in_position) {
    if (const auto step = reached_target(fb, axis)) return *step;
  }
  const bool drive_errors = axis.app->message.error_count != 0 && !moving;
  // While the block shows itself armed, a drive error does not end it here. Otherwise the error
  // state is set before the axis is released, and the error code follows the kind of movement.
  if (!fb.EventArmedLatch && (drive_errors || axis.state == McAxisState::ErrorStop)) {
    axis.set_state(McAxisState::ErrorStop);
    release_axis(axis);
    fb.MoveStarted = false;
    return fail(stop_error(fb, variant));
  }
  if (variant.is_discrete()) {
    follow_discrete(fb, in_position);
  } else if (!at_speed) {
    // Losing the speed withdraws InVelocity and sets MoveStarted, so that the branch above can
    // report it again once the speed returns.
    fb.InVelocityLatch = false;
    fb.MoveStarted = true;
  } else if (fb.InVelocityLatch) {
    fb.MoveStarted = false;
  }
  return stay();
}

// The block
// ---------------------------------------------------------------------------------

Obstacle check_before(const Record& fb, const McObj& axis) {
  // The full conditions apply at the first step of the cyclic read. Steps 7 and 8 and all later
  // states only require the same axis, while set_up and supervise look at the axis state
  // themselves. Idle is exempt because start does its own checks.
  switch (State{fb.State}) {
    case State::Idle:
    case State::Ended: return std::nullopt;
    case State::ReadStatus:
      return check(fb, axis,
                   Check::AxisUnchanged | Check::Initialised | Check::ControllerOn | Check::Homed);
    default: return check(fb, axis, Checks{Check::AxisUnchanged});
  }
}

Step run_state(Record& fb, McObj& axis, const Variant& variant) {
  if (const auto obstacle = check_before(fb, axis)) return *obstacle;
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis, variant);
    case State::SetUp: return set_up(fb, axis, variant);
    case State::AwaitList: return await_set_up(fb, axis, variant);
    case State::Supervise: return supervise(fb, axis, variant);
    // Steps 7 and 8 have no enumerator of their own and arrive here together with 6.
    default: return read_status(fb, axis, variant);
  }
}

/// A movement that could not be renewed leaves the axis to the drive, which the frame then notes.
void note_update_error(const Record& fb, McObj& axis, State from, Step step) {
  if (!step.is_failure() || !is_one_of(from, State::Idle, State::SetUp)) return;
  // In Idle the record can still hold the number of its earlier command. If that one owns the
  // axis, the movement that should have been renewed is still running.
  if (fb.CommandNumber == axis.owner.number) axis.update_error = true;
}

/// An error or an abort shows nothing else: the drive's event start is no longer the block's.
void show_event_outputs(EventMoveRecord& fb) {
  if (fb.Error || fb.CommandAborted) fb.InVelocityLatch = fb.EventArmedLatch = false;
  fb.InVelocity = fb.InVelocityLatch;
  fb.EventArmed = fb.EventArmedLatch;
}

}  // namespace

void EventMove(EventMoveRecord& fb, const EventMoveVariant& variant) {
  run_block(fb, kind_of(variant), [&](Record& each, McObj& axis) {
    // Taken before the step runs, because the failure has to be judged by the state it arose in.
    const State from{each.State};
    const Step step = run_state(each, axis, variant);
    note_update_error(each, axis, from, step);
    return step;
  });
  // Comes after run_block, so that Error and CommandAborted already show the outcome of this call.
  show_event_outputs(fb);
}

}  // namespace kvx10::mc
