// ARITH: arithmetic on two positions.
#include <cmath>

#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

enum class Mode : std::uint32_t { Off, Add, Subtract, Multiply, WeightedSum, Divide };

struct Arith : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Mode mode = Mode::Off;
  PositionSource input1;
  PositionSource input2;
  float factor1 = 0.0f;
  float factor2 = 0.0f;
  PositionOutput result;  ///< a weighted sum and a quotient give only the real
};

void arith_mul_fct(PositionOutput& result, IntFlo a, IntFlo b) {
  result.set(wrapping_mul(a.whole, b.whole), a.fraction * static_cast<float>(b.whole) +
                                                 b.fraction * static_cast<float>(a.whole) +
                                                 a.fraction * b.fraction);
}

float quotient(float dividend, float divisor) {
  if (std::abs(divisor) < epsilon) divisor = divisor < 0.0f ? -epsilon : epsilon;
  return dividend / divisor;
}

void calculate(Arith& block) {
  const IntFlo a = block.input1.get();
  const IntFlo b = block.input2.get();
  PositionOutput& result = block.result;
  switch (block.mode) {
    using enum Mode;
    case Off: break;
    case Add: result.set(wrapping_add(a.whole, b.whole), a.fraction + b.fraction); break;
    case Subtract: result.set(wrapping_sub(a.whole, b.whole), a.fraction - b.fraction); break;
    case Multiply: arith_mul_fct(result, a, b); break;
    case WeightedSum: result.real = as_real(b) * block.factor2 + as_real(a) * block.factor1; break;
    case Divide: result.real = quotient(as_real(a), as_real(b)); break;
  }
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Arith>;

constexpr Row rows[] = {
    Row::parameter<&Arith::mode>(ArithMode)
        .at_most<to_underlying(Mode::Divide)>()
        .then<run_while_on<Arith, calculate>>(),
    Row::input<&Arith::input1>(ArithInput1),
    Row::input<&Arith::input2>(ArithInput2),
    Row::reading<&Arith::result, position>(ArithResult),
    Row::reading<&Arith::result, position, fraction>(ArithResultFraction),
    Row::reading<&Arith::result, real>(ArithResultReal),
    Row::parameter<&Arith::factor1>(ArithFactor1),
    Row::parameter<&Arith::factor2>(ArithFactor2),
};

}  // namespace

void add_arith_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
