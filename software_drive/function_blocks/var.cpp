// VAR: variables for other blocks and the cam automat to read.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

// Offers four variables of each of four kinds as plain parameters; no cyclic function is involved,
// so a value stays until it is written again.
constexpr std::size_t per_type = 4;

struct Var {
  std::array<std::int32_t, per_type> integers;
  std::array<float, per_type> reals;
  std::array<std::int32_t, per_type> shorts;
  std::array<std::uint32_t, per_type> bytes;
};

template <auto Variables, DfbPar First>
void add_variables(ParameterTable& table) {
  add_run<per_type>(
      table, []<std::size_t I>() { return ParRow<Var>::parameter<Variables, at<I>>(First + I); });
}

}  // namespace

void add_var_block(ParameterTable& table) {
  add_variables<&Var::integers, DfbPar::VarInteger0>(table);
  add_variables<&Var::reals, DfbPar::VarReal0>(table);
  add_variables<&Var::shorts, DfbPar::VarShort0>(table);
  add_variables<&Var::bytes, DfbPar::VarByte0>(table);
}

}  // namespace kvx10::gdv
