// MINMAX: the smallest or largest of up to four values, all integers or all reals.
#include <cmath>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t input_count = 4;

enum class Mode : std::uint32_t { Off = 0, Minimum = 1, Maximum = 2, MaximumMagnitude = 4 };

struct Minmax : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  // Input 1 decides for the whole block which kind is compared and which result is written.
  bool is_real() const { return inputs[0].is_real(); }

  Mode mode = Mode::Off;
  std::array<AnySource, input_count> inputs{};
  std::int32_t integer_result = 0;
  float real_result = 0.0f;
};

float magnitude(float value) { return std::abs(value); }
std::int32_t magnitude(std::int32_t value) { return wrapping_abs(value); }

// Needs a connected input 1, which check_mode sees to before the block runs. In MaximumMagnitude
// the result is the magnitude itself: -7 and 5 give 7.
template <class T>
T extreme(const Minmax& block) {
  const auto value_of = [&](const AnySource& input) {
    const T value = input.word.get<T>();
    return block.mode == Mode::MaximumMagnitude ? magnitude(value) : value;
  };
  T best = value_of(block.inputs[0]);
  for (const AnySource& input : connected(block.inputs).subspan(1)) {
    const T value = value_of(input);
    // The two tests differ for a real that is no number: the minimum takes it and lets the next
    // value replace it, while the maximum passes over it unless it came first.
    if (block.mode == Mode::Minimum ? !(best <= value) : best < value) best = value;
  }
  return best;
}

// The result of the other kind keeps its last value.
void cycle(Minmax& block) {
  if (block.is_real()) {
    block.real_result = extreme<float>(block);
  } else {
    block.integer_result = extreme<std::int32_t>(block);
  }
}

DriveError unsuitable(const AnySource& input) {
  return {ErrorCode::InvalidCyclicReadParId, input.par_id};
}

DriveError check_mode(const Minmax& block, Mode mode) {
  if (mode == Mode::Off) return {};
  if (!is_one_of(mode, Mode::Minimum, Mode::Maximum, Mode::MaximumMagnitude)) {
    return ErrorCode::ParameterOutOfRange;
  }
  if (connected(block.inputs).empty()) return necessary(DfbPar::MinmaxInput1);
  // Input 1 may have changed its kind since the others were compared with it.
  for (const AnySource& input : connected(block.inputs)) {
    if (input.is_real() != block.is_real()) return unsuitable(input);
  }
  return {};
}

// Binds into a local first, so a refused id leaves the old input in place. Unsigned integers are
// refused because the comparison reads the word as signed. Inputs 2 to 4 must match input 1 in
// being real or not, while None is accepted and disconnects.
template <std::size_t Index>
DriveError minmax_wr_in_parid(GdvAxis& axis, Minmax& block, ParId id) {
  AnySource input;
  if (auto error = input.bind(axis, id)) return error;
  const bool is_signed = input.is_real() || is_signed_integer(input.type);
  const bool matches = Index == 0 || input.is_real() == block.is_real();
  if (id != ParId::None && !(is_signed && matches)) return unsuitable(input);
  block.inputs[Index] = input;
  return {};
}

using enum DfbPar;
using Row = ParRow<Minmax>;

constexpr Row rows[] = {
    Row::parameter<&Minmax::mode>(MinmaxMode)
        .check<check_mode>()
        .then<run_while_on<Minmax, cycle>>(),
    Row::parameter<&Minmax::integer_result>(MinmaxOutput),
    Row::parameter<&Minmax::real_result>(MinmaxOutputReal),
};

}  // namespace

void add_minmax_block(ParameterTable& table) {
  table.add_function_block(rows);
  // The index is a template argument because each input needs a writer of its own; the four ids
  // follow one another from MinmaxInput1.
  add_run<input_count>(table, []<std::size_t I>() {
    return Row::input<&Minmax::inputs, at<I>>(MinmaxInput1 + I)
        .template guard<refuse_while_on<Minmax>>()
        .template writer<minmax_wr_in_parid<I>>();
  });
}

}  // namespace kvx10::gdv
