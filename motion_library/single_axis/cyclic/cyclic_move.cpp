// The cyclic moves. Unless the application fills a drive parameter itself, the block reserves a
// data point in the controller's broadcast block and one of the drive's five receive channels for
// it, and writes the set value there in every call:
//
//   Idle, Reserve (AwaitDataPoint), SetUp, AwaitSetUp, ReadChannelError ⇄ AwaitChannelError,
//   Start, AwaitStart, Running, then on `Enable` false Halt, AwaitHalt, Stopping
//
// A speed, and a set value with an additive parameter, pass through an ARITH instance.

#include "single_axis/cyclic/cyclic_move.hpp"

#include <algorithm>
#include <cmath>

#include "frame/automat/units.hpp"
#include "frame/block/pending_error.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/movement/speed_entries.hpp"
#include "frame/movement/torque_drive.hpp"
#include "frame/network/choice.hpp"

namespace kvx10::mc {
namespace {

using Record = CyclicMoveRecord;
using Variant = CyclicMoveVariant;

// The numbers are the contents of fb.State and do not give the running order: AwaitDataPoint is 13
// but comes between Reserve and SetUp. A new state also needs a case in run_state(), whose default
// is idle(), and a decision whether transfer_time_stamp() should cover it.
enum class State : std::uint8_t {
  Idle = 0,
  Reserve = 1,
  SetUp = 2,
  AwaitSetUp = 3,
  ReadChannelError = 4,
  AwaitChannelError = 5,
  Start = 6,
  AwaitStart = 7,
  Halt = 8,
  AwaitHalt = 9,
  Stopping = 10,
  Running = 11,
  Aborted = 12,
  AwaitDataPoint = 13,
};

BlockKind<ListLock, ReceiveLock> kind_of(const Variant& variant) {
  return {
      .id = variant.id, .aborted = State::Aborted, .passes = 2, .network = NetworkCheck::Before};
}

/// The cyclic moves share a receive channel on an axis.
constexpr bool is_cyclic_move(FbId fb) {
  using enum FbId;
  return is_one_of(fb, MoveCyclicPosition, MoveCyclicVelocity, MoveCyclicPositionExt,
                   MoveCyclicVelocityExt);
}
constexpr FbId arith_sharers[] = {FbId::MoveCyclicVelocity, FbId::MoveCyclicVelocityExt,
                                  FbId::MoveCyclicPositionExt};

constexpr std::uint8_t highest_interpolation_mode = 4;
// Counts the repeats, not the first read: await_channel_error() gives up when RetryCount has
// already reached this number.
constexpr std::uint8_t error_status_reads = 10;
// Four bytes of whole number followed by four bytes of float. The time stamp goes directly behind
// them, so a change here moves it as well.
constexpr std::size_t set_value_size = 8;

enum class ArithMode : std::uint16_t { Add = 1 };
enum class StartValue : std::uint16_t { Standard = 2, Alternative = 3 };

// Any mode value other than 1 counts as not synchronized, and the other block kinds ignore the
// value altogether. The answer decides the axis state, the override set in claim() and its return
// in after_call(), so the three must keep using this one test.
bool synchronized(const Record& fb, const Variant& variant) {
  return variant.id == FbId::MoveCyclicPositionExt && fb.SynchronizedModeValue == 1;
}

McAxisState running_state(const Record& fb, const Variant& variant) {
  return synchronized(fb, variant) ? McAxisState::CyclicSynchronized
                                   : McAxisState::ContinuousMotion;
}

// The owner is the command that controls the axis; axis.last is the one announced most recently.
// Up to the start a block must be the last command, but run() asks for ownership only. A running
// block thus keeps following when another command has been announced but has not yet taken over.
bool owns_axis(const Record& fb, const McObj& axis, const Variant& variant) {
  return axis.owner == Command{variant.id, fb.CommandNumber};
}

bool is_last_command(const Record& fb, const McObj& axis, const Variant& variant) {
  return axis.last == Command{variant.id, fb.CommandNumber};
}

// CyclicParIDValue is the copy made in start(), so this answer cannot change in the middle of a
// command. When it is false, no receive channel is chosen and fb.ReceiveChannel must not be relied
// on.
bool sends_set_value(const Record& fb) { return fb.CyclicParIDValue == ParId::None; }

// A speed goes through the adder even without an additive parameter; a position does so only with
// one. start_following() makes the same distinction with its `direct` and has to agree with this.
bool uses_arith(const Record& fb, const Variant& variant) {
  return !variant.position || fb.AdditiveParIDValue != ParId::None;
}

ReceiveEntry& entry_of(const Record& fb, McObj& axis) {
  return axis.channel->receive_entries[fb.ReceiveChannel];
}

const ReceiveParIds& channel_pars(const Record& fb) { return receive_par_ids[fb.ReceiveChannel]; }

// Set values
// -----------------------------------------------------------------------------------

/// False, and nothing taken, for a fraction that is no number or infinite in drive units.
[[nodiscard]] bool take_position(Record& fb, const McObj& axis) {
  // Splits the position into whole drive units and a rest. With a factor of 1000, a
  // CyclicPositionWhole of 2 and a converted fraction of 500.25, PositionValue becomes 2 * 1000 +
  // 500 = 2500 and PositionFraction 0.25. Truncation goes towards zero, so the rest of a negative
  // fraction is negative too. The sum wraps on overflow, while the conversion from float
  // saturates.
  const McModulo& modulo = axis.modulo;
  const float fraction = modulo.to_drive(fb.CyclicPositionFraction);
  if (!std::isfinite(fraction)) return false;
  const float whole_of_fraction = std::trunc(fraction);
  fb.PositionValue =
      wrapping_add(saturate<std::int32_t>(whole_of_fraction),
                   wrapping_mul(fb.CyclicPositionWhole, static_cast<std::int32_t>(modulo.factor)));
  fb.PositionFraction = fraction - whole_of_fraction;
  return true;
}

/// The set position as the drive is to see it: on an axis with a period, unwrapped towards the
/// actual position, so that the drive never runs back at the end of the period.
std::int32_t sent_position(const Record& fb, McObj& axis) {
  const McModulo& modulo = axis.modulo;
  const std::int32_t period = modulo.period;
  const std::int32_t position = fb.PositionValue;
  // Without a period, or once the unwrapping has been switched off, the position goes out as it
  // is.
  if (period == 0 || axis.cyclic_period_off) return position;
  // One unit beyond either end is tolerated: with a period of 36000, positions from -1 to 36000
  // pass.
  if (position < -1 || position >= wrapping_add(period, 1)) {
    axis.cyclic_period_off = true;  // For good: such a position is no position in the period.
    return position;
  }
  // The set position is placed in the actual turn and then moved by one period if the way there
  // would be half a period or more. With a period of 36000, a base of 72000 and an actual position
  // of 35900, a set position of 100 gives a step of -35800. That is below -18000, so 72100 becomes
  // 108100, which is 200 ahead of the actual 107900 instead of 35800 behind it.
  const std::int32_t step = wrapping_sub(position, modulo.actual.in_period);
  std::int32_t sent = wrapping_add(position, modulo.actual.base);
  // A step of exactly half an even period goes backwards, because this comparison includes the
  // limit and the next one does not.
  if (step >= period / 2) sent = wrapping_sub(sent, period);
  if (step < -(period / 2)) sent = wrapping_add(sent, period);
  return sent;
}

void transfer_set_value(const Record& fb, McObj& axis, const Variant& variant) {
  if (!sends_set_value(fb)) return;
  std::uint8_t* data = entry_of(fb, axis).data;
  if (data == nullptr) return;
  // Both kinds of move fill the same eight bytes. A position uses the integer and the float as
  // whole and rest; a speed leaves the integer at 0 and travels in the float alone.
  const std::int32_t whole = variant.position ? sent_position(fb, axis) : 0;
  const float fraction = variant.position ? fb.PositionFraction : fb.VelocityValue;
  store_le(std::span{data, set_value_size}, 0, whole);
  store_le(std::span{data, set_value_size}, sizeof whole, fraction);
}

/// What the drive is to receive behind the set value, in the states in which it follows.
void transfer_time_stamp(const Record& fb, McObj& axis) {
  using enum State;
  // The test sees the state after the passes of this call, since after_call() is what calls this
  // function. Reserve, AwaitDataPoint and SetUp are left out, as are the halting states.
  if (!sends_set_value(fb) || !is_one_of(State{fb.State}, AwaitSetUp, ReadChannelError,
                                         AwaitChannelError, Start, AwaitStart, Running)) {
    return;
  }
  const std::uint32_t* stamp = axis.broadcast_point.time_stamp.get();
  std::uint8_t* data = entry_of(fb, axis).data;
  if (stamp != nullptr && data != nullptr) {
    // Bytes 8 to 11 of the data point, directly behind the set value.
    store_le(std::span{data + set_value_size, sizeof *stamp}, 0, *stamp);
  }
}

// Idle
// ----------------------------------------------------------------------------------------

/// The speed with its sign; `Current` takes that of the last movement. False, and nothing taken,
/// for a speed that is no number or infinite in drive units.
[[nodiscard]] bool take_speed(Record& fb, const McObj& axis) {
  const auto speed = to_drive_rate(axis.modulo, fb.CyclicVelocity);
  if (!speed) return false;
  // `Current` no longer occurs here, because start() has replaced it by a fixed direction. A
  // converted rate of 50 gives -50 for Negative and 50 otherwise.
  fb.VelocityValue = fb.DirectionValue == Direction::Negative ? -*speed : *speed;
  return true;
}

/// A set value that the block sends must be a number; one that the application writes into a
/// drive parameter itself is none of the block's business.
[[nodiscard]] bool take_set_value(Record& fb, const McObj& axis, const Variant& variant) {
  // The conversion runs even when the block sends nothing, but its failure is then ignored and the
  // previous value stays in the record.
  const bool taken = variant.position ? take_position(fb, axis) : take_speed(fb, axis);
  return taken || !sends_set_value(fb);
}

Step start(Record& fb, const McObj& axis, const Variant& variant) {
  fb.RetryCount = 0;
  fb.PendingErrorID = ErrorCode::None;
  // From here on the command works with these copies, so a change of the inputs while it runs
  // cannot switch the source, the direction or the synchronized mode under it.
  fb.CyclicParIDValue = fb.CyclicParID;
  fb.AdditiveParIDValue = fb.AdditiveParID;
  fb.DirectionValue = fb.Direction;
  fb.StartModeValue = fb.StartMode;
  fb.SynchronizedModeValue = fb.SynchronizedMode;
  if (axis.channel->on_can()) return fail(ErrorCode::NotOnCanBus);
  if (to_underlying(fb.Direction) > to_underlying(Direction::Current)) {
    return fail(ErrorCode::InvalidInput);
  }
  const McModulo& modulo = axis.modulo;
  if (variant.position) {
    // VelocityValue has two meanings. For a position move it is the speed limit that profile_of()
    // reads, and it stays as taken here. For a speed move it is the signed set value, which
    // take_speed() overwrites again and again.
    fb.VelocityValue = modulo.to_drive(fb.Velocity);
  } else if (fb.DirectionValue == Direction::Current) {
    // A last speed of exactly 0 counts as positive. This must come before take_set_value(), which
    // applies the sign.
    fb.DirectionValue = axis.last_speed < 0 ? Direction::Negative : Direction::Positive;
  }
  if (!take_set_value(fb, axis, variant)) return fail(ErrorCode::InvalidInput);
  fb.AccelerationValue = modulo.to_drive(fb.Acceleration);
  fb.DecelerationValue = modulo.to_drive(fb.Deceleration);
  fb.SetValueParIDValue = ParId::None;
  return go_to(State::Reserve);
}

// The receive channel
// ----------------------------------------------------------------------------------

bool allows_cyclic_move(McAxisState state) {
  using enum McAxisState;
  return is_one_of(state, StandStill, DiscreteMotion, Halting, DiscreteEventMove, ContinuousMotion,
                   ContinuousEventMove, TorqueControl, CyclicSynchronized);
}

/// Announces the block's command, which a stop or another movement may still overtake.
void claim(Record& fb, McObj& axis, const Variant& variant) {
  const McObjLock lock{axis};
  if (synchronized(fb, variant)) SetOverride(axis, 1, 1);
  // The number returned here identifies this command in axis.owner and axis.last, and every later
  // ownership test compares against it.
  fb.CommandNumber = announce_command(axis, variant.id, running_state(fb, variant));
}

/// A channel that this axis's cyclic moves hold already, or else the first free one.
std::optional<std::uint16_t> choose_channel(const McObj& axis) {
  const ReceiveEntries& entries = axis.channel->receive_entries;
  return best_of(
      entries,
      [&](const ReceiveEntry& e) {
        return e.receiving && e.master == &axis && is_cyclic_move(e.user);
      },
      [](const ReceiveEntry& e) { return !e.receiving; });
}

// Without a set value to send, only the command is announced. Otherwise the block picks a channel
// under the receive lock. A channel that is already receiving for this axis keeps its data point,
// so the block goes straight on; for a free one it asks the controller for a data point and waits
// in AwaitDataPoint.
Step reserve(Record& fb, McObj& axis, const Variant& variant) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | ready_to_move)) {
    return *obstacle;
  }
  if (!allows_cyclic_move(axis.state)) return fail(ErrorCode::MovementNotAllowed);
  if (!sends_set_value(fb)) {
    claim(fb, axis, variant);
    return go_to(State::SetUp);
  }
  if (fb.InterpolationMode > highest_interpolation_mode) return fail(ErrorCode::InvalidInput);
  fb.InterpolationModeValue = fb.InterpolationMode;
  // Taken again because calls may have passed since start(), and set_up() transfers this value
  // before run() reads the inputs for the first time.
  if (!take_set_value(fb, axis, variant)) return fail(ErrorCode::InvalidInput);
  // Locked before the choice, so that the table does not change between finding a free entry and
  // filling it with the data point. The lock is given back here for a channel in use, and in
  // await_data_point() for a new one.
  if (!lockPositionReceive(axis, fb.ReceiveKey)) return retry();
  const auto channel = choose_channel(axis);
  if (!channel) return fail(ErrorCode::NoReceiveChannelLeft);
  fb.ReceiveChannel = *channel;
  if (entry_of(fb, axis).receiving) {
    unlockPositionReceive(axis, fb.ReceiveKey);
    claim(fb, axis, variant);
    return go_to(State::SetUp);
  }
  if (!take_list(axis, fb.ListKey)) return retry();
  BroadcastPointRequest& request = axis.broadcast_point;
  // Cleared before sending, or await_data_point() could take the answer to an earlier request for
  // its own.
  request.done = request.error = false;
  const bool sent = send_action(axis, actions::broadcast_point_64, &request, variant.id);
  claim(fb, axis, variant);
  if (sent) return next_call(State::AwaitDataPoint);
  unlockMcObjParArray(axis, fb.ListKey);
  return retry();
}

