// What the library last wrote into the cam automat of an axis. Lengths are in drive units.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include <kvx10/par_id.hpp>

namespace kvx10::mc {

struct AutShadowEvent {
  std::uint8_t type = 0;
  std::uint8_t attribute = 0;
  std::uint8_t next_state = 0;
  std::uint32_t action = 0;
};

struct AutShadowState {
  std::uint16_t cam_index = 0;
  std::uint8_t compensation_mode = 0;
  std::int32_t master_factor = 1;
  std::int32_t slave_factor = 1;
  std::int32_t compensation_master_distance = 1;
  std::int32_t compensation_slave_distance = 0;
  std::uint16_t initial_repeat_count = 0;
  std::uint16_t repeat_count = 0;
  std::int32_t lead_in_distance = 0;
  ParId master{};
  bool limits_written = false;  ///< The compensation limits came from a data block.
  std::int32_t min_master_distance = 1;
  std::int32_t min_slave_distance = std::numeric_limits<std::int32_t>::min();
  std::int32_t max_slave_distance = std::numeric_limits<std::int32_t>::max();
  float min_slave_speed = 0;
  float max_slave_speed = 0;
  float max_slave_acceleration_1 = 0;
  float max_slave_acceleration_2 = 0;
  float jolt_time = 0;
  std::array<AutShadowEvent, 5> events{};
};

struct AutShadowGlobal {
  std::int32_t start_position = 0;
  std::int32_t start_interval = 1 << 24;
  std::array<std::int32_t, 5> relative_start_positions{};  ///< Counted from 1.
  std::int32_t start_distance = 0;
  float max_master_speed = 1;
  std::uint8_t start_state = 0;
  std::uint8_t start_event_mode = 0;
  ParId master{};
  ParId additive_master{};
  ParId additive_slave{};
  ParId slave_factor_source{};
  std::array<ParId, 4> event_sources{};
  ParId slave_latch_source{};
};

/// A value-initialised one, or any part of one, is the template: the drive's values after a reset.
struct AutShadow {
  AutShadowGlobal global;
  std::array<AutShadowState, 15> states{};
};

}  // namespace kvx10::mc
