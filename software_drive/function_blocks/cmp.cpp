// CMP: tells whether a value lies below, inside or above a window, with hysteresis.
#include <optional>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

/// The regions in which the result is 1.
enum class Mode : std::uint32_t {
  Below = 1,
  Inside = 2,
  Above = 4,
  AwaitChange = 8,  ///< the result stays as it is until the comparison has changed once
};

struct Cmp : CyclicBlock {
  explicit Cmp(GdvAxis& axis) : CyclicBlock{axis} { element.run<&Cmp::compare>(*this); }

  /// Whether the input is in a region of result 1, with these regions widened by `margin`.
  bool matches(float margin) const {
    const float x = as_real(input);
    const bool reaches_lower = x >= threshold - window + (mode.has(Mode::Below) ? margin : -margin);
    const bool is_above = x > threshold + window + (mode.has(Mode::Above) ? -margin : margin);
    if (reaches_lower) return mode.has(is_above ? Mode::Above : Mode::Inside);
    // Both at once: the widened outer regions overlap.
    return is_above || mode.has(Mode::Below);
  }

  void compare() { result = matches(result != 0 ? hysteresis : 0.0f) ? 1 : 0; }

  void await_change() {
    const bool now = matches(0.0f);
    if (!first_match) first_match = now;
    if (now != *first_match) element.run<&Cmp::compare>(*this);
  }

  void start() {
    first_match.reset();
    if (mode.has(Mode::AwaitChange)) return element.run<&Cmp::await_change>(*this);
    element.run<&Cmp::compare>(*this);
  }

  AnySource input;
  float threshold = 0.0f;
  float window = 0.0f;  ///< half the width
  float hysteresis = 0.0f;
  Flags<Mode> mode;
  std::uint32_t result = 0;
  std::optional<bool> first_match;
};

using enum DfbPar;
using Row = ParRow<Cmp>;

constexpr Row rows[] = {
    Row::input<&Cmp::input>(CmpInput),
    Row::parameter<&Cmp::threshold>(CmpThreshold),
    Row::parameter<&Cmp::window>(CmpWindow).range(0.0f, max_real),
    Row::parameter<&Cmp::hysteresis>(CmpHysteresis).range(0.0f, max_real),
    Row::parameter<&Cmp::mode>(CmpMode).range(0u, 0b1111u).then<&Cmp::start>(),
    Row::reading<&Cmp::result>(CmpResult),
};

}  // namespace

void add_cmp_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