Step await_data_point(Record& fb, McObj& axis) {
  const BroadcastPointRequest& request = axis.broadcast_point;
  if (request.error) return fail(ErrorCode::DriveError);
  if (!request.done) return stay();
  // The entry is filled before the two locks are released. It does not count as receiving yet;
  // await_set_up() marks it once the drive has accepted the set-up list.
  ReceiveEntry& entry = entry_of(fb, axis);
  entry.station = request.node;
  entry.data = request.data.get();
  entry.bit_offset = request.bit_offset;
  entry.data_type = to_underlying(request.data_kind);
  unlockPositionReceive(axis, fb.ReceiveKey);
  unlockMcObjParArray(axis, fb.ListKey);
  return go_to(State::SetUp);
}

// The set-up list
// ----------------------------------------------------------------------------------

/// The limits that stand in for what the application leaves unset.
SpeedsAndRamps profile_of(const Record& fb, const McObj& axis, const Variant& variant) {
  const Profile profile{fb.VelocityValue, fb.AccelerationValue, fb.DecelerationValue};
  if (axis.parameters.limit_set != LimitSet::None) {
    SpeedsAndRamps values = apply_limit_set(axis, profile);
    // The speed limits of a limit set are not applied to a speed move, which keeps its own set
    // value.
    if (!variant.position) values.positive_speed = values.negative_speed = profile.velocity;
    return values;
  }
  // Without a choice each axis takes its own set.
  const SpeedsAndRamps& own = own_limits(axis);
  SpeedsAndRamps values{profile.velocity,     profile.velocity,     profile.acceleration,
                        profile.deceleration, profile.acceleration, profile.deceleration};
  // Half a drive unit or less counts as an unset speed, and so does a negative one. A speed move
  // is excluded because there a small or negative value is a genuine set value.
  if (variant.position && profile.velocity <= 0.5f) {
    values.positive_speed = own.positive_speed;
    values.negative_speed = own.negative_speed;
  }
  if (is_unset_ramp(profile.acceleration)) {
    values.positive_acceleration = own.positive_acceleration;
    values.negative_acceleration = own.negative_acceleration;
  }
  if (is_unset_ramp(profile.deceleration)) {
    values.positive_deceleration = own.positive_deceleration;
    values.negative_deceleration = own.negative_deceleration;
  }
  return values;
}

