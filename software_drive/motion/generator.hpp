// A set-value generator: what the axis and the virtual axis have in common.
//
// It has a profile and a cam automat, one of which produces the set position, and keeps the status
// bits of the movement. Which starts are allowed, and how a movement ends, is for the two to say.
#pragma once

#include <cstdint>

#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/gdv/drive_error.hpp>

#include "cam/automat.hpp"
#include "motion/event_start.hpp"
#include "motion/position_period.hpp"
#include "motion/profile.hpp"

namespace kvx10::gdv {

class DrvErrorFifo;

enum class GeneratorState : std::uint8_t { Stopped, Active, WaitInPosition };

enum class Move : std::uint8_t {
  Positioning,     ///< To the absolute target.
  Speed,           ///< At a commanded speed; at speed 0 it is a halt.
  CyclicSpeed,     ///< At the speed that a parameter gives.
  CyclicPosition,  ///< After the position that a parameter gives, within the limits.
  DirectPosition,  ///< To the position that a parameter gives, without any limit.
  Homing,
  Automat,
  Stop,  ///< Only of the virtual axis; the axis is stopped by its controller.
};

struct MoveRequest {
  Move move = Move::Positioning;
  float speed = 0;  ///< Of a speed move, in units per cycle.
  bool filtered = true;
  bool moving_target = false;  ///< Of a cyclic position move.
};

/// The value that starts a movement with cyclic set values.
enum class CyclicStart : std::uint16_t {
  StandingTarget = 1,
  Unchecked = 2,   ///< The basis movement parameters may exceed the axis limits.
  Unfiltered = 3,  ///< Unchecked as well.
  SpeedControl = 4,
  UnfilteredSpeedControl = 5,
  Standard = 260,
};

enum class AutomatCommand : std::uint16_t { Start = 260, Stop = 261, Restart = 273 };

struct OverrideSetting {
  static constexpr std::uint16_t max_value = 2 * Override::full;
  static constexpr float factor_of(std::uint16_t value) {
    return static_cast<float>(value) * 1e-4f;
  }

  float factor() const { return factor_of(static_cast<std::uint16_t>(value)); }

  std::uint32_t value = Override::full;
};

/// In units/s and units/s².
inline constexpr SpeedsAndRamps default_rates{200000, 200000, 500000, 500000, 500000, 500000};

struct Generator {
  Generator(CamAutData& own_automat, bool of_virtual_axis)
      : automat{own_automat},
        is_virtual{of_virtual_axis},
        bits{of_virtual_axis ? virtual_axis_status_bits : real_axis_status_bits} {}

  bool active() const { return state == GeneratorState::Active; }
  bool runs(Move kind) const { return active() && move == kind; }

  /// Whether a movement runs that takes its limits, and the overrides, from the generator.
  bool runs_basis_move() const {
    using enum Move;
    return active() && is_one_of(move, Positioning, Speed, CyclicSpeed, CyclicPosition);
  }

  /// Where a relative move counts from.
  std::int32_t relative_base() const {
    return runs(Move::Positioning) ? spf.target.whole : spf.output_position.whole;
  }

  /// The absolute position that `target_position` means for a move with `rates` (per cycle).
  std::int64_t periodic_target(SpfRecord::Motion from, const SpeedsAndRamps& rates) const;

  /// Gives a running basis move the planned limits and the commanded speed, with the overrides.
  void refresh_overrides();

  /// Feeds the profile its cyclic input, if it has one, and advances it.
  StepResult step();

  // What every cycle reads comes first and shares a line, once the generator begins on one.
  CamAutData& automat;
  const bool is_virtual;
  /// The automat's `started()`, which it keeps here (`AutomatOwner::started`).
  bool automat_started = false;
  GeneratorState state = GeneratorState::Stopped;
  Move move = Move::Positioning;
  Flags<StatusBit> movement_active;
  std::uint32_t event_start_status = 0;  ///< 1 while armed.
  /// The virtual axis's output speed in units/s, which a monitor reports every cycle. The axis
  /// reports its position loop's set speed instead and leaves this 0.
  float speed = 0;
  /// The profile begins with its output position and speed, which every cycle reads; here they
  /// share a line with the state above instead of lying behind the settings below.
  SpfRecord spf;

  /// Which of the status bits are this generator's.
  const AxisStatusBits bits;

  SpeedsAndRamps basis = default_rates;
  ProfileLimits planned;  ///< Of the running movement, per cycle and without override.
  OverrideSetting speed_override;
  OverrideSetting acceleration_override;

  // The last command.
  std::int32_t target_position = 0;
  std::int32_t relative_distance = 0;
  IntFlo absolute_target;

  PositionSource cyclic_position;
  RealSource cyclic_speed;
  PositionPeriod period;
  EventStart event_start;

  std::int32_t stop_event_remaining_us = 0;
  CycFctElement stop_event_element;
};

DrvErrorFifo& errors_of(GdvAxis& axis, const Generator& generator);

/// Starts a movement that has passed its checks, or changes a running one over to it.
void launch(GdvAxis& axis, Generator& generator, const MoveRequest& request,
            const ProfileLimits& limits);

/// Hands the set position to the cam automat, which now stands at `position`.
void couple_automat(GdvAxis& axis, Generator& generator, IntFlo position);

/// Enters the active state and shows it.
void show_started(GdvAxis& axis, Generator& generator, Move move);

/// Enters the stopped state and shows it.
void show_stopped(GdvAxis& axis, Generator& generator);

/// Shows for a while in the status that the drive, not a command, has stopped the movement.
void init_abort_drive_event_bit(GdvAxis& axis, Generator& generator);

/// Reads the value of the command that starts a cyclic position move.
DriveError make_cyclic_position_request(CyclicStart start, MoveRequest& request);

// Guards, checks and effects for the rows of both generators.
DriveError check_stopped(const Generator& generator);
DriveError check_jolt_time(const GdvAxis& axis, float time);
DriveError check_speed_override(std::uint16_t value);
DriveError check_acceleration_override(std::uint16_t value);
void restart_jolt_filter(const GdvAxis& axis, Generator& generator);
void limit_automat(Generator& generator);

/// The parameters that mean the same on both generators.
void add_common_generator_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
