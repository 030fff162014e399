// COUNT: counts the events of a comparison between two integers.
#include <limits>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

enum class Mode : std::uint32_t {
  // The comparison holds in any of these cases; at least one and at most two must be set.
  Less = 0x1,
  Equal = 0x2,
  Greater = 0x4,
  // With neither, every cycle in which it holds is an event.
  BecomesTrue = 0x10,
  BecomesFalse = 0x20,
  Down = 0x100,
};

constexpr Flags<Mode> comparisons{Mode::Less, Mode::Equal, Mode::Greater};
constexpr Flags<Mode> edges{Mode::BecomesTrue, Mode::BecomesFalse};

struct Count : CyclicBlock {
  explicit Count(GdvAxis& axis) : CyclicBlock{axis} {
    static_cast<void>(enable.bind(axis, ParId::ConstantOne));
  }

  bool holds() const {
    const std::int32_t a = input1.get();
    const std::int32_t b = input2.get();
    return mode.has(a < b ? Mode::Less : a == b ? Mode::Equal : Mode::Greater);
  }

  Flags<Mode> mode;
  IntegerSource input1;
  IntegerSource input2;
  IntegerSource set;
  IntegerSource enable;
  std::uint32_t set_value = 0;
  std::uint32_t max_value = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t compare_value = 0;

  std::uint32_t counter = 0;
  std::uint32_t compare_status = 0;
  std::uint32_t event_status = 0;
  bool was_enabled = false;
  bool held = false;
};

bool is_event(Flags<Mode> mode, bool held, bool holds) {
  if (!mode.has(edges)) return holds;
  return held != holds && mode.has(holds ? Mode::BecomesTrue : Mode::BecomesFalse);
}

std::uint32_t next_count(const Count& block) {
  if (block.mode.has(Mode::Down)) return block.counter == 0 ? block.max_value : block.counter - 1;
  return block.counter == block.max_value ? 0 : block.counter + 1;
}

void count_cycl_fct(Count& block) {
  const bool was_enabled = std::exchange(block.was_enabled, block.enable.get() != 0);
  if (!block.was_enabled) return;
  // What changed while the block was disabled is no event.
  if (!was_enabled) block.held = block.holds();
  if (block.set.get() != 0) block.counter = block.set_value;

  const bool held = std::exchange(block.held, block.holds());
  block.event_status = is_event(block.mode, held, block.held) ? 1 : 0;
  if (block.event_status != 0) block.counter = next_count(block);
  block.compare_status = block.counter == block.compare_value ? 1 : 0;
}

DriveError check_mode(std::uint32_t word) {
  const auto mode = Flags<Mode>::from_word(word);
  const bool is_valid = (comparisons | edges | Mode::Down).has_all(mode) && mode.has(comparisons) &&
                        !mode.has_all(comparisons);
  return is_valid ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

void start(Count& block) {
  block.held = block.holds();
  block.was_enabled = block.enable.get() != 0;
  block.element.run<count_cycl_fct>(block);
}

using enum DfbPar;
using Row = ParRow<Count>;

constexpr Row rows[] = {
    Row::parameter<&Count::mode>(CountMode).check<check_mode>().then<start>(),
    Row::input<&Count::input1>(CountInput1),
    Row::input<&Count::input2>(CountInput2),
    Row::input<&Count::set>(CountSetInput),
    Row::parameter<&Count::set_value>(CountSetValue),
    Row::parameter<&Count::max_value>(CountMaxValue),
    Row::parameter<&Count::compare_value>(CountCompareValue),
    Row::parameter<&Count::counter>(CountResult),
    Row::reading<&Count::compare_status>(CountCompareStatus),
    Row::reading<&Count::event_status>(CountEventStatus),
    Row::input<&Count::enable>(CountEnableInput),
};

}  // namespace

void add_count_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