Obstacle add_arith(Record& fb, ListWriter& list, McObj& axis, const Variant& variant) {
  const DfbClaim claim{.type = DfbType::Arith, .user = variant.id, .shared_with = arith_sharers};
  // The instance number ends up in fb.ArithInstance, where start_following() needs it to wire the
  // inputs and the result.
  if (const auto obstacle = claim_dfb(axis, claim, fb.ArithInstance)) return obstacle;
  const Dfb arith{fb.ArithInstance};
  (void)list.create_once(arith[DfbPar::ArithMode]);
  list.add(arith[DfbPar::ArithMode], ArithMode::Add);
  // Without an additive parameter the second input is a constant zero, so the sum is simply the
  // first input.
  const ParId additive =
      fb.AdditiveParIDValue != ParId::None ? fb.AdditiveParIDValue : ParId::ConstantZero;
  list.add(arith[DfbPar::ArithInput2], additive);
  return std::nullopt;
}

void add_receive_channel(const Record& fb, ListWriter& list, const McObj& axis,
                         const Variant& variant) {
  const BroadcastPointRequest& request = axis.broadcast_point;
  const ReceiveEntry& entry = axis.channel->receive_entries[fb.ReceiveChannel];
  // The cycle time is sent only if the data point carries a time stamp. The same pointer decides
  // in transfer_time_stamp() whether one is written.
  if (request.time_stamp.get() != nullptr) list.add(ParId::DataPointCycleTime, request.cycle_us);
  list.add(ParId::DataPointType, entry.data_type);
  list.add(ParId::DataPointBitOffset, entry.bit_offset);
  // The extended blocks bring their own mode, which reserve() has checked against the highest one;
  // the others use the setting of the axis for their kind of move.
  const std::uint8_t interpolation = variant.extended ? fb.InterpolationModeValue
                                     : variant.position
                                         ? axis.parameters.cyclic_position_interpolation
                                         : axis.parameters.cyclic_velocity_interpolation;
  list.add(channel_pars(fb).interpolation, interpolation);
  // In place of a sender's ParID, that of the bit offset says: take the data point just described.
  list.add(channel_pars(fb).sender, std::uint16_t{entry.station}, ParId::DataPointBitOffset);
}

