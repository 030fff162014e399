// The set-value generator of the axis, whose output the position loop follows.
//
//   Stopped --start--> Active --profile ends--> WaitInPosition --time over--> Stopped
//
// A start is accepted in every state; a stop by the controller leads straight to Stopped.
#pragma once

#include <array>
#include <cstdint>

#include "io/digital_inputs.hpp"
#include "motion/generator.hpp"

namespace kvx10::gdv {

/// Which speeds and ramps a movement uses.
enum class MoveConfiguration : std::uint32_t {
  AxisLimits = 0,
  Basis = 1,
  FirstFree = 2,
  LastFree = 4,
  Halt = 5,  ///< Made by the halt command; cannot be selected.
};

enum class TriggerStopMode : std::uint32_t {
  Off = 0,
  BeforeTarget = 1,  ///< A trigger can shorten a positioning move, but not extend it.
  Always = 2,
};

/// Ends a movement at a distance behind the position at which a trigger came.
struct TriggerStopState {
  TriggerStopMode mode = TriggerStopMode::Off;
  std::int32_t distance = 0;
  std::uint32_t event = 0;
  std::int32_t target_difference = 0;  ///< By how much the trigger shortened the movement.

  /// Null unless armed. Set through `watch_trigger_edge`, which keeps `GdvAxis::watches_trigger`.
  const EdgeRecord* edge = nullptr;
  std::uint32_t armed_time_us = 0;  ///< Of the last edge before the start.
  std::int32_t armed_distance = 0;
};

/// Only hold their values: the drive never follows an address that a peer gives.
struct InternalTestValues {
  std::int32_t address = 0;
  std::int32_t unlock = 0;
  std::uint32_t type = 0;
};

struct AxisGenerator : Generator {
  static constexpr SpeedsAndRamps unset_rates{0, 0, epsilon, epsilon, epsilon, epsilon};

  explicit AxisGenerator(CamAutData& own_automat) : Generator{own_automat, false} {}

  static std::size_t free_index(MoveConfiguration configuration) {
    return to_underlying(configuration) - to_underlying(MoveConfiguration::FirstFree);
  }

  // What the cycle of a movement reads of its own shares a line: the limit switches' release,
  // the trigger stop, and the cam automat's position with the acceleration that it may ask for.
  std::uint32_t ignore_limit_switches = 0;
  float acceleration_stop_limit = 1e30f;  ///< units/s² that the cam automat may ask for
  TriggerStopState trigger_stop;
  IntFlo automat_position;

  SpeedsAndRamps limits = default_rates;
  float positive_end_deceleration = default_rates.positive_deceleration;  ///< units/s²
  float negative_end_deceleration = default_rates.negative_deceleration;  ///< units/s²
  float in_position_time = 0;                                             ///< s
  float stop_jolt_time = 0;                                               ///< s
  std::int32_t stop_event_minimum_us = 0;

  /// Per cycle.
  std::array<SpeedsAndRamps, 3> free_configurations{unset_rates, unset_rates, unset_rates};
  MoveConfiguration written_configuration = MoveConfiguration::FirstFree;
  MoveConfiguration basis_configuration = MoveConfiguration::Basis;
  MoveConfiguration automat_configuration = MoveConfiguration::AxisLimits;

  bool checks_limits = false;  ///< The running movement must stay within the axis limits.
  bool holds_lag_error = false;
  std::uint32_t in_position_countdown = 0;
  Flags<StatusBit> target_reached;

  PositionSource direct_position;
  InternalTestValues test;
};

void init_sgen_first(GdvAxis& axis);

/// Sets the edge that the trigger stop watches, null for none.
void watch_trigger_edge(GdvAxis& axis, const EdgeRecord* edge);

/// The generator's step of the drive cycle: the cam automat, then the set position.
void sgen_cycle(GdvAxis& axis);

/// Ends any movement at once and leaves the output where it is.
void stop_sgen_movement(GdvAxis& axis);

/// A move of the homing procedure, without checks and overrides. `direction` is -1, 0 or 1; the
/// others are in units/s and units/s². Its end is reported to `exec_v_move_ack`.
void refp_v_move_rqst(GdvAxis& axis, int direction, float speed, float acceleration);

/// Shows for a while in the status that the drive, not a command, has stopped the axis.
void init_abort_drive_event_bit(GdvAxis& axis);

/// Refuses while a movement runs or waits in position.
DriveError check_wr_move_active(const GdvAxis& axis);

/// Raises a stop's deceleration (units per cycle²) if the axis would pass a software end, and then
/// returns a warning.
DriveError check_increase_b_sw_end(const GdvAxis& axis, float& deceleration);

void sgen_reset_modulo_offset(GdvAxis& axis);

// Between the files of the generator.

/// Ends what is left of an earlier movement once a new one has started.
void leave_previous_move(AxisGenerator& generator);

/// Switches the cam automat off, and stops the axis if nothing else would.
void end_automat(GdvAxis& axis, bool stop_axis);

void add_move_commands(ParameterTable& table);

/// All the parameters of the axis's generator.
void add_generator_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
