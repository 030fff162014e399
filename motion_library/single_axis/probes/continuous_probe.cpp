// MC_QX_TouchProbe. A LATCH instance of its own latches continuously; a BIT instance packs the
// latch's status and error counters into one word of the cyclic data, so that the block sees each
// new result and reads it:
//
//   Idle, SetUp, ReadCounters, AskType, ReadInput, AwaitInput, Arm, then Running, with ReadResult
//   for each latch and NewInterval when the period changes. AwaitList waits for every list.

#include <cmath>

#include <kvx10/mc/touch_probe.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_TouchProbe_typ;
namespace mode = touch_probe_mode;

enum class State : std::uint8_t {
  Idle = 0,
  SetUp = 2,
  ReadCounters = 6,
  AskType = 10,
  ReadInput = 20,
  AwaitInput = 30,
  Arm = 40,
  Running = 50,
  ReadResult = 60,
  NewInterval = 70,
  AwaitList = 150,
};

constexpr BlockKind<ListLock, CyclicLock, OwnLatch<"RecordedRawLatch">,
                    OwnLatch<"TriggerErrorLatch">>
    kind{.id = FbId::QxTouchProbe, .network = NetworkCheck::Before};

/// A width below this counts as not given.
constexpr float least_width = 1.1920929e-7f;
constexpr std::int32_t endless_interval = 0x7FFFFFFF;
// About a quarter of the 32-bit range. `record_result` takes a larger distance from the expected
// period, in either direction, as not calculable.
constexpr std::int32_t farthest_result = 0x3FFFFFFF;
// The part of `Mode` that is sent to the latch. The flags for the axis period and for following it
// are read from the full `Mode` in `start`.
constexpr std::uint16_t latch_mode_bits = 0x3FFF;

enum class LatchOff : std::uint16_t { Mode = 0 };
enum class BitMode : std::uint16_t { Pack = 4 };

/// The latch's trigger event types.
enum class EventType : std::uint8_t {
  Rising = 0,
  Falling = 1,
  RisingWithin = 2,
  FallingWithin = 3,
  LongerThan = 4,
  BothWithin = 5,
};

bool is_enabled(const Instance& fb) { return fb.Enable; }

// Usable only after `start` has set `LatchMode`. Code that runs earlier has to test `Mode` itself.
bool has_window(const Instance& fb) { return (fb.LatchMode & mode::no_window) == 0; }

