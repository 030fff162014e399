// LOGIC: any logical function of four inputs, given as its truth table.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

struct Logic : CyclicBlock {
  // Runs from its creation on, as there is no mode that switches it off; a truth table of 0 gives
  // 0 for every row.
  explicit Logic(GdvAxis& axis) : CyclicBlock{axis} { element.run<&Logic::logic_cycl_fct>(*this); }

  // Input 1 is bit 0 of the row number, and any word other than 0 counts as true. Inputs of 1, 0,
  // 1, 0 select bit 5 of the table; 0x8888 is inputs 1 and 2 both true, whatever the others are.
  void logic_cycl_fct() {
    unsigned row = 0;
    for (unsigned i = 0; i < inputs.size(); ++i) row |= (inputs[i].bits() != 0 ? 1u : 0u) << i;
    result = (truth_table >> row) & 1;
  }

  std::uint32_t truth_table = 0;
  std::array<AnySource, 4> inputs{};
  std::uint32_t result = 0;
};

using enum DfbPar;
using Row = ParRow<Logic>;

constexpr Row rows[] = {
    Row::parameter<&Logic::truth_table>(LogicMode),
    Row::input<&Logic::inputs, at<0>>(LogicInput1),
    Row::input<&Logic::inputs, at<1>>(LogicInput2),
    Row::parameter<&Logic::result>(LogicResult).range(0u, 1u),
    Row::input<&Logic::inputs, at<2>>(LogicInput3),
    Row::input<&Logic::inputs, at<3>>(LogicInput4),
};

}  // namespace

void add_logic_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
