// The motor's holding brake: one command, and the delays after which the brake has followed it.
#pragma once

#include <cstdint>

#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

class ParameterTable;

enum class BrakeMode : std::uint32_t {
  Manual = 76,
  Automatic = 77,               ///< The controller operates the brake and waits for it.
  ManualAnyTime = 78,           ///< The brake command is allowed while the controller is on.
  AutomaticManualAnyTime = 79,  ///< Both.
};

struct Brake {
  BrakeMode mode = BrakeMode::Manual;
  float engaging_delay = 1;  ///< s
  float release_delay = 1;   ///< s

  bool release_commanded = false;
  bool released = false;
  std::int32_t release_cycles = 0;
  std::int32_t engage_cycles = 0;
  std::uint32_t status = 0;
  CycFctElement element;

  bool automatic() const {
    return mode == BrakeMode::Automatic || mode == BrakeMode::AutomaticManualAnyTime;
  }

  // The controller's side, which acts only in the automatic modes.
  void brake_on() { release_commanded = release_commanded && !automatic(); }
  void brake_off() { release_commanded = release_commanded || automatic(); }
  bool wait_brake_on() const { return automatic() && released; }
  bool wait_brake_off() const { return automatic() && !released; }
};

void add_brake_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
