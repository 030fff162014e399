// LATCH: captures a position at the edges of a trigger, and checks it against where the next mark
// is expected.
#include "function_blocks/block.hpp"
#include "runtime/edge_detector.hpp"
#include "runtime/edge_time.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::int32_t max_delay_us = 20000;

enum class Mode : std::uint32_t {
  // Exactly one of these says where the next mark is expected.
  AfterLastMark = 0x1,
  OnGrid = 0x2,
  Anywhere = 0x4,
  // What a missed window does.
  MissKeepsResult = 0x10,
  MissIsNoLatch = 0x20,
  // The first mark is taken wherever it comes and becomes the expected position itself.
  FirstMarkSetsWindow = 0x40,
};

// The row's range ends at the last enumerator, so a type added behind it would be refused.
enum class EventType : std::uint32_t {
  Rising,
  Falling,
  RisingOfValidPulse,  ///< a valid pulse has a width within the limits
  FallingOfValidPulse,
  RisingOnceWideEnough,  ///< does not wait for the pulse to end
  MiddleOfValidPulse,
};

// Kept for RisingOnceWideEnough. None also stands for a pulse that has already been judged, so
// that it cannot latch twice.
enum class Pulse : std::uint8_t { None, Running, Ended };

struct Latch : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Flags<Mode> mode;
  IntegerSource input;
  IntegerSource trigger;
  EventType event_type = EventType::Rising;
  std::int32_t min_width = 0;
  std::int32_t max_width = 0;
  std::int32_t delay_us = 0;
  std::int32_t window = 0;
  std::int32_t window_below = 0;
  std::int32_t window_above = 0;
  std::int32_t expected = 0;
  std::int32_t interval = 0;
  std::int32_t elongation = 0;

  std::int32_t width = 0;
  std::int32_t result = 0;
  std::int32_t deviation = 0;  ///< the expected position less the result
  std::uint32_t status = 0;    ///< 1 in the cycle of a latch
  std::uint32_t latch_count = 0;
  std::uint32_t miss_count = 0;

  // While this is set there is no window, so no mark is rejected and no miss is counted.
  bool awaits_first_mark = false;
  std::int32_t position = 0;  ///< the input in this cycle
  std::int32_t previous_position = 0;
  Pulse pulse = Pulse::None;
  std::int32_t rising_position = 0;
  std::int32_t falling_position = 0;
  EdgeDetector level;
  // Null when the trigger has no time stamps. start() chooses it, and the trigger input cannot be
  // rewritten while the block is on.
  const EdgeRecords* stamps = nullptr;
  EdgeRecords seen_stamps;
};

bool has_window(const Latch& block) {
  return !block.awaits_first_mark && !block.mode.has(Mode::Anywhere);
}

void report_latch(Latch& block) {
  block.status = 1;
  count_up(block.latch_count);
}

// Takes a mark if it lies in the window, limits included, and moves the window on. With 1000
// expected, 10 allowed on both sides, an interval of 500 and an elongation of 2, a mark at 1007
// gives a deviation of -7. The next is then expected at 1509 after the last mark, or at 1502 on
// the grid. The wrapping difference keeps the test right where positions overflow.
void take_mark(Latch& block, std::int32_t mark) {
  const std::int32_t late = wrapping_sub(mark, block.expected);
  if (has_window(block) && (late < -block.window_below || late > block.window_above)) return;
  // Clearing the flag switches the window on for the rest of this function, so the first mark has
  // a deviation of 0 and already sets the next expected position.
  if (std::exchange(block.awaits_first_mark, false)) block.expected = mark;

  block.result = mark;
  block.deviation = wrapping_sub(block.expected, mark);
  report_latch(block);
  if (!has_window(block)) return;
  const std::int32_t from = block.mode.has(Mode::AfterLastMark) ? mark : block.expected;
  block.expected = wrapping_add(from, wrapping_add(block.interval, block.elongation));
}

/// Bridges a window that has passed without a mark.
void out_of_window(Latch& block) {
  // A status of 1 means that a mark was taken in this cycle, and the window has already moved on.
  if (!has_window(block) || block.status != 0) return;
  // With 1000 expected and 10 allowed above, 1010 is still in the window and 1011 is a miss. This
  // test assumes a position that counts upwards.
  if (wrapping_sub(block.position, block.expected) <= block.window_above) return;
  if (!block.mode.has(Mode::MissKeepsResult)) block.result = block.expected;
  // The elongation is left out here, unlike after a mark. One call bridges one window at most.
  block.expected = wrapping_add(block.expected, block.interval);
  block.deviation = 0;
  count_up(block.miss_count);
  if (!block.mode.has(Mode::MissIsNoLatch)) report_latch(block);
}