/// x + 0.5 truncated, as the latch takes it; nothing for what does not fit into 32 bits.
std::optional<std::int32_t> rounded(float value) {
  // 2.6 becomes 3, but -2.6 becomes -2, since truncation goes towards zero. The sum is made in
  // double, which holds every 32-bit integer exactly, so the range check is exact too.
  const double sum = std::trunc(double{value} + 0.5);
  // Written as a negated condition so that NaN, which fails every comparison, also gives nothing.
  if (!(sum >= -2147483648.0 && sum <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(sum);
}

std::optional<std::int32_t> rounded_away_from_zero(float value) {
  if (value >= 0) return rounded(value);
  // Rounds the magnitude and puts the sign back, so -2.6 becomes -3 where `rounded` would give -2.
  // Negating cannot overflow, because the magnitude is at most 2147483647.
  const auto negated = rounded(-value);
  return negated ? std::optional{-*negated} : std::nullopt;
}

// Idle
// ----------------------------------------------------------------------------------------

bool widths_valid(const Instance& fb) {
  const float min = fb.MinWidth;
  const float max = fb.MaxWidth;
  switch (fb.TriggerEdgeMode) {
    // A minimum above the maximum is allowed here if the maximum counts as not given: 5 and 0 ask
    // for pulses longer than 5. For the other edges the same pair is refused.
    case TriggerEdgeMode::Rising: return !(min > max && max > least_width);
    case TriggerEdgeMode::Falling: return !(min > max);
    // Both edges need at least one width, because the latch has no event type for both without a
    // width.
    case TriggerEdgeMode::Both: return !(min > max) && (min >= least_width || max >= least_width);
    default: return false;
  }
}

/// Refuses a value that does not fit into 32 bits wherever the block uses it: the period for the
/// value within it, the window position unless the drive keeps its own, the rest for the window.
ErrorCode take_window(Instance& fb) {
  const auto period = rounded(fb.Period);
  const auto extension = rounded_away_from_zero(fb.IntervalExtension);
  const auto position = rounded(fb.WindowPosition);
  const auto first = rounded(fb.Window1);
  const auto second = rounded(fb.Window2);
  // Tested on `Mode`, since `LatchMode` is not set until later in `start`.
  const bool window = (fb.Mode & mode::no_window) == 0;
  // Without a window the period is still used, to work out the value within it, so it has to fit
  // then too.
  const bool own_period = !window || (fb.Mode & mode::axis_period) == 0;
  const bool sends_position = (fb.Mode & mode::keep_window_position) == 0;
  if ((own_period && !period) || (sends_position && !position) ||
      (window && !(extension && first && second))) {
    return ErrorCode::InvalidInput;
  }
  // A value that did not fit but is not used becomes 0. For the axis period, `start` puts the real
  // one in its place.
  fb.PeriodValue = period.value_or(0);
  fb.ExtensionValue = extension.value_or(0);
  fb.WindowPositionValue = position.value_or(0);
  fb.Window1Value = first.value_or(0);
  fb.Window2Value = second.value_or(0);
  return ErrorCode::None;
}

bool is_position_of(const McObj& axis, ParId par_id) {
  // The axis period counts from the base of the axis's own position, so it makes sense only if the
  // latched parameter is such a position.
  if (axis.is_virtual()) return par_id == ParId::VirtualPosition;
  return is_one_of(par_id, ParId::ActualPosition, ParId::SetPosition, ParId::InputSetPosition);
}

void forget_results(Instance& fb) {
  fb.RecordedRawLatch = 0;
  fb.RecordedCountLatch = fb.TriggerErrorLatch = 0;
  fb.RecordedValueLatch = fb.WindowDifferenceLatch = 0;
  fb.ResultPending = fb.FollowPeriod = fb.AxisPeriod = false;
}

Step start(Instance& fb, const McObj& axis) {
  // The counts have to start at zero together with the latch's counters, which `add_latch` clears.
  forget_results(fb);
  if (!widths_valid(fb)) return fail(ErrorCode::TriggerInputInvalid);
  // The inputs are copied here, and the later states work with the copies. Only a followed
  // `Period` is read again while running.
  fb.TriggerParIDValue = fb.TriggerParID;
  fb.PositionParIDValue = fb.PositionParID;
  fb.TriggerEdgeModeValue = fb.TriggerEdgeMode;
  fb.MinWidthValue = fb.MinWidth;
  fb.MaxWidthValue = fb.MaxWidth;
  fb.DelayTimeValue = fb.DelayTime;
  if (const auto obstacle = fail_on(take_window(fb))) return *obstacle;
  const bool window = (fb.Mode & mode::no_window) == 0;
  // Following means sending a new interval, and the latch is given an interval only with a window.
  fb.FollowPeriod = window && (fb.Mode & mode::follow_period) != 0;
  if (window && (fb.Mode & mode::axis_period) != 0) {
    if (!is_position_of(axis, fb.PositionParIDValue)) return fail(ErrorCode::InvalidInput);
    fb.AxisPeriod = true;
    fb.PeriodValue = axis.modulo.period;
  }
  fb.LatchMode = fb.Mode & latch_mode_bits;
  // Comes after the axis period has been taken over, so that it covers both sources: a window
  // needs a period that is not zero to repeat in.
  if (has_window(fb) && fb.PeriodValue == 0) return fail(ErrorCode::NoPeriodDefined);
  return go_to(State::SetUp);
}

// The set-up
// ---------------------------------------------------------------------------------------

/// The trigger event type and the widths that go with it.
void add_trigger(const Instance& fb, ListWriter& list, Dfb latch) {
  const bool has_min = fb.MinWidthValue >= least_width;
  const bool has_max = fb.MaxWidthValue >= least_width;
  const TriggerEdgeMode edge = fb.TriggerEdgeModeValue;
  // A trigger on both edges does not get here, as `widths_valid` demands a width for it. That
  // leaves rising and falling.
  if (!has_min && !has_max) {
    list.add(latch[DfbPar::LatchEventType],
             edge == TriggerEdgeMode::Rising ? EventType::Rising : EventType::Falling);
    return;
  }
  const std::int32_t min = rounded(fb.MinWidthValue).value_or(0);
  // A minimum alone stands for a long pulse. `widths_valid` lets a minimum above a missing maximum
  // through for the rising edge only.
  if (!has_max) {
    list.add(latch[DfbPar::LatchEventType], EventType::LongerThan);
    list.add(latch[DfbPar::LatchMinWidth], min);
    return;
  }
  const EventType type = edge == TriggerEdgeMode::Rising    ? EventType::RisingWithin
                         : edge == TriggerEdgeMode::Falling ? EventType::FallingWithin
                                                            : EventType::BothWithin;
  list.add(latch[DfbPar::LatchEventType], type);
  // If just a maximum was given, the minimum sent is 0 or what rounds to it.
  list.add(latch[DfbPar::LatchMinWidth], min);
  list.add(latch[DfbPar::LatchMaxWidth], rounded(fb.MaxWidthValue).value_or(0));
}

std::int32_t interval(const Instance& fb) {
  // A period of 1000 with an extension of 50 gives an interval of 1050, and `add_latch` sends -50
  // as the elongation, so that the two add up to the period again. Since `start` refuses a window
  // without a period, zero can turn up here only when a followed `Period` input goes to 0.
  return fb.PeriodValue != 0 ? wrapping_add(fb.PeriodValue, fb.ExtensionValue) : endless_interval;
}

void add_latch(const Instance& fb, ListWriter& list, Dfb latch) {
  (void)list.create_once(latch[DfbPar::LatchMode]);
  // Switched off first, so that the entries that follow do not change a latch at work. `arm`
  // switches it on again.
  list.add(latch[DfbPar::LatchMode], LatchOff::Mode);
  // Both counters restart at 0 like `TriggerErrorLatch` and `RecordedCountLatch`. `run` compares
  // the low bytes, so a leftover count would look like a new result or error.
  list.add(latch[DfbPar::LatchErrorCount], std::uint8_t{0});
  list.add(latch[DfbPar::LatchStatusCount], std::uint8_t{0});
  list.add(latch[DfbPar::LatchInput], fb.PositionParIDValue);
  list.add(latch[DfbPar::LatchTriggerInput], fb.TriggerParIDValue);
  list.add(latch[DfbPar::LatchDelayTime], fb.DelayTimeValue);
  add_trigger(fb, list, latch);
  if (has_window(fb)) {
    list.add(latch[DfbPar::LatchWindowBelow], fb.Window1Value);
    list.add(latch[DfbPar::LatchWindowAbove], fb.Window2Value);
    list.add(latch[DfbPar::LatchInterval], interval(fb));
    list.add(latch[DfbPar::LatchElongation], wrapping_neg(fb.ExtensionValue));
  }
  list.add(latch[DfbPar::LatchResult], std::int32_t{0});
}

/// The status counter goes to the high byte, the error counter to the low one.
void add_counters(ListWriter& list, Dfb bit, Dfb latch) {
  if (!list.create_once(bit[DfbPar::BitMode])) return;
  const auto second = [](DfbPar first) {
    // The parameter of the second input has the number after that of the first.
    return DfbPar{static_cast<std::uint16_t>(to_underlying(first) + 1)};
  };
  // Each counter is cut to one byte, and the second is shifted up by eight bits: 5 results and 3
  // errors give 0x0503.
  list.add(bit[DfbPar::BitMask1], std::int32_t{255});
  list.add(bit[second(DfbPar::BitMask1)], std::int32_t{255});
  list.add(bit[DfbPar::BitShift1], std::int32_t{0});
  list.add(bit[second(DfbPar::BitShift1)], std::int32_t{8});
  list.add(bit[DfbPar::BitInput1], latch[DfbPar::LatchErrorCount]);
  list.add(bit[second(DfbPar::BitInput1)], latch[DfbPar::LatchStatusCount]);
  // Comes last, so that the packing starts with its inputs, masks and shifts in place.
  list.add(bit[DfbPar::BitMode], BitMode::Pack);
}

Step send_and_await(ListTransaction& list, Instance& fb, State next, ListOptions options = {}) {
  options.library = true;
  if (!list.send(kind.id, options)) return retry();
  // Noted only once the list has gone out. `AwaitList` is shared by all lists and finds its way on
  // through this field; after a retry the state is unchanged and builds the list anew.
  fb.NextState = to_underlying(next);
  return next_call(State::AwaitList);
}

Step set_up(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  // The list is opened before the instances are claimed, so a busy list leaves nothing claimed in
  // this pass.
  if (!list) return retry();
  const DfbClaim latch_claim{.type = DfbType::Latch, .user = kind.id, .owner = &fb.OwnerId};
  if (const auto obstacle = claim_dfb(axis, latch_claim, fb.LatchInstance)) return *obstacle;
  const DfbClaim bit_claim{.type = DfbType::Bit, .user = kind.id, .owner = &fb.OwnerId};
  if (const auto obstacle = claim_dfb(axis, bit_claim, fb.BitInstance)) return *obstacle;
  const Dfb latch{fb.LatchInstance};
  add_latch(fb, list, latch);
  add_counters(list, Dfb{fb.BitInstance}, latch);
  // The latch stays off until the window position has been sent.
  return send_and_await(list, fb, State::ReadCounters);
}

Step await_list_of(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return go_to(State{fb.NextState});
    // A list that ends in any way other than `Done` ends the block, whichever state sent it.
    default: return fail(ErrorCode::InvalidInput);
  }
}

Step read_counters(Instance& fb, McObj& axis) {
  const CycInitRecord request{
      .fb = kind.id, .cyclic_key = fb.CyclicKey, .list_key = fb.ListKey, .released = !fb.Enable};
  const CycReadEntry counters{Dfb{fb.BitInstance}[DfbPar::BitResultWord], sizeof(std::uint16_t),
                              &fb.ReadPosition, &fb.ReadRecord};
  return CyclicReadInit(axis, request, {counters}).value_or(go_to(State::AskType));
}

// The value at arming, from which the periods are counted
// ---------------------------------------------------

Step ask_type(Instance& fb, McObj& axis) {
  const auto info = request_description(axis, fb.ListKey, fb.PositionParIDValue);
  if (!info) return retry();
  // Needed twice: to refuse types that are no plain number, and to convert the answer in
  // `await_input`.
  fb.DataType = info->type;
  return go_to(State::ReadInput);
}

Step read_input(Instance& fb, McObj& axis) {
  // Relies on the order of `ParType`, in which the usable types lie between `Bool` and `R4`.
  if (fb.DataType < ParType::Bool || fb.DataType > ParType::R4) {
    return fail(ErrorCode::InvalidInput);
  }
  return request_read(axis, fb.ListKey, fb.PositionParIDValue, kind.id)
             ? next_call(State::AwaitInput)
             : retry();
}

Step await_input(Instance& fb, McObj& axis) {
  switch (poll_service(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      fb.InputValue = service_value_as_integer(axis, fb.DataType);
      return go_to(State::Arm);
    default: return fail(ErrorCode::InvalidInput);
  }
}

/// The start of the period in which the value lies.
std::int32_t period_base(const Instance& fb, const McObj& axis) {
  // The axis already knows where its current period began, so the value that was read is not
  // needed.
  if (fb.AxisPeriod) return axis.modulo.actual.base;
  const std::int32_t period = fb.PeriodValue;
  // Without a period there is no base to work out, and the old one is kept.
  if (period == 0) return fb.PeriodBase;
  const std::int32_t in_period = wrapping_rem(fb.InputValue, period);
  const std::int32_t base = wrapping_sub(fb.InputValue, in_period);
  // The remainder has the sign of the value, so below zero one more period is taken off. With a
  // period of 360, 370 gives the base 360, and -10 gives -360, in which the value lies at 350.
  return in_period < 0 ? wrapping_sub(base, period) : base;
}

Step arm(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  fb.PeriodBase = period_base(fb, axis);
  const Dfb latch{fb.LatchInstance};
  if ((fb.LatchMode & mode::keep_window_position) == 0) {
    // The window position is given within a period and the latch needs it as a full position: 90
    // with a base of 360 becomes 450. With `keep_window_position` no entry is made.
    const std::int32_t position = fb.PeriodValue != 0
                                      ? wrapping_add(fb.WindowPositionValue, fb.PeriodBase)
                                      : fb.WindowPositionValue;
    list.add(latch[DfbPar::LatchWindowPosition], position);
  }
  // Comes after the window position, so that the latch does not start with an old window.
  list.add(latch[DfbPar::LatchMode], fb.LatchMode);
  return send_and_await(list, fb, State::Running, {.held_back = 1});
}

// Running
// ----------------------------------------------------------------------------------------

/// Takes the result that has been read. Fails for one too far from the expected period.
Obstacle record_result(Instance& fb) {
  const std::int32_t result = fb.LatchResult;
  const std::int32_t period = fb.PeriodValue;
  // There is nothing to reduce the result to, so the value is the raw result.
  if (period == 0) {
    fb.RecordedValueLatch = static_cast<float>(result);
  } else {
    // After the first result the base is the start of the period in which the next one is
    // expected. Measuring from there with wrapping arithmetic keeps the distance small even if the
    // position runs over the 32-bit range.
    const std::int32_t distance = wrapping_sub(result, fb.PeriodBase);
    if (distance > farthest_result || distance < -farthest_result) {
      return fail(ErrorCode::OutputNotCalculable);
    }
    const std::int32_t in_period = distance % period;
    // With a period of 360 and a base of 360, the result 370 gives the value 10 and moves the base
    // to 720. The next result, 735, then gives 15.
    fb.PeriodBase = wrapping_add(wrapping_sub(result, in_period), period);
    fb.RecordedValueLatch = static_cast<float>(in_period < 0 ? in_period + period : in_period);
  }
  fb.RecordedRawLatch = result;
  fb.WindowDifferenceLatch = static_cast<float>(fb.LatchDifference);
  // Counts up only for a result that was accepted. `run` compares this count with the latch's, so
  // it must rise by exactly one for each result read.
  ++fb.RecordedCountLatch;
  fb.ResultPending = false;
  return std::nullopt;
}

/// A change of the period gives the latch a new interval.
Obstacle follow_period(Instance& fb, const McObj& axis) {
  if (fb.AxisPeriod) {
    const std::int32_t period = axis.modulo.period;
    if (period == fb.PeriodValue) return std::nullopt;
    // The axis has lost its period while the latch still repeats its window, so the block cannot
    // go on.
    if (period == 0) return fail(ErrorCode::NoPeriodDefined);
    fb.PeriodValue = period;
    // The old base belongs to the old period, so the axis's own base is taken again.
    fb.PeriodBase = axis.modulo.actual.base;
    return go_to(State::NewInterval);
  }
  const auto period = rounded(fb.Period);
  // An input that does not fit into 32 bits is passed over here, and the period in use stays.
  if (!period || *period == fb.PeriodValue) return std::nullopt;
  fb.PeriodValue = *period;
  return go_to(State::NewInterval);
}

Step run(Instance& fb, const McObj& axis) {
  fb.ValidLatch = true;
  const auto counters = cyclic_value<std::uint16_t>(*axis.channel, fb.ReadPosition);
  const auto latched = static_cast<std::uint8_t>(counters >> 8);
  const auto refused = static_cast<std::uint8_t>(counters & 0xFF);
  // Only the low byte of the block's count can be compared, so 256 recorded results match a latch
  // count of 0.
  const bool has_new = latched != static_cast<std::uint8_t>(fb.RecordedCountLatch);
  // Worked out before `record_result` clears `ResultPending`, so a pass that records a result does
  // not also ask for the next one. If the counts still differ, the next pass does.
  const bool reads = has_new && !fb.ResultPending;
  // The second half of a round trip: `read_result` fetched the values and marked them, and
  // `AwaitList` led back here.
  if (has_new && fb.ResultPending) {
    if (const auto obstacle = record_result(fb)) return *obstacle;
  }
  // Goes up by one in each pass until it has caught up with the latch's error counter.
  if (refused != static_cast<std::uint8_t>(fb.TriggerErrorLatch)) ++fb.TriggerErrorLatch;
  // Results go before a change of the period, which is looked at only in a pass that has none to
  // fetch.
  if (reads) return go_to(State::ReadResult);
  if (fb.FollowPeriod) {
    if (const auto obstacle = follow_period(fb, axis)) return *obstacle;
  }
  return stay();
}

Step read_result(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Dfb latch{fb.LatchInstance};
  list.read(latch[DfbPar::LatchResult], fb.LatchResult);
  list.read(latch[DfbPar::LatchDifference], fb.LatchDifference);
  const Step step = send_and_await(list, fb, State::Running);
  // A waiting step means that the list has not gone out. Marking the result then would make `run`
  // record the values of the previous one.
  if (!step.is_waiting()) fb.ResultPending = true;
  return step;
}

Step new_interval(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  // The interval is enough, because the elongation depends on the extension alone, and that stays
  // as it was at the start.
  list.add(Dfb{fb.LatchInstance}[DfbPar::LatchInterval], interval(fb));
  return send_and_await(list, fb, State::Running);
}

// The block
// ---------------------------------------------------------------------------------

/// The states that end as soon as `Enable` falls; the others first finish what they wait for.
bool ends_without_enable(State state) {
  using enum State;
  // `AwaitInput` and `AwaitList` are left out because a transfer is under way in them. The state
  // that follows then ends the block.
  return is_one_of(state, SetUp, AskType, ReadInput, Arm, Running, ReadResult, NewInterval);
}

Step run_state(Instance& fb, McObj& axis) {
  const State state{fb.State};
  if (state == State::Idle) return start(fb, axis);
  if (!is_enabled(fb) && ends_without_enable(state)) return idle();
  // The answer to a request is collected whatever has happened to the axis input; the next state
  // makes up for the check.
  if (state != State::AwaitInput) {
    // Initialisation is asked for once, at the entry to the set-up, before anything is sent.
    const Checks checks = state == State::SetUp ? Check::AxisUnchanged | Check::Initialised
                                                : Checks{Check::AxisUnchanged};
    if (const auto obstacle = check(fb, axis, checks)) return *obstacle;
  }
  switch (state) {
    case State::SetUp: return set_up(fb, axis);
    case State::ReadCounters: return read_counters(fb, axis);
    case State::AskType: return ask_type(fb, axis);
    case State::ReadInput: return read_input(fb, axis);
    case State::AwaitInput: return await_input(fb, axis);
    case State::Arm: return arm(fb, axis);
    case State::Running: return run(fb, axis);
    case State::ReadResult: return read_result(fb, axis);
    case State::NewInterval: return new_interval(fb, axis);
    case State::AwaitList: return await_list_of(fb, axis);
    default: return read_counters(fb, axis);
  }
}

void show_values(Instance& fb) {
  // An error wipes the latched values before they are copied, so the outputs show zeros along with
  // it.
  if (fb.Error) {
    forget_results(fb);
    fb.ValidLatch = false;
  }
  fb.RecordedValue = fb.RecordedValueLatch;
  fb.RecordedRawValue = fb.RecordedRawLatch;
  fb.WindowDifference = fb.WindowDifferenceLatch;
  fb.RecordedCount = fb.RecordedCountLatch;
  fb.TriggerErrorCount = fb.TriggerErrorLatch;
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_TouchProbe(MC_QX_TouchProbe_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  // The outputs are cleared on each call and filled from the latches afterwards, so the results
  // must be kept in the latches; whatever is written to the outputs directly is lost.
  fb->RecordedValue = fb->WindowDifference = 0;
  fb->RecordedRawValue = 0;
  fb->RecordedCount = fb->TriggerErrorCount = 0;
  run_block(*fb, kind, run_state);
  show_values(*fb);
}
