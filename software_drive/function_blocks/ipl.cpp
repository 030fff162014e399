// IPL: smooths a position that is updated only every few cycles.
#include "function_blocks/block.hpp"
#include "runtime/edge_detector.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t max_time_us = 50'000'000;

/// The share of its lag that the output makes up with each update.
constexpr float lag_correction = 0.2f;

enum class Mode : std::uint32_t { Off = 0, Linear = 1, Ramped = 2, SecondOrder = 4 };
// Idle holds the output still. Extrapolating means that the update is overdue by half a period or
// more, which changes how take_update measures the next travel.
enum class Phase : std::uint8_t { Idle, Following, Extrapolating };

struct Ipl : CyclicBlock {
  explicit Ipl(GdvAxis& axis) : CyclicBlock{axis}, period_us{axis.cycle.us} {}

  Mode mode = Mode::Off;
  PositionSource input;
  IntegerSource event;  ///< marks the updates; unbound, any change of the input is one
  std::uint32_t period_us;
  std::uint32_t extrapolation_us = 0;
  PositionOutput result;

  std::int32_t period_cycles = 1;
  std::int32_t extrapolation_cycles = 0;
  Phase phase = Phase::Idle;
  std::int32_t cycles_since_update = 0;
  IntFlo last_input;
  EdgeDetector event_edge;
  float step = 0.0f;  ///< per cycle
  float step_change = 0.0f;
};

// Plans the step so that the travel is spread over one period. While following, the travel is the
// input's own movement plus a fifth of the lag: with a period of 4 cycles, last input 100, output
// 98 and new input 108, it is 8 + 0.2 * 2 = 8.4, a linear step of 2.1. After extrapolating, the
// output has run on by itself, so the whole gap to the input counts instead.
void take_update(Ipl& block, IntFlo input) {
  const float share = 1.0f / static_cast<float>(block.period_cycles);
  const IntFlo output = block.result.position;
  const float gap = difference(input, output);
  const float travel = block.phase == Phase::Extrapolating
                           ? gap
                           : difference(input, block.last_input) +
                                 lag_correction * difference(block.last_input, output);
  switch (block.mode) {
    case Mode::Ramped: block.step_change = (travel * share - block.step) * share; break;
    // Works from the whole gap and so needs no separate lag correction. With a period of 4 cycles
    // and a step of 2, a gap of 11 gives 2.75 - 2 * 1.375 = 0, and the speed holds.
    case Mode::SecondOrder:
      block.step_change = (gap * share - block.step * ((3.0f - share) / 2)) * share;
      break;
    default: block.step = travel * share; break;
  }
  block.last_input = input;
  block.cycles_since_update = 1;
  block.phase = Phase::Following;
}

// With a period of 4 cycles and no extrapolation, the step is applied in the update's own cycle
// and in the three after it; the next finds waited at 4 and stops the output. Extrapolating begins
// at 6, so it needs an extrapolation of more than 2 cycles.
void wait_for_update(Ipl& block) {
  const std::int32_t waited = block.cycles_since_update++;
  if (waited >= block.period_cycles + block.extrapolation_cycles) {
    block.phase = Phase::Idle;
    block.step = block.step_change = 0.0f;
  } else if (waited >= block.period_cycles + block.period_cycles / 2) {
    block.phase = Phase::Extrapolating;
  }
}

void ipl_cycl_fct(Ipl& block) {
  const IntFlo input = block.input.get();
  // Without an event, an update that repeats the old value cannot be told from no update.
  const bool is_update = block.event.par_id != 0 ? block.event_edge.changed(block.event.get())
                                                 : input != block.last_input;
  if (is_update) {
    take_update(block, input);
  } else if (block.phase != Phase::Idle) {
    wait_for_update(block);
  }
  block.step += block.step_change;
  block.result.set(block.result.position + block.step);
}

void start(const GdvAxis& axis, Ipl& block) {
  run_if<ipl_cycl_fct>(block, is_on(block));
  if (!is_on(block)) return;
  const auto in_cycles = [&](std::uint32_t time_us) {
    return round_saturate(static_cast<float>(time_us) / static_cast<float>(axis.cycle.us));
  };
  // The times are converted here and nowhere else, which is why their rows refuse a write while
  // the block is on. check_period asks for at least one cycle, as take_update divides by this
  // count.
  block.period_cycles = in_cycles(block.period_us);
  block.extrapolation_cycles = in_cycles(block.extrapolation_us);
  block.phase = Phase::Idle;
  block.step = block.step_change = 0.0f;
  // Input, event and output start out level, so the first cycle sees no false update and the
  // output does not creep up from an old position.
  block.last_input = block.input.get();
  block.event_edge.last = block.event.get();
  block.result.set(block.last_input);
}

DriveError check_period(const GdvAxis& axis, std::uint32_t period_us) {
  return check_range_ui4(period_us, axis.cycle.us, max_time_us);
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Ipl>;
constexpr auto while_off = refuse_while_on<Ipl>;

constexpr Row rows[] = {
    Row::parameter<&Ipl::mode>(IplMode)
        .guard<refuse_restart<Ipl>>()
        .one_of<Mode::Off, Mode::Linear, Mode::Ramped, Mode::SecondOrder>()
        .then<start>(),
    Row::input<&Ipl::input>(IplInput).guard<while_off>(),
    Row::parameter<&Ipl::period_us>(IplCycleTime).guard<while_off>().check<check_period>(),
    Row::parameter<&Ipl::extrapolation_us>(IplExtrapolationTime)
        .guard<while_off>()
        .range(0u, max_time_us),
    Row::reading<&Ipl::result, position>(IplResult),
    Row::reading<&Ipl::result, position, fraction>(IplResultFraction),
    Row::reading<&Ipl::result, real>(IplResultReal),
    Row::input<&Ipl::event>(IplEventInput).guard<while_off>(),
};

}  // namespace

void add_ipl_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
