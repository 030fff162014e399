// Starts a prepared movement in the very cycle in which a parameter changes from 0.
#pragma once

#include <cstdint>

#include "parameters/sources.hpp"
#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

enum class EventStartMode : std::uint32_t {
  Off = 0,
  Once = 1,
  WhenIdle = 2,  ///< Ignores events while the movement that it started is active.
  Always = 3,    ///< Every event restarts the movement.
};

struct EventStart {
  EventStartMode mode = EventStartMode::Off;
  IntegerSource event;
  IntegerSource position;
  RealSource speed;

  ParId command = ParId::None;
  bool command_takes_speed = false;

  std::int32_t last_event = 0;
  bool fired = false;
  CycFctElement element;
};

void add_event_start_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
