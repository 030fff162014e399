// EVWR: writes a value to a parameter when an event input takes a given level.
#include "function_blocks/block.hpp"
#include "runtime/edge_detector.hpp"

namespace kvx10::gdv {
namespace {

enum class Mode : std::uint32_t { Off, OnEdge, WhileAtLevel };

struct Evwr : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  IntegerSource event;
  AnySource input;
  std::int32_t level = 1;
  CyclicTarget target;
  Mode mode = Mode::OnEdge;  ///< the motion library relies on this default and never writes it
  EdgeDetector edge;
};

bool takes_one_value(const ParIdTabRow& row) { return row.kind == ParIdTabRow::Kind::Value; }

/// A list gets the input's word as it is.
std::uint32_t converted(const AnySource& input, const ParIdTabRow& target) {
  if (!takes_one_value(target)) return input.bits();
  if (target.type() == ParType::R4) return to_word(as_real(input));
  return input.is_real() ? to_word(saturate(input.real())) : input.bits();
}

void cycle(GdvAxis& axis, Evwr& block) {
  const std::int32_t event = block.event.get();
  const bool is_due = block.edge.changed(event) || block.mode == Mode::WhileAtLevel;
  if (!is_due || event != block.level) return;
  const CyclicTarget& target = block.target;
  // There is nobody to answer a refusal to.
  static_cast<void>(target.write(axis, converted(block.input, *target.parameter.row)));
}

void set_cycl_fct(Evwr& block) { run_if<cycle>(block, is_on(block) && block.target.parameter); }

void start(Evwr& block) {
  block.edge.last = block.event.get();
  set_cycl_fct(block);
}

/// A number of type 1 to 8, or a list of values (type 12).
bool can_be_target(const ParIdTabRow& row) {
  return takes_one_value(row) ? is_number(row.type()) : row.kind == ParIdTabRow::Kind::List;
}

DriveError evwr_wr_wr_parid(GdvAxis& axis, Evwr& block, ParId id) {
  CyclicTarget target;
  if (id != ParId::None) {
    if (auto error = target.bind(axis, id)) return error;
    if (!can_be_target(*target.parameter.row)) return {ErrorCode::InvalidCyclicWriteParId, id};
  }
  block.target = target;
  return {};
}

using enum DfbPar;
using Row = ParRow<Evwr>;

constexpr Row rows[] = {
    Row::input<&Evwr::event>(EvwrEventInput),
    Row::input<&Evwr::input>(EvwrInput),
    Row::parameter<&Evwr::level>(EvwrEventLevel),
    Row::parameter<&Evwr::target, &CyclicTarget::par_id>(EvwrTarget)
        .writer<evwr_wr_wr_parid>()
        .then<set_cycl_fct>(),
    Row::parameter<&Evwr::mode>(EvwrMode)
        .range(0u, to_underlying(Mode::WhileAtLevel))
        .then<start>(),
};

}  // namespace

void add_evwr_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
