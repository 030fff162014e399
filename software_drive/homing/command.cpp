// The homing command with its checks, and the homing parameters.

#include <algorithm>
#include <cmath>

#include "axis.hpp"
#include "homing/homing.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

using enum HomingMode;

// Checks a homing command in full before any motion is started. The command handler stores the
// requested values first, because the checks read them from the axis, then tests the encoder, the
// parameters and the axis state in that order and starts homing only if none objects. The single
// settings get a light check when written; their comparison with the axis limits waits for the
// command, as it depends on the mode, the direction and the limits in force then. Bits outside
// this set are refused.
constexpr Flags<HomingBit> known_bits{HomingBit::NegativeEdge, HomingBit::NegativeSearch,
                                      HomingBit::NegativeApproach, HomingBit::ReferencePulse,
                                      HomingBit::NoReversal};

DriveError require(bool holds, ParId otherwise_invalid) {
  return holds ? DriveError{} : DriveError{ErrorCode::HomingParameterOutOfRange, otherwise_invalid};
}

// The lower bound is epsilon, so zero is refused, and so is a NaN, for which both comparisons are
// false.
DriveError require_up_to(float value, float limit, ParId id) {
  return require(value >= epsilon && value <= limit, id);
}

// If the axis may reverse, it can travel both ways and the smaller limit counts: 100 forwards and
// 60 backwards allow 60. Otherwise only the search direction matters.
float speed_limit(const HomingParameters& homing, const SpeedsAndRamps& limits) {
  if (homing.may_reverse()) return std::min(limits.positive_speed, limits.negative_speed);
  return homing.search_direction() > 0 ? limits.positive_speed : limits.negative_speed;
}

DriveError check_dynamics(const HomingParameters& homing, const SpeedsAndRamps& limits) {
  const float speed = speed_limit(homing, limits);
  // Direct mode gets here only when it uses the pulse, and its search speed is not checked; the
  // trigger speed and the acceleration still are.
  if (homing.mode != Direct) {
    if (auto error = require_up_to(homing.search_speed, speed, ParId::HomingSearchSpeed))
      return error;
  }
  if (auto error = require_up_to(homing.trigger_speed, speed, ParId::HomingTriggerSpeed))
    return error;
  // The smallest of the four ramps is the limit, so the one acceleration is permitted for speeding
  // up and slowing down in either direction.
  return require_up_to(homing.acceleration,
                       std::min({limits.positive_acceleration, limits.positive_deceleration,
                                 limits.negative_acceleration, limits.negative_deceleration}),
                       ParId::HomingAcceleration);
}

// The approach must lead away from the block, opposite to the search, which is possible only if
// reversal is allowed. Both lag errors must be above zero.
DriveError check_block_parameters(const HomingParameters& homing) {
  const bool retreats = homing.search_direction() != homing.approach_direction();
  if (auto error = require(homing.may_reverse() && retreats, ParId::HomingModeBits)) return error;
  if (auto error = require(homing.stop_lag_error >= epsilon, ParId::HomingLagErrorStopLimit)) {
    return error;
  }
  return require(homing.block_lag_error >= epsilon, ParId::HomingBlockLagError);
}

DriveError check_mode(const HomingParameters& homing) {
  const int approach = homing.approach_direction();
  switch (homing.mode) {
    case Direct:
    case SwitchGate:
    case Absolute:
    case AbsoluteCorrected: return {};
    case ReferenceSwitch:
      // Without reversal the switch can only be approached in the direction of the search.
      return require(homing.may_reverse() || homing.search_direction() == approach,
                     ParId::HomingModeBits);
    case EndSwitch:  // The search for the pulse must lead away from the end switch.
      return require(!homing.uses_pulse() || homing.edge_side() != approach, ParId::HomingModeBits);
    case BlockByLagError: return check_block_parameters(homing);
    // Numbers outside the enumeration end here as well, so an unknown mode is refused with the
    // mode parameter named.
    default: return require(false, ParId::HomingMode);
  }
}

/// Whether the reference point has to be looked for, rather than being known at once.
bool searches(const HomingParameters& homing) {
  return !homing.is_absolute() && (homing.mode != Direct || homing.uses_pulse());
}

/// The counting range must cover the way between the software ends; its surplus is shared out.
std::optional<CountingRangeCorrection> counting_range_correction(const GdvEncoder& encoder,
                                                                 const SoftwareEnds& ends) {
  constexpr double bound = 2147483648.0;
  const EncoderScaling& scaling = encoder.scaling;
  const double range =
      encoder.range.revolutions * double{scaling.units_per_revolution} +
      encoder.range.remainder * std::abs(double{scaling.signed_units_per_increment});
  // Widened to 64 bits before subtracting, because two 32-bit ends can lie further apart than 32
  // bits can hold, such as -2000000000 and 2000000000.
  const auto window = static_cast<double>(std::int64_t{ends.positive} - ends.negative);
  // Half the surplus goes on each side. For ends at -100 and 300 and a range of 1000, the window
  // is 400 and the surplus 600, giving limits of -400 and 600.
  const double lower = ends.negative - (range - window) / 2;
  const double upper = ends.positive + (range - window) / 2;
  // A range that just equals the window is refused too, and so is a result that does not fit
  // 32-bit positions.
  if (range <= window || range >= bound || lower <= -bound || upper >= bound) return std::nullopt;
  return CountingRangeCorrection{saturate(lower), saturate(upper), saturate(range)};
}