void add_speeds_of(ListWriter& list, McObj& axis, const SpeedsAndRamps& values,
                   const Variant& variant) {
  if (variant.position) {
    add_speeds(list, axis, values);
  } else {
    // A speed move has no separate limit input, so the drive gets the axis's own limits, and only
    // those that differ from the shadows of what was last set.
    const SpeedsAndRamps& own = own_limits(axis);
    list.add_if_changed(AxisPar::PositiveSpeed, own.positive_speed,
                        axis.basis_shadows.positive_speed);
    list.add_if_changed(AxisPar::NegativeSpeed, own.negative_speed,
                        axis.basis_shadows.negative_speed);
  }
  add_ramps(list, axis, values);
  leave_torque_mode(list, axis, values.positive_deceleration);
}

Step set_up(Record& fb, McObj& axis, const Variant& variant) {
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::ContinuousMovementNotPossible);
  // Another command announced since claim() makes this block give way before it changes anything
  // in the drive.
  if (!is_last_command(fb, axis, variant)) return aborted();
  const SpeedsAndRamps values = profile_of(fb, axis, variant);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (uses_arith(fb, variant)) {
    if (const auto obstacle = add_arith(fb, list, axis, variant)) return *obstacle;
  }
  if (sends_set_value(fb)) add_receive_channel(fb, list, axis, variant);
  add_speeds_of(list, axis, values, variant);
  // Possible only when the block sends no set value itself and no limit has to be changed. Waiting
  // for an answer would be pointless then.
  if (list.empty()) return go_to(State::Start);
  if (!list.send(variant.id, {.library = true})) return retry();
  // The data point holds a valid set value before the start, and not whatever was in its bytes
  // before.
  transfer_set_value(fb, axis, variant);
  return next_call(State::AwaitSetUp);
}

