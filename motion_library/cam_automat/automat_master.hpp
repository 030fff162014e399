// The master of an automat program as the configuration and data blocks choose it.
#pragma once

#include "frame/automat/units.hpp"
#include "frame/block.hpp"

namespace kvx10::mc {

/// The units in which master values count: the master axis's, or a ParID's.
[[nodiscard]] inline const McModulo& master_units(const McObj& master, ParId master_par_id) {
  return master_par_id != ParId::None ? par_id_units : master.modulo;
}

/// The checks of a busy configuration block on both axes.
[[nodiscard]] inline CheckMultiRecord unchanged_axes(AxisRef master_input, AxisRef slave_input,
                                                     ParId master_par_id, ParId started_with) {
  const bool slave_stands_in = master_par_id != ParId::None && master_input == AxisRef{};
  return {.checks = Check::AxisUnchanged | Check::Initialised,
          .master_par_id_changed = master_par_id != started_with,
          .master_input = slave_stands_in ? nullptr : master_input.get(),
          .slave_input = slave_input.get()};
}

}  // namespace kvx10::mc
