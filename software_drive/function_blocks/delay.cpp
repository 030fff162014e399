// DELAY: gives a position back a whole number of cycles later.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t max_cycles = 150;

struct Delay : CyclicBlock {
  explicit Delay(GdvAxis& axis) : CyclicBlock{axis} { element.run<&Delay::delay_cycl_fct>(*this); }

  void delay_cycl_fct() {
    oldest = (oldest + 1) % ring.size();
    ring[(oldest + cycles) % ring.size()] = input.get();
    result.set(ring[oldest]);
  }

  PositionSource input;
  float time = 0.0f;  ///< s
  PositionOutput result;
  std::size_t cycles = 0;
  std::size_t oldest = 0;
  std::array<IntFlo, max_cycles + 1> ring{};
};

DriveError delay_wr_time(const GdvAxis& axis, Delay& block, float time) {
  const float cycle = axis.cycle.seconds;
  if (auto error = check_range_fl(time, 0.0f, max_cycles * cycle)) return error;
  block.cycles = std::min(round_saturate<std::size_t>(time / cycle), max_cycles);
  block.time = static_cast<float>(block.cycles) * cycle;
  return {};
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Delay>;

constexpr Row rows[] = {
    Row::input<&Delay::input>(DelayInput),
    Row::parameter<&Delay::time>(DelayTime).writer<delay_wr_time>(),
    Row::reading<&Delay::result, position>(DelayResult),
    Row::reading<&Delay::result, position, fraction>(DelayResultFraction),
    Row::reading<&Delay::result, real>(DelayResultReal),
};

}  // namespace

void add_delay_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