/// Waits for the set-up or the start list. When the drive has taken it, `then` runs under the
/// `McObjLock`, unless the axis has meanwhile gone to its error stop.
template <class Then>
Step await_answer(Record& fb, McObj& axis, Then then) {
  if (const auto obstacle = check(fb, axis, Checks{Check::AxisUnchanged})) return *obstacle;
  // Held until `then` has returned, so that the axis state tested below is still the state on
  // which `then` acts.
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Failed: return fail(ErrorCode::ParListTransferFailed);
    case Transfer::Cancelled: return aborted();
    case Transfer::Done: break;
  }
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
  return then();
}

Step await_set_up(Record& fb, McObj& axis, const Variant& variant) {
  return await_answer(fb, axis, [&] {
    // No start is sent into a stop. run() takes over instead and ends as aborted if the command
    // does not own the axis.
    if (axis.state == McAxisState::Stopping) return go_to(State::Running);
    // Gives await_channel_error() its full number of repeats.
    fb.RetryCount = 0;
    if (!sends_set_value(fb)) return go_to(State::Start);
    ReceiveEntry& entry = entry_of(fb, axis);
    // These three fields are what choose_channel() looks for: from now on the entry is no longer
    // free, and later cyclic moves of this axis find it and share it.
    entry.master = &axis;
    entry.user = variant.id;
    entry.receiving = true;
    return go_to(State::ReadChannelError);
  });
}

