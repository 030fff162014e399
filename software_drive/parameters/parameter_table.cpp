#include <cstring>

#include <kvx10/gdv/parameter_table.hpp>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t first_software_drive_id = 64200;

DriveError run(ParHook hook, const ParCall& call) { return hook ? hook(call) : DriveError{}; }

DriveError check_range(const ParIdTabRow& row, std::uint32_t word) {
  switch (row.range) {
    case ParIdTabRow::Range::Real:
      return check_range_fl(from_word<float>(word), from_word<float>(row.min),
                            from_word<float>(row.max));
    case ParIdTabRow::Range::Signed:
      return check_range_i4(from_word<std::int32_t>(word), from_word<std::int32_t>(row.min),
                            from_word<std::int32_t>(row.max));
    case ParIdTabRow::Range::Unsigned: return check_range_ui4(word, row.min, row.max);
    default: return {};
  }
}

}  // namespace

DriveError ParRef::read(GdvAxis& axis, ParId id, std::uint32_t& word) const {
  if (auto error = run(row->before_read, {axis, owner, ParWrite{id}})) return error;
  word = row->variable ? WordPointer{variable()}.get<std::uint32_t>() : 0;
  return {};
}

DriveError ParRef::write(GdvAxis& axis, const ParWrite& write) const {
  const ParCall call{axis, owner, write};
  if (auto error = run(row->guard, call)) return error;
  if (auto error = check_range(*row, write.slots[0])) return error;
  if (auto error = run(row->check, call)) return error;
  if (row->writer) {
    if (auto error = row->writer(call)) return error;
  } else {
    // Only `parameter` makes a writable row without a writer, and its variable is the owner's.
    std::memcpy(const_cast<void*>(variable()), write.slots.data(), sizeof(std::uint32_t));
  }
  return run(row->then, call);
}

ParRef ParameterTable::find(GdvAxis& axis, ParId id) const {
  const Entry& entry = entries_[slot_of(id)];
  if (!entry.row) return {};
  if (entry.locate) return {entry.row, entry.locate(axis)};

  void* instance = axis.function_blocks.find(*decode_dfb_par_id(id));
  return instance ? ParRef{entry.row, instance} : ParRef{};
}

const FunctionBlockType* ParameterTable::function_block_type(DfbClass type) const {
  const std::size_t index = to_underlying(type);
  return index < types_.size() && types_[index].construct ? &types_[index] : nullptr;
}

std::size_t ParameterTable::slot_of(ParId id) {
  const std::size_t number = to_underlying(id);
  if (number < common_ids) return number;
  if (const std::size_t own = number - first_software_drive_id; own < software_drive_ids) {
    return common_ids + own;
  }
  const auto address = decode_dfb_par_id(id);
  if (!address || to_underlying(address->par) >= dfb_class_count * max_dfb_parameters) {
    return no_slot;
  }
  return common_ids + software_drive_ids + to_underlying(address->par);
}

void ParameterTable::add_row(const ParIdTabRow& row, std::size_t instance, Locator locate) {
  const ParId id = row.ids.of_instance.at(instance);
  if (id != ParId::None && slot_of(id) != no_slot) entries_[slot_of(id)] = {&row, locate};
}

void ParameterTable::add_type(ParId any_parameter, FunctionBlockType type) {
  types_.at(to_underlying(dfb_class(decode_dfb_par_id(any_parameter).value().par))) = type;
}

}  // namespace kvx10::gdv