std::int32_t position_at(const GdvAxis& axis, const Latch& block, std::uint32_t time_us) {
  return EdgeTime{axis, time_us, block.delay_us}.position(block.position, block.previous_position);
}

/// Encoder 1 knows how far it has come since its own reference pulse.
std::int32_t travel_since_edge(const GdvAxis& axis, const Latch& block) {
  // The encoder's travel fits only if position and trigger both come from encoder 1; any other
  // pair gets no correction.
  const bool is_reference_pulse =
      block.input.par_id == to_underlying(ParId::Encoder1Position) &&
      block.trigger.par_id == to_underlying(ParId::Encoder1ReferencePulse);
  return is_reference_pulse ? saturate(encod_ref_delta_pos(axis.encoders[0])) : 0;
}

void pos_edge(const GdvAxis& axis, Latch& block, std::uint32_t time_us) {
  block.pulse = Pulse::Running;
  block.rising_position =
      wrapping_sub(position_at(axis, block, time_us), travel_since_edge(axis, block));
  if (block.event_type == EventType::Rising) take_mark(block, block.rising_position);
}

// Measures the pulse for every event type, then takes the mark that the type asks for. The width
// is a magnitude but the length keeps its sign, so a pulse crossed backwards works too: from 100
// to 80 the width is 20 and the middle 90.
void neg_edge(const GdvAxis& axis, Latch& block, std::uint32_t time_us) {
  const std::int32_t start = block.rising_position;
  const std::int32_t end = position_at(axis, block, time_us);
  const std::int32_t length = wrapping_sub(end, start);
  block.width = wrapping_abs(length);
  const auto take_if_valid = [&](std::int32_t mark) {
    if (block.width >= block.min_width && block.width <= block.max_width) take_mark(block, mark);
  };
  switch (block.event_type) {
    case EventType::Rising: return;
    case EventType::Falling: return take_mark(block, end);
    case EventType::RisingOfValidPulse: return take_if_valid(start);
    case EventType::FallingOfValidPulse: return take_if_valid(end);
    case EventType::MiddleOfValidPulse: return take_if_valid(wrapping_add(start, length / 2));
    case EventType::RisingOnceWideEnough:
      block.falling_position = end;
      // ev_type4_cyc decides later in the same cycle. A pulse that has already latched stays None.
      if (block.pulse != Pulse::None) block.pulse = Pulse::Ended;
  }
}

// Latches the rising position as soon as the pulse has reached the minimum width; the maximum is
// not looked at. With a rise at 200 and a minimum of 50, position 230 waits and 250 latches 200.
// If the pulse ends at 240, it is dropped.
void ev_type4_cyc(const GdvAxis& axis, Latch& block) {
  if (block.pulse == Pulse::None) return;
  const bool has_ended = block.pulse == Pulse::Ended;
  const std::int32_t reached =
      has_ended ? block.falling_position : position_at(axis, block, axis.kernel.time_us);
  const bool is_wide_enough =
      wrapping_abs(wrapping_sub(reached, block.rising_position)) >= block.min_width;
  if (has_ended || is_wide_enough) block.pulse = Pulse::None;
  if (is_wide_enough) take_mark(block, block.rising_position);
}

void watch_level(const GdvAxis& axis, Latch& block) {
  const bool is_high = block.trigger.get() != 0;
  if (!block.level.changed(is_high)) return;
  if (is_high) return pos_edge(axis, block, axis.kernel.time_us);
  neg_edge(axis, block, axis.kernel.time_us);
}

void watch_stamps(const GdvAxis& axis, Latch& block) {
  const EdgeRecords before = std::exchange(block.seen_stamps, *block.stamps);
  const std::uint32_t rising = block.stamps->rising.time_us;
  const std::uint32_t falling = block.stamps->falling.time_us;
  const bool fell = falling != before.falling.time_us;
  // The sign of the wrapped difference orders the edges even when the microsecond counter
  // overflows between them. A fall at 4800 and a rise at 5000 give -200: the fall ends the
  // previous pulse and must be handled before the rise overwrites rising_position.
  const bool fell_first = static_cast<std::int32_t>(falling - rising) < 0;
  if (fell && fell_first) neg_edge(axis, block, falling);
  if (rising != before.rising.time_us) pos_edge(axis, block, rising);
  if (fell && !fell_first) neg_edge(axis, block, falling);
}

