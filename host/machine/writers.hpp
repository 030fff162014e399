// The writers of a completed machine's data modules.
#pragma once

#include <string>
#include <vector>

#include <kvx10/host/machine.hpp>

namespace kvx10::host {

/// The sections 2 and 1 of the configuration module.
[[nodiscard]] Buffer write_configuration(const Machine& machine);
[[nodiscard]] Buffer write_initial_parameters(const Machine& machine);

/// Writes the INIT parameter modules, and leaves in every axis the name of its own.
[[nodiscard]] std::vector<ModuleBytes> write_init_modules(Machine& machine);

/// Needs those names.
[[nodiscard]] std::string write_deployment(const Machine& machine);

}  // namespace kvx10::host
