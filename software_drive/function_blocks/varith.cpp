// VARITH: the sum or the scalar product of two vectors of reals.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

// Combines two input vectors each cycle, either element by element or into one number. Writing the
// mode selects the cyclic function through choose_function, while the dimension is read afresh by
// the loops and so takes effect without a restart. Its range of 1 to 5 keeps them inside the
// arrays.
constexpr std::uint32_t max_dimension = 5;

enum class Mode : std::uint32_t { Off = 0, Sum = 1, ScalarProduct = 3 };

struct Varith : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Mode mode = Mode::Off;
  std::uint32_t dimension = 1;
  std::array<RealSource, max_dimension> a{};
  std::array<RealSource, max_dimension> b{};
  std::array<float, max_dimension> results{};
};

// Only the first elements, up to the dimension, are written; the others keep their last value.
void varith_add_fct(Varith& block) {
  for (std::size_t i = 0; i < block.dimension; ++i) {
    block.results[i] = block.a[i].get() + block.b[i].get();
  }
}

// For (1, 2) and (3, 4) the result is 3 + 8 = 11. It goes to the first result only, and is summed
// locally so that no partial sum is stored there.
void varith_dot_fct(Varith& block) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < block.dimension; ++i) sum += block.a[i].get() * block.b[i].get();
  block.results[0] = sum;
}

void choose_function(Varith& block) {
  if (block.mode == Mode::Sum) return block.element.run<varith_add_fct>(block);
  run_if<varith_dot_fct>(block, is_on(block));
}

using enum DfbPar;
using Row = ParRow<Varith>;

constexpr Row rows[] = {
    Row::parameter<&Varith::mode>(VarithMode)
        .one_of<Mode::Off, Mode::Sum, Mode::ScalarProduct>()
        .then<choose_function>(),
    Row::parameter<&Varith::dimension>(VarithDimension).range(1u, max_dimension),
};

}  // namespace

void add_varith_block(ParameterTable& table) {
  table.add_function_block(rows);
  add_run<max_dimension>(
      table, []<std::size_t I>() { return Row::input<&Varith::a, at<I>>(VarithInputA1 + I); });
  add_run<max_dimension>(
      table, []<std::size_t I>() { return Row::input<&Varith::b, at<I>>(VarithInputB1 + I); });
  add_run<max_dimension>(table, []<std::size_t I>() {
    return Row::reading<&Varith::results, at<I>>(VarithResult1 + I);
  });
}

}  // namespace kvx10::gdv
