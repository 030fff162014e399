// Homing: finds a reference point on the machine and gives it the reference position.
//
// The procedure runs as a system function and moves the axis through speed moves of the generator.
// docs/homing.md has the diagram of its phases.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/flags.hpp>
#include <kvx10/gdv/int_flo.hpp>

#include "encoder/encoder.hpp"
#include "runtime/axis_status.hpp"
#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

enum class HomingMode : std::uint32_t {
  Direct = 0,           ///< Where the axis stands, or at the next reference pulse.
  ReferenceSwitch = 1,  ///< One edge of a switch that the axis can cross.
  SwitchGate = 2,       ///< The only edge of a switch, whose level tells on which side the axis is.
  EndSwitch = 4,
  Absolute = 5,
  DistanceCoded = 7,  ///< Needs other hardware.
  BlockByTorque = 9,  ///< Needs other hardware.
  BlockByLagError = 10,
  AbsoluteCorrected = 133,       ///< Also where the counter overflows between the software ends.
  DistanceCodedCorrected = 135,  ///< Needs other hardware.
};

enum class HomingBit : std::uint32_t {
  NegativeEdge =
      0x1,  ///< The switch is active on the edge's negative side; the negative end switch.
  NegativeSearch = 0x2,
  NegativeApproach = 0x4,  ///< From a block: the direction of the retreat.
  ReferencePulse = 0x8,
  NoReversal = 0x10,
};

enum class HomingPhase : std::uint8_t {
  Ending,           ///< Not homing, or braking after an abort.
  SearchAlong,      ///< Looks for the switch in the direction of the final approach.
  SearchAgainst,    ///< Looks for it the other way, or backs off for the final approach.
  Approach,         ///< Runs at the edge that counts.
  SearchBlock,      ///< Runs until the lag error shows the block.
  StopAtBlock,      ///< Brakes the set position, which has run into the block.
  Retreat,          ///< Leaves the block by the blocking distance.
  SearchPulse,      ///< Waits for a reference pulse beyond the blocking distance.
  StopAtReference,  ///< Has the reference and brakes.
  Apply,            ///< Sets the position in the next run of the system function.
};

/// Speeds in units/s, accelerations in units/s², lag errors in units.
struct HomingParameters {
  /// -1 or 1, as the bit for that direction says.
  int direction(HomingBit negative) const { return bits.has(negative) ? -1 : 1; }
  int edge_side() const { return direction(HomingBit::NegativeEdge); }
  int search_direction() const { return direction(HomingBit::NegativeSearch); }
  int approach_direction() const { return direction(HomingBit::NegativeApproach); }

  bool is_absolute() const {
    return is_one_of(mode, HomingMode::Absolute, HomingMode::AbsoluteCorrected);
  }
  bool uses_block() const {
    return is_one_of(mode, HomingMode::BlockByTorque, HomingMode::BlockByLagError);
  }
  bool uses_pulse() const { return bits.has(HomingBit::ReferencePulse); }
  bool may_reverse() const { return !bits.has(HomingBit::NoReversal); }

  std::int32_t position = 0;
  HomingMode mode = HomingMode::Direct;
  Flags<HomingBit> bits;
  float search_speed = 0;
  float trigger_speed = 0;
  float acceleration = 0;
  float blocking_distance = 0;  ///< In encoder revolutions.
  float block_lag_error = 0;
  float stop_lag_error = 0;
};

struct Homing {
  HomingParameters parameters;
  float pulse_distance = 0;  ///< Revolutions from the end of the blocking distance to the pulse.

  HomingPhase phase = HomingPhase::Ending;
  bool moves = false;  ///< False while the axis is turned by hand to a reference pulse.
  float speed = 0;     ///< Of the move in progress; 0 while braking.
  bool slows_at_next_edge = false;
  bool started_on_switch = false;
  bool reversed_at_end_switch = false;

  Flags<Input> watched;
  Flags<Input> last_inputs;

  IntFlo edge_position;  ///< Where the blocking distance begins.
  IntFlo offset;         ///< What turns the position at the reference point into its name.
  std::optional<CountingRangeCorrection> correction;

  // What the limits are outside of homing against a block.
  float saved_lag_error_limit = 0;
  float saved_speed_error_limit = 0;

  CycFctElement element;
};

bool homing_active(const GdvAxis& axis);

/// Starts the procedure, whose parameters have been checked. A refusal leaves nothing running.
DriveError start_homing(GdvAxis& axis);

/// The generator reports the end of a homing move.
void exec_v_move_ack(GdvAxis& axis);

/// Ends a running procedure, whose move the caller has stopped.
void stop_refp(GdvAxis& axis);

void add_homing_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