// The order matters: the status is cleared before anything can set it, both positions are known
// before an edge is placed between cycles, ev_type4_cyc sees a pulse that ended just now, and the
// check for a miss comes last so that a mark in this cycle counts first.
template <auto WatchEdges>
void cycle(const GdvAxis& axis, Latch& block) {
  block.status = 0;
  block.previous_position = std::exchange(block.position, block.input.get());
  WatchEdges(axis, block);
  if (block.event_type == EventType::RisingOnceWideEnough) ev_type4_cyc(axis, block);
  out_of_window(block);
}

constexpr auto latch_cycl_fct_no_t = cycle<watch_level>;
constexpr auto latch_cycl_fct_t = cycle<watch_stamps>;

/// Only the drive's two trigger inputs have time stamps.
const EdgeRecords* stamps_of(const GdvAxis& axis, const IntegerSource& trigger) {
  switch (static_cast<ParId>(trigger.par_id)) {
    case ParId::Trigger1Status: return &axis.inputs.trigger1;
    case ParId::Trigger2Status: return &axis.inputs.trigger2;
    default: return nullptr;
  }
}

// Switching off clears the status but leaves the result and the counters readable; switching on
// resets the counters.
void start(const GdvAxis& axis, Latch& block) {
  if (!is_on(block)) {
    block.status = 0;
    return block.element.idle();
  }
  // Reduced to 0 or 1 because watch_level compares a truth value; a raw trigger value of 5 would
  // look like an edge in the first cycle.
  block.level.last = block.trigger.get() != 0;
  block.pulse = block.level.last != 0 ? Pulse::Running : Pulse::None;
  block.latch_count = block.miss_count = 0;
  block.position = block.rising_position = block.input.get();
  block.awaits_first_mark = block.mode.has(Mode::FirstMarkSetsWindow);
  block.stamps = stamps_of(axis, block.trigger);
  if (block.stamps == nullptr) return block.element.run<latch_cycl_fct_no_t>(block);
  // Edges stamped before the start must not count as new.
  block.seen_stamps = *block.stamps;
  block.element.run<latch_cycl_fct_t>(block);
}

// Apart from 0, which is off, exactly one kind of expectation must be given, and the flags for a
// miss go only with the two that have a window. So 0x21 and 0x44 pass, while 0x3, 0x14 and 0x40
// alone are refused.
DriveError check_mode(std::uint32_t word) {
  using enum Mode;
  auto kind = Flags<Mode>::from_word(word);
  kind.clear(FirstMarkSetsWindow);
  if (word == 0 || kind == Anywhere) return {};
  kind.clear({MissKeepsResult, MissIsNoLatch});
  return kind == AfterLastMark || kind == OnGrid ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

// Writing the common window overwrites both sides, so separate limits have to be written after it.
void spread_window(Latch& block) { block.window_below = block.window_above = block.window; }

using enum DfbPar;
using Row = ParRow<Latch>;

constexpr Row rows[] = {
    Row::parameter<&Latch::mode>(LatchMode)
        .guard<refuse_restart<Latch>>()
        .check<check_mode>()
        .then<start>(),
    Row::input<&Latch::input>(LatchInput).guard<refuse_while_on<Latch>>(),
    Row::input<&Latch::trigger>(LatchTriggerInput).guard<refuse_while_on<Latch>>(),
    Row::parameter<&Latch::event_type>(LatchEventType)
        .range(0u, to_underlying(EventType::MiddleOfValidPulse)),
    Row::parameter<&Latch::min_width>(LatchMinWidth).range(0, max_integer),
    Row::parameter<&Latch::max_width>(LatchMaxWidth).range(0, max_integer),
    Row::parameter<&Latch::window>(LatchWindow).range(0, max_integer).then<spread_window>(),
    Row::parameter<&Latch::expected>(LatchWindowPosition),
    Row::parameter<&Latch::interval>(LatchInterval),
    Row::parameter<&Latch::elongation>(LatchElongation),
    Row::parameter<&Latch::delay_us>(LatchDelayTime).range(-max_delay_us, max_delay_us),
    Row::reading<&Latch::width>(LatchWidth),
    Row::parameter<&Latch::result>(LatchResult),
    Row::reading<&Latch::deviation>(LatchDifference),
    Row::reading<&Latch::status>(LatchStatus),
    Row::parameter<&Latch::miss_count>(LatchErrorCount),
    Row::parameter<&Latch::window_below>(LatchWindowBelow).range(0, max_integer),
    Row::parameter<&Latch::window_above>(LatchWindowAbove).range(0, max_integer),
    Row::parameter<&Latch::latch_count>(LatchStatusCount),
};

}  // namespace

void add_latch_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
