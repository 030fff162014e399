// Copies of drive parameters as the drive last confirmed them, so that a list can leave out what
// has not changed. The initial values are those of a drive that has just started.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/par_id.hpp>

namespace kvx10::mc {

struct EventStartShadows {
  ParId event_source{};
  ParId position_source{};
  ParId speed_source{};
  ParId command{};
  // Of the comparator and the variables that the event moves share.
  ParId compare_input{};
  std::uint16_t compare_mode = 0;
  std::int32_t target = 0;
  float speed = 0;
};

struct TorqueShadows {
  ParId source{};
  float torque = 0;
  float ramp = 0;
  float min_speed = 0;
  float max_speed = 0;
  float speed_rate = 0;
};

/// Of the profile generator that makes an offset over a master zone.
struct OffsetZoneShadows {
  float max_master_speed = 1;
  float max_acceleration = 1;
  float max_speed = 1;
  float zone_start = 0;
  float zone_end = 1073741824.0f;
  std::int32_t master_interval = 1 << 30;
};

/// The inputs of the dwell blocks' networks that follow the block's inputs (the others are written
/// once, when the instance is created).
struct CamDwellNetworkShadows {
  ParId arith0_input1{};
  float cmp0_threshold = 0;
  ParId cmp1_input{};
  ParId logic2_input1{};
};

struct AutoCamDwellNetworkShadows {
  ParId cmp0_input{};
  ParId logic1_input1{};
};

/// Of `MC_QX_CamIn`'s network: the master value and the lead-out position.
struct CamInNetworkShadows {
  ParId arith0_input1{};
  float cmp0_threshold = 0;
};

/// Of `MC_QX_CamTransition`'s network: the master value, the leave threshold and the sources of
/// the leave and start requests.
struct CamTransitionNetworkShadows {
  ParId arith0_input1{};
  float cmp0_threshold = 0;
  ParId cmp1_input{};
  ParId logic3_input1{};
};

/// The sources of the offset-velocity block's network, which follow its inputs.
struct OffsetVelocityNetworkShadows {
  ParId positive{};
  ParId negative{};
  ParId speed_for_negation{};
  ParId speed{};
};

struct NetworkShadows {
  CamInNetworkShadows cam_in;
  OffsetVelocityNetworkShadows offset_velocity;
  CamTransitionNetworkShadows cam_transition;
  CamDwellNetworkShadows cam_dwell;
  AutoCamDwellNetworkShadows auto_cam_dwell;
};

struct DriveShadows {
  std::array<std::uint8_t, 5> trigger_stop{};  ///< Distance and event.
  std::uint8_t period_direction = 0;
  // With which the drive takes over a turning motor, as when torque mode ends.
  float enable_positive_deceleration = 0;
  float enable_negative_deceleration = 0;
  EventStartShadows event_start;
  TorqueShadows torque;
  OffsetZoneShadows offset_zone;
};

}  // namespace kvx10::mc
