// The drive's torque limiter as the load limiters share it: its inputs, the claims on them, and the
// VAR instance whose variables carry the limits.
#pragma once

#include "frame/block.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {

/// The bits of `McObj::limit_claims`.
namespace limit_claim {
inline constexpr std::uint8_t positive = 0x03;
inline constexpr std::uint8_t negative = 0x0C;
inline constexpr std::uint8_t inputs = positive | negative;  ///< What a maker block takes.
inline constexpr std::uint8_t first_variable = 0x10;
inline constexpr std::uint8_t second_variable = 0x20;
}  // namespace limit_claim

/// The limiter's modes: its own limits, or the inputs that the blocks name.
enum class LimiterUse : std::uint16_t { OwnLimits = 1, Inputs = 2 };

/// The limiter's inputs and what they take by default.
struct LimiterInput {
  ParId input;
  ParId own_limit;
};
inline constexpr LimiterInput positive_limit1{ParId::PositiveAccelerationTorqueSource,
                                              ParId::MaxPositiveAccelerationTorque};
inline constexpr LimiterInput negative_limit1{ParId::NegativeAccelerationTorqueSource,
                                              ParId::MaxNegativeAccelerationTorque};
inline constexpr LimiterInput positive_limit2{ParId::PositiveDecelerationTorqueSource,
                                              ParId::MaxPositiveDecelerationTorque};
inline constexpr LimiterInput negative_limit2{ParId::NegativeDecelerationTorqueSource,
                                              ParId::MaxNegativeDecelerationTorque};

/// The VAR instance that every load limiter of the axis shares. For the holder of the list lock.
[[nodiscard]] Obstacle claim_limit_variables(McObj& axis, std::uint16_t& instance);

/// Variable n (0 to 3) of that instance, as a REAL.
[[nodiscard]] constexpr ParId limit_variable(std::uint16_t instance, unsigned n) {
  return Dfb{instance}[DfbPar{static_cast<std::uint16_t>(to_underlying(DfbPar::VarReal0) + n)}];
}

/// With the count direction inverted, the limiter's positive inputs limit the negative direction.
[[nodiscard]] inline bool limiter_swapped(const McObj& axis) {
  return axis.app->encoder.count_direction == CountDirection::Inverted;
}

/// The frame puts the limiter's defaults back when the lost drive returns.
inline void restore_limiter_later(McObj& axis) {
  axis.channel->pending_restore.torque_limiter = true;
}

}  // namespace kvx10::mc
