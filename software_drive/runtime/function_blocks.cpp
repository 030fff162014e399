#include "runtime/function_blocks.hpp"

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

using Row = ParRow<GdvAxis>;
constexpr Row rows[] = {Row::command<fctblk_create>(ParId::CreateFunctionBlock)};

}  // namespace

DriveError fctblk_create(GdvAxis& axis, ParId id) {
  const auto address = decode_dfb_par_id(id);
  const FunctionBlockType* type =
      address ? axis.kernel.parameters.function_block_type(dfb_class(address->par)) : nullptr;
  if (!type) return ErrorCode::ParameterOutOfRange;

  void*& instance = axis.function_blocks.find(*address);
  if (instance) return {};
  instance = axis.kernel.pool.allocate(type->size);
  if (!instance) return ErrorCode::DriveOutOfMemory;
  type->construct(instance, axis);
  return {};
}

void add_function_block_framework_parameters(ParameterTable& table) { table.add(rows); }

}  // namespace kvx10::gdv