// The receive channel's error status, then the start
// ----------------------------------------------------------

Obstacle check_running(const Record& fb, const McObj& axis, const Variant& variant) {
  // Tests the error stop before the command, so that a block on a faulted axis reports the error
  // even if it has been overtaken as well.
  if (const auto obstacle = check(fb, axis, Checks{Check::AxisUnchanged})) return obstacle;
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::ContinuousMovementNotPossible);
  if (!is_last_command(fb, axis, variant)) return aborted();
  return std::nullopt;
}

Step read_channel_error(Record& fb, McObj& axis, const Variant& variant) {
  if (const auto obstacle = check_running(fb, axis, variant)) return *obstacle;
  return request_read(axis, fb.ListKey, channel_pars(fb).error, variant.id)
             ? next_call(State::AwaitChannelError)
             : retry();
}

Step await_channel_error(Record& fb, McObj& axis) {
  switch (poll_service(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: return fail(ErrorCode::DriveError);
  }
  // Zero means that the channel reports no error. Counting from 0, ten reads with an error each
  // lead to another read, and an eleventh fails the block.
  if (service_value<std::uint8_t>(axis) == 0) return go_to(State::Start);
  if (fb.RetryCount >= error_status_reads) return fail(ErrorCode::CyclicDataConfigFailed);
  ++fb.RetryCount;
  return go_to(State::ReadChannelError);
}

Step start_following(Record& fb, McObj& axis, const Variant& variant) {
  if (const auto obstacle = check_running(fb, axis, variant)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Dfb arith{fb.ArithInstance};
  // The source is either the output of the receive channel or the parameter that the application
  // fills. It is kept in the record, from where after_call() hands it to the application.
  const ParId source = sends_set_value(fb) ? channel_pars(fb).position : fb.CyclicParIDValue;
  fb.SetValueParIDValue = source;
  // Three wirings are possible. A plain position goes from the source directly to the axis. A
  // position with an additive parameter goes through the first ARITH input, and the axis follows
  // the integer result. A speed takes the same way but is read from the real-valued result.
  const bool direct = variant.position && fb.AdditiveParIDValue == ParId::None;
  if (direct) {
    list.add(AxisPar::CyclicPositionSource, source);
  } else {
    list.add(arith[DfbPar::ArithInput1], source);
  }
  if (variant.position && !direct) {
    list.add(AxisPar::CyclicPositionSource, arith[DfbPar::ArithResult]);
  }
  if (!variant.position) list.add(AxisPar::CyclicSpeedSource, arith[DfbPar::ArithResultReal]);
  const StartValue start = fb.StartModeValue == CyclicStartMode::Alternative
                               ? StartValue::Alternative
                               : StartValue::Standard;
  // Added last, behind the parameters that select the source to be followed.
  list.add(variant.position ? AxisPar::StartCyclicPositionMove : AxisPar::StartCyclicSpeedMove,
           start);
  if (!list.send(variant.id, {.movement = true, .library = true})) return retry();
  transfer_set_value(fb, axis, variant);
  return next_call(State::AwaitStart);
}

Step await_start(Record& fb, McObj& axis, const Variant& variant) {
  return await_answer(fb, axis, [&] {
    // If the ownership is refused, the block still goes to Running, where run() notices it and
    // ends as aborted. Active therefore becomes true only for a command that really has the axis.
    if (take_ownership(axis, {variant.id, fb.CommandNumber}, running_state(fb, variant))) {
      fb.ActiveLatch = true;
    }
    return go_to(State::Running);
  });
}

// Running
// ----------------------------------------------------------------------------------------

void stop_following(Record& fb) {
  fb.SetValueParIDValue = ParId::None;
  fb.ActiveLatch = false;
}

Step run(Record& fb, McObj& axis, const Variant& variant) {
  // The direction stays the one that the start took, also for `Current`.
  if (fb.Enable && !take_set_value(fb, axis, variant)) {
    // The invalid value is not transferred. The error is stored and reported by halted() only
    // after the axis has been halted; failing at once would leave it following the old value.
    stop_following(fb);
    return undo_then_fail(fb, ErrorCode::InvalidInput, State::Halt);
  }
  {
    const McObjLock lock{axis};
    if (!lock) return retry();
    // This comes before the error stop test, so a block that has lost the axis never releases it
    // from its new owner.
    if (!owns_axis(fb, axis, variant)) {
      fb.ActiveLatch = false;
      fb.SetValueParIDValue = ParId::None;
      return aborted();
    }
    if (axis.state == McAxisState::ErrorStop) {
      release_axis(axis);
      return fail(ErrorCode::ContinuousMovementNotPossible);
    }
  }
  // Outside the lock, and also in the call in which `Enable` falls; the value is then the last one
  // taken, since take_set_value() is skipped without `Enable`.
  transfer_set_value(fb, axis, variant);
  if (fb.Enable) return stay();
  stop_following(fb);
  return go_to(State::Halt);
}

// Halting when `Enable` falls
// ---------------------------------------------------------------------

float halt_deceleration(const Record& fb, const McObj& axis) {
  const float own = own_limits(axis).positive_deceleration;
  const float requested = fb.DecelerationValue;
  if (is_unset_ramp(requested)) return own;
  // A real axis is limited to its own deceleration, a virtual one is not. With 100 as its own and
  // 250 requested, the real axis halts with 100 and the virtual one with 250.
  return !axis.is_virtual() && requested > own ? own : requested;
}

/// The end of a halt: idle, or the failure that has made the block halt.
Step halted(const Record& fb) { return pending_error(fb).value_or(idle()); }

Step halt(Record& fb, McObj& axis, const Variant& variant) {
  // Nothing is left to halt if the axis is in its error stop or belongs to another kind of block.
  // A stored failure is still reported.
  if (axis.state == McAxisState::ErrorStop || axis.owner.fb != variant.id) return halted(fb);
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(AxisPar::HaltWithDeceleration, halt_deceleration(fb, axis));
  if (!list.send(variant.id, {.movement = true})) return retry();
  axis.pending_state = McAxisState::StandStill;
  axis.last.fb = variant.id;
  return next_call(State::AwaitHalt);
}

Step await_halt(Record& fb, McObj& axis, const Variant& variant) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    // A failed transfer does not end the block. stopping() then watches the axis, so the block
    // stays busy while it still moves under this command.
    case Transfer::Failed: return go_to(State::Stopping);
    case Transfer::Cancelled: return halted(fb);
    case Transfer::Done: break;
  }
  // A stop or an error stop outranks the halt; taking the ownership below would overwrite that of
  // the stop.
  if (is_one_of(axis.state, McAxisState::Stopping, McAxisState::ErrorStop)) return halted(fb);
  axis.owner = {variant.id, fb.CommandNumber};
  return go_to(State::Stopping);
}

