// Lets one block serve axes and virtual axes, whose drive parameters have different ParIDs.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::mc {

/// A drive parameter by its meaning. The rows are in axis_pars.def.
enum class AxisPar : std::uint8_t {
#define KVX10_AXIS_PAR(name, index, on_axis, on_virtual_axis) name = index,
#include "frame/records/axis_pars.def"
#undef KVX10_AXIS_PAR
};

/// The ParIDs of one kind of axis, by `AxisPar`; `ParId::None` for what that kind lacks.
using McParIdTable = std::array<ParId, 112>;

constexpr McParIdTable make_par_id_table(bool is_virtual) {
  McParIdTable table{};
#define KVX10_AXIS_PAR(name, index, on_axis, on_virtual_axis) \
  table[index] = is_virtual ? ParId::on_virtual_axis : ParId::on_axis;
#include "frame/records/axis_pars.def"
#undef KVX10_AXIS_PAR
  return table;
}

inline constexpr McParIdTable axis_par_ids = make_par_id_table(false);
inline constexpr McParIdTable virtual_axis_par_ids = make_par_id_table(true);

}  // namespace kvx10::mc