DriveError check_parameters(GdvAxis& axis) {
  const HomingParameters& homing = axis.homing.parameters;
  if (auto error = require(known_bits.has_all(homing.bits), ParId::HomingModeBits)) return error;
  if (auto error = check_mode(homing)) return error;
  if (searches(homing)) return check_dynamics(homing, axis.generator.limits);
  if (homing.mode != AbsoluteCorrected) return {};
  // Filled for this one mode only; the command handler has cleared it beforehand, so no correction
  // from an earlier command survives.
  axis.homing.correction =
      counting_range_correction(axis.position_encoder(), axis.generator.spf.ends);
  return axis.homing.correction ? DriveError{} : ErrorCode::HomingOffsetCorrectionImpossible;
}

DriveError check_axis_state(const GdvAxis& axis) {
  const HomingParameters& homing = axis.homing.parameters;
  const ControllerState controller = axis.controller.state;
  if (check_wr_move_active(axis)) return ErrorCode::HomingWhileMoving;
  // Without a search only a stopping controller is an obstacle. A search needs the controller on,
  // except in direct mode, which may also search for the pulse with it off.
  if (!searches(homing)) {
    if (controller == ControllerState::Stopping) return ErrorCode::HomingWhileMoving;
  } else if (controller != ControllerState::On &&
             !(homing.mode == Direct && controller == ControllerState::Off)) {
    return ErrorCode::HomingWithControllerOff;
  }
  // One blocked direction is accepted, since the other is still open; the test applies to modes
  // without a search as well.
  const bool blocked = limit_switch_blocks(axis, +1) && limit_switch_blocks(axis, -1);
  return blocked ? ErrorCode::HomingWithBothLimitSwitches : DriveError{};
}

DriveError check_not_homing(const GdvAxis& axis) {
  return homing_active(axis) ? ErrorCode::NotWritableWhileHoming : DriveError{};
}

/// From here on the old home position is void, even if the command is refused.
DriveError refp_wr_cmd_homing(GdvAxis& axis, Homing& homing, std::int32_t position, HomingMode mode,
                              std::uint8_t bits) {
  // Stored before the checks, which read them from here. After a refusal the parameters therefore
  // show the refused request, not the previous one.
  homing.parameters.position = position;
  homing.parameters.mode = mode;
  homing.parameters.bits = Flags<HomingBit>::from_word(bits);
  homing.pulse_distance = 0;
  homing.correction.reset();
  axis.position_encoder().set_homed(false);

  // Tested ahead of check_mode, which would refuse these modes too, but with the general
  // out-of-range error.
  if (is_one_of(mode, DistanceCoded, BlockByTorque, DistanceCodedCorrected)) {
    return ErrorCode::HomingModeNotForHardware;
  }
  if (enc_chk_warning(axis, axis.position_encoder())) return ErrorCode::HomingEncoderError;
  if (auto error = check_parameters(axis)) return error;
  if (auto error = check_axis_state(axis)) return error;
  return start_homing(axis);
}

// Zero may be stored here, although a command that needs the value later refuses it.
DriveError check_not_negative(const ParWrite& write, float value) {
  return require(value >= 0.0f, write.id);
}

// The upper bound is the axis's lag limit at the time of writing; a later change of that limit
// does not repeat this check.
DriveError check_block_lag_error(const GdvAxis& axis, float value) {
  return check_range_fl(value, 0.0f, axis.loop.lag_stop_limit);
}

using Row = ParRow<Homing>;
constexpr auto parameters = &Homing::parameters;

// Gives each setting the same guard, so that none can change while homing is using it.
template <float HomingParameters::*value>
constexpr Row setting(ParId id) {
  return Row::parameter<parameters, value>(id).template guard<check_not_homing>();
}

// Position, mode and bits are readings here: they change only together, through the list command.
constexpr Row rows[] = {
    Row::list_command<refp_wr_cmd_homing>(
        ParId::StartHoming, {ParId::HomingPosition, ParId::HomingMode, ParId::HomingModeBits})
        .guard<check_not_homing>(),
    Row::reading<parameters, &HomingParameters::position>(ParId::HomingPosition),
    Row::reading<parameters, &HomingParameters::mode>(ParId::HomingMode),
    Row::reading<parameters, &HomingParameters::bits>(ParId::HomingModeBits),
    Row::reading<&Homing::pulse_distance>(ParId::HomingPulseDistance),

    setting<&HomingParameters::search_speed>(ParId::HomingSearchSpeed).check<check_not_negative>(),
    setting<&HomingParameters::trigger_speed>(ParId::HomingTriggerSpeed)
        .check<check_not_negative>(),
    setting<&HomingParameters::acceleration>(ParId::HomingAcceleration).check<check_not_negative>(),
    setting<&HomingParameters::blocking_distance>(ParId::HomingPulseBlockingDistance)
        .check<check_not_negative>(),
    setting<&HomingParameters::stop_lag_error>(ParId::HomingLagErrorStopLimit)
        .range(0.0f, max_real),
    setting<&HomingParameters::block_lag_error>(ParId::HomingBlockLagError)
        .check<check_block_lag_error>(),
};

}  // namespace

void add_homing_parameters(ParameterTable& table) { table.add<&GdvAxis::homing>(rows); }

}  // namespace kvx10::gdv
