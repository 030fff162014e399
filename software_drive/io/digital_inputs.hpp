// What sits on top of the five digital inputs: active levels, forcing, quickstop and edge records.
#pragma once

#include <cstdint>

#include "runtime/axis_status.hpp"

namespace kvx10::gdv {

struct GdvAxis;

struct DigitalInputs {
  Flags<Input> forced;
  Flags<Input> active_high{Input::ReferenceSwitch, Input::PositiveEndSwitch,
                           Input::NegativeEndSwitch, Input::Trigger1, Input::Trigger2};
};

enum class Edge : std::uint8_t { BecameActive, BecameInactive };

/// Records an edge of `Input::Trigger1` or `Input::Trigger2`.
void get_trigger_time(GdvAxis& axis, Input trigger, Edge edge, std::uint32_t time_us);

}  // namespace kvx10::gdv
