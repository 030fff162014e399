// MUX: selects one of sixteen positions, and can hide the step between them.
#include <cmath>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t input_count = 16;

enum class Mode : std::uint32_t {
  Off,
  Plain,
  JumpFree,        ///< the step at a change of selection stays as an offset
  RampByGradient,  ///< the offset is taken away at a given speed
  RampByTime,      ///< the offset is taken away in a given time
};

/// Takes an offset to 0 in equal steps. Whole units and fraction go separately, so that a large
/// offset loses no precision and an R4 input's value stays in the fraction.
class OffsetRamp {
 public:
  OffsetRamp() = default;
  OffsetRamp(IntFlo offset, std::int32_t steps)
      : units_{offset.whole},
        fraction_{offset.fraction},
        units_step_{-static_cast<float>(offset.whole) / static_cast<float>(steps)},
        fraction_step_{-offset.fraction / static_cast<float>(steps)},
        steps_left_{steps} {}

  bool running() const { return steps_left_ > 0; }

  IntFlo step() {
    if (--steps_left_ == 0) return {};
    units_ += units_step_;
    fraction_ += fraction_step_;
    return {units_.whole, units_.fraction + fraction_};
  }

 private:
  IntFlo units_;
  float fraction_ = 0.0f;
  float units_step_ = 0.0f;
  float fraction_step_ = 0.0f;
  std::int32_t steps_left_ = 0;
};

struct Mux : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  /// A negative selector counts as a large one.
  std::uint32_t wanted() const {
    return std::min(static_cast<std::uint32_t>(selector.get()), max_selector);
  }

  Mode mode = Mode::Off;
  IntegerSource selector;
  std::uint32_t max_selector = 0;
  std::array<PositionSource, input_count> inputs{};
  float ramp_gradient = max_real;
  std::uint32_t ramp_time_us = 0;

  /// Neither is renormalised: speeds are routed through a MUX as R4 values, in the fraction.
  IntFlo output;
  IntFlo offset;
  std::uint32_t selection = 0;
  OffsetRamp ramp;
};

std::int32_t ramp_steps(const Mux& block, const CycleTime& cycle) {
  const float cycles = block.mode == Mode::RampByGradient
                           ? std::abs(as_real(block.offset)) / (block.ramp_gradient * cycle.seconds)
                           : static_cast<float>(block.ramp_time_us) / static_cast<float>(cycle.us);
  return std::min(round_saturate(cycles), max_integer - 1) + 1;
}

void mux_cycl_fct_std(Mux& block) { block.output = block.inputs[block.wanted()].get(); }

void mux_cycl_fct_komp(const GdvAxis& axis, Mux& block) {
  const std::uint32_t selection = block.wanted();
  const IntFlo input = block.inputs[selection].get();
  if (std::exchange(block.selection, selection) != selection) {
    block.offset = {wrapping_sub(block.output.whole, input.whole),
                    block.output.fraction - input.fraction};
    if (block.mode != Mode::JumpFree) block.ramp = {block.offset, ramp_steps(block, axis.cycle)};
  }
  if (block.ramp.running()) block.offset = block.ramp.step();
  block.output = {wrapping_add(input.whole, block.offset.whole),
                  input.fraction + block.offset.fraction};
}

void start(Mux& block) {
  if (!is_on(block)) return block.element.idle();
  block.offset = {};
  block.ramp = {};
  block.selection = block.wanted();
  if (block.mode == Mode::Plain) return block.element.run<mux_cycl_fct_std>(block);
  block.element.run<mux_cycl_fct_komp>(block);
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Mux>;

constexpr Row rows[] = {
    Row::parameter<&Mux::mode>(MuxMode).at_most<to_underlying(Mode::RampByTime)>().then<start>(),
    Row::input<&Mux::selector>(MuxSelectorInput),
    Row::parameter<&Mux::max_selector>(MuxMaxSelector).range(0u, input_count - 1),
    Row::reading<&Mux::output>(MuxOutput),
    Row::reading<&Mux::output, fraction>(MuxOutputFraction),
    Row::reading<&Mux::offset>(MuxOffset),
    Row::reading<&Mux::offset, fraction>(MuxOffsetFraction),
    Row::parameter<&Mux::ramp_gradient>(MuxRampGradient).range(epsilon, max_real),
    Row::parameter<&Mux::ramp_time_us>(MuxRampTime).range<std::uint32_t>(0, max_integer),
};

}  // namespace

void add_mux_block(ParameterTable& table) {
  table.add_function_block(rows);
  add_run<input_count>(
      table, []<std::size_t I>() { return Row::input<&Mux::inputs, at<I>>(MuxInput0 + I); });
}

}  // namespace kvx10::gdv
