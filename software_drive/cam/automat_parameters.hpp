// What the two files of the cam automat's parameter table share.
#pragma once

#include <cstdint>

#include "axis.hpp"
#include "cam/automat.hpp"

namespace kvx10::gdv {

/// Each row names two ParIDs: that of the axis's automat, then that of the virtual axis's.
using AutomatRow = ParRow<CamAutData>;

template <std::size_t Count>
void add_to_both_automats(ParameterTable& table, const AutomatRow (&rows)[Count]) {
  table.add<&GdvAxis::automat>(rows, 0);
  table.add<&GdvAxis::virtual_automat>(rows, 1);
}

/// A value that can be written but not read back.
template <auto... Path>
constexpr AutomatRow setting(ParIds ids) {
  return AutomatRow::parameter<Path...>(ids).write_only();
}

/// The largest factor, interval or distance that the automat takes.
inline constexpr std::int32_t max_automat_distance = max_integer - 1;

/// Guards the parameters that make up the structure of the programme.
inline DriveError refuse_while_active(const CamAutData& aut) {
  return aut.active() ? ErrorCode::NotWritableWhileCamActive : DriveError{};
}

/// The parameters of the selected state and of its selected event slot.
void add_automat_state_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