Step stopping(const Record& fb, McObj& axis, const Variant& variant) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const bool moving = axis.is_moving();
  if (axis.state != McAxisState::ErrorStop && !moving &&
      is_one_of(axis.state, McAxisState::ContinuousMotion, McAxisState::CyclicSynchronized)) {
    // Only the states that a cyclic move sets are turned into StandStill. If another function has
    // changed the state meanwhile, it is left alone.
    axis.set_state(McAxisState::StandStill);
  }
  // Waits only while the motion is this command's own; if another command has taken the axis, its
  // movement does not keep this block busy.
  if (moving && axis.owner == Command{variant.id, fb.CommandNumber}) return stay();
  return halted(fb);
}

// The block
// ---------------------------------------------------------------------------------

Step run_state(Record& fb, McObj& axis, const Variant& variant) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis, variant);
    case State::Reserve: return reserve(fb, axis, variant);
    case State::AwaitDataPoint: return await_data_point(fb, axis);
    case State::SetUp: return set_up(fb, axis, variant);
    case State::AwaitSetUp: return await_set_up(fb, axis, variant);
    case State::ReadChannelError: return read_channel_error(fb, axis, variant);
    case State::AwaitChannelError: return await_channel_error(fb, axis);
    case State::Start: return start_following(fb, axis, variant);
    case State::AwaitStart: return await_start(fb, axis, variant);
    case State::Running: return run(fb, axis, variant);
    case State::Halt: return halt(fb, axis, variant);
    case State::AwaitHalt: return await_halt(fb, axis, variant);
    case State::Stopping: return stopping(fb, axis, variant);
    default: return idle();
  }
}

