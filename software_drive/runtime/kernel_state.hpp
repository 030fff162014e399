// What all axes of a kernel share.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <kvx10/gdv/kernel.hpp>

#include "runtime/pool.hpp"

namespace kvx10::gdv {

/// One software-drive interface: the axes that can see each other.
struct GdvIfRec {
  const GdvIfCfg* config = nullptr;
  GdvAxis* axes = nullptr;
  std::size_t axis_count = 0;
  std::array<std::uint8_t, 256> axis_number_of_station{};  ///< From 1; 0 = no such axis.

  /// Null when the station is not an axis of this interface.
  GdvAxis* axis_of_station(std::uint32_t station) const;
};

struct KernelState {
  static constexpr std::size_t system_variable_count = 10;

  KernelServices& services;
  const ParameterTable& parameters;
  std::span<GdvIfRec> interfaces{};
  Pool pool{};

  std::uint32_t cycle_us = 0;
  const std::uint32_t* time_counter = nullptr;
  std::uint32_t time_us = 0;  ///< The NC manager's time at the start of this cycle.
  std::uint32_t boot_state = to_underlying(BootState::BootLoader);

  std::uint32_t computing_time = 0;
  std::uint32_t peak_computing_time = 0;
  bool overload_logged = false;

  std::span<const void* const> published{};
  std::array<std::uint32_t, system_variable_count> system_variable_index{};

  std::uint32_t cycle_time_factor = 1;  ///< Of the network coupling; only holds its value.
  std::uint32_t network_life_sign_time = 0;
};

}  // namespace kvx10::gdv
