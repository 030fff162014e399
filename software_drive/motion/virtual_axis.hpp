// The virtual axis: a second generator without motor, controller, limit values or software ends,
// whose position serves other functions as an input, most often a cam automat as its master.
#pragma once

#include <array>
#include <cstdint>

#include "control/stop.hpp"
#include "motion/generator.hpp"

namespace kvx10::gdv {

struct VirtualAxis : Generator {
  explicit VirtualAxis(CamAutData& own_automat) : Generator{own_automat, true} {}

  std::uint32_t written_stop = 0;
  std::array<StopRamp, 4> stop_ramps{StopRamp::BasisJoltLimited, StopRamp::BasisJoltLimited,
                                     StopRamp::BasisJoltLimited, StopRamp::BasisJoltLimited};
};

void init_vax1_first(GdvAxis& axis);

/// The virtual axis's step of the drive cycle.
void vax1_cycle(GdvAxis& axis);

/// Brakes with the basis decelerations, and shows that the drive has stopped the movement.
void abort_movement_vax1(GdvAxis& axis);

void add_virtual_axis_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
