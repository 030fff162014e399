// Turns a machine's description into one that leaves nothing open, or refuses it.
#pragma once

#include <string>

#include <kvx10/host/machine.hpp>

namespace kvx10::host {

/// The same machine with every default spelled out: its task classes and tick, the interfaces and
/// drives that its axes are on, and their cycles. Throws `std::invalid_argument` with the name of
/// the axis and the field when the machine cannot work.
[[nodiscard]] Machine completed(Machine machine);

/// The variable in which the software drive looks for an axis's hardware.
[[nodiscard]] std::string hardware_variable_of(const AxisDescription& axis);

/// The class that runs a software-drive axis of a completed machine.
[[nodiscard]] TaskClass task_class_of(const Machine& machine, const AxisDescription& axis);

}  // namespace kvx10::host
