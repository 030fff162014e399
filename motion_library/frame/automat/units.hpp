// Master and slave values of an automat program in drive units. A master given as a ParID counts in
// the drive units of that ParID: factor 1, half a unit 0.5.
//
// Every conversion refuses a value that is no number or does not fit its parameter's 32 bits; the
// blocks report that as `ErrorCode::InvalidInput` before they send anything.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// The units of a master that is a ParID.
inline constexpr McModulo par_id_units{};

/// The units of a coupling's master: its axis's, or those of a ParID without one.
[[nodiscard]] inline const McModulo& master_units(const McObj* master_axis) {
  return master_axis != nullptr ? master_axis->modulo : par_id_units;
}

enum class Rounding : std::uint8_t {
  Nearest,   ///< Halves away from zero: the value plus or minus half a unit, then cut.
  PlusHalf,  ///< The value plus half a unit, then cut towards zero.
};

/// A position or distance [units] in drive units.
[[nodiscard]] std::optional<std::int32_t> to_drive_position(const McModulo& units, float value,
                                                            Rounding rounding = Rounding::Nearest);

/// A number taken to a whole one in double precision, as factors are, and values that count in
/// drive units already: nothing when it is no number or beyond 32 bits.
[[nodiscard]] std::optional<std::int32_t> to_whole_number(float value, Rounding rounding);

/// A start interval [units] in drive units: plus half a unit, cut, and never negative.
[[nodiscard]] std::optional<std::uint32_t> to_drive_interval(const McModulo& units, float value);

/// A speed [units/s] or acceleration [units/s²] in drive units, which stays REAL.
[[nodiscard]] std::optional<float> to_drive_rate(const McModulo& units, float value);

/// Where a start position may lie against the master's position.
enum class StartAhead : std::uint8_t {
  AtOrAhead,  ///< Not below the master's position.
  Beyond,     ///< Above it.
};

/// The next start position of a master that has a period: its whole-period base plus `offset`
/// [drive units], moved on by as many whole periods as bring it to or ahead of `master_position`
/// [drive units]. Differences wrap as positions do. Without a period it is `offset`.
[[nodiscard]] std::int32_t next_start_position(const McModulo& master, std::int32_t master_position,
                                               std::int32_t offset,
                                               StartAhead ahead = StartAhead::AtOrAhead);

/// `start` [drive units] moved on by as many whole `step`s [drive units] as bring it to or ahead of
/// `position`. Differences wrap as positions do; a step of 0 leaves it.
[[nodiscard]] std::int32_t advance_start(std::int32_t start, std::int32_t position,
                                         std::uint32_t step,
                                         StartAhead ahead = StartAhead::AtOrAhead);

/// The same for a master axis at its actual position, the one in its axis structure.
[[nodiscard]] inline std::int32_t next_start_position(const McObj& master, std::int32_t offset,
                                                      StartAhead ahead = StartAhead::AtOrAhead) {
  return next_start_position(master.modulo, master.app->monitor.position, offset, ahead);
}

}  // namespace kvx10::mc
