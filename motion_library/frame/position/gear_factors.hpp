// Scales a gear ratio so that the cam automat can run it.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

struct GearFactors {
  std::int32_t master = 0;
  std::int32_t slave = 0;
};

/// Multiplies both sides of `ratio` by one whole number, so that the master's side is at least
/// twice what it travels in a drive cycle at `master_speed` [drive units/s]. Nothing when that
/// cannot be done in 32 bits, which blocks report as `ErrorCode::MasterVelocityInvalid`.
[[nodiscard]] std::optional<GearFactors> CalculateGearFactors(const McObj& slave,
                                                              float master_speed,
                                                              GearFactors ratio);

/// The time from one set position of the axis's drive to the next [s].
[[nodiscard]] double drive_cycle_time(const McObj& axis);

}  // namespace kvx10::mc