/// What a block that has ended leaves behind it: the override that it held.
void after_call(Record& fb, const Variant& variant) {
  // Done before the axis is looked up, so the output is refreshed even if no axis is stored.
  fb.SetValueParID = fb.SetValueParIDValue;
  McObj* axis = stored_axis(fb);
  if (axis == nullptr) return;
  transfer_time_stamp(fb, *axis);
  const bool ended =
      is_in(fb, CommonState::Idle) || is_in(fb, CommonState::Failed) || is_in(fb, State::Aborted);
  // Restores the factors that claim() replaced by 1, however the command ended. Clearing the mode
  // makes synchronized() false, so later calls in the same state do not set the override again.
  if (ended && synchronized(fb, variant)) {
    SetOverride(*axis, axis->velocity_factor, axis->acceleration_factor);
    fb.SynchronizedModeValue = 0;
  }
  if (ended) fb.ActiveLatch = false;
  fb.Active = fb.ActiveLatch && !fb.Error;
}

}  // namespace

void CyclicMove(CyclicMoveRecord& fb, const CyclicMoveVariant& variant) {
  run_block(fb, kind_of(variant),
            [&](Record& each, McObj& axis) { return run_state(each, axis, variant); });
  // Must follow run_block(): the time stamp, the override and Active all depend on the state that
  // this call has reached.
  after_call(fb, variant);
}

}  // namespace kvx10::mc
