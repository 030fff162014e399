// The set-value generator of the axis.
#pragma once

#include <cstdint>

#include <kvx10/gdv/drive_error.hpp>
#include <kvx10/gdv/int_flo.hpp>

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

/// The working record of a generator. Speeds are in units per cycle.
struct SpfRecord {
  IntFlo output_position;
  float output_speed = 0;
  float output_acceleration = 0;
  IntFlo position;      ///< Before the jolt filter.
  float jolt_time = 0;  ///< s
};

/// Limits as written, in units/s and units/s².
struct MoveLimits {
  float positive_speed = 200000;
  float negative_speed = 200000;
  float positive_acceleration = 500000;
  float positive_deceleration = 500000;
  float negative_acceleration = 500000;
  float negative_deceleration = 500000;
};

struct AxisGenerator {
  SpfRecord spf;
  MoveLimits limits;
  MoveLimits basis;
  float stop_jolt_time = 0;  ///< s
  std::uint32_t ignore_limit_switches = 0;
  std::uint32_t movement_active = 0;
  std::uint32_t event_start_status = 0;
};

void init_sgen_first(GdvAxis& axis);
void sgen_cycle(GdvAxis& axis);

/// Ends any movement at once and leaves the output where it is.
void stop_sgen_movement(GdvAxis& axis);

/// Shows for a while in the status that the drive, not a command, has stopped the axis.
void init_abort_drive_event_bit(GdvAxis& axis);

/// Refuses while a movement runs or waits in position.
DriveError check_wr_move_active(const GdvAxis& axis);

/// Raises a stop's deceleration (units per cycle²) if the axis would pass a software end, and then
/// returns a warning.
DriveError check_increase_b_sw_end(const GdvAxis& axis, float& deceleration);

void sgen_reset_modulo_offset(GdvAxis& axis);

void add_generator_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
