// The write of an `AutUserData` through the automat writer, shared by `MC_QX_InitAutData`, which
// compares with the shadow and may pause between states, and `MC_QX_AutControl`, which forces
// every entry. The walk fills one list at a time: it stops when the next group of entries would not
// fit, and goes on from its cursor in the next list.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/mc/cam_automat.hpp>

#include "frame/automat/writer.hpp"
#include "frame/block/step.hpp"
#include "frame/position/modulo.hpp"

namespace kvx10::mc {

/// What of the data a write covers.
struct AutDataSelection {
  bool global = true;
  std::uint8_t first_state = 0;
  std::uint8_t last_state = automat_state_count - 1;
  bool parameters = true;  ///< The states' own parameters, besides their slots.
  std::uint8_t first_slot = 0;
  std::uint8_t slot_count = automat_slot_count;  ///< 0 for none.
};

/// Everything that the walk needs besides the writer.
struct AutDataWrite {
  const AutUserData& data;
  AutDataSelection selection;
  const McModulo& master_units;  ///< A ParID's, when the master is one.
  const McModulo& slave_units;
  Force force = Force::IfChanged;
  ParId master_on_slave{};
  std::int32_t start_position = 0;  ///< [master drive units], ahead of the master.
  /// A state without a profile is skipped, as a forced write does; otherwise only when the shadow
  /// has none either.
  bool skips_states_without_profile = false;
  /// At most so many states in one call; 0 for no limit.
  std::uint8_t states_per_call = 0;
};

enum class WalkEnd : std::uint8_t {
  ListFull,  ///< Send the list and go on in the next.
  Paused,    ///< The states of this call are written: keep the list and go on in the next call.
  Finished,
};

/// Enters what fits into the writer's list from `cursor` on.
[[nodiscard]] WalkEnd walk_aut_data(const AutDataWrite& write, AutomatWriter& writer,
                                    AutWalkCursor& cursor, McObj& axis);

/// The master values' units: those of a ParID when the global master is one, or the state that
/// names the scaling has a master of its own.
[[nodiscard]] const McModulo& aut_data_master_units(const AutUserData& data,
                                                    std::uint8_t scaling_state,
                                                    const McModulo& master_axis);

/// Whether every value that the selection covers converts into drive units.
[[nodiscard]] bool aut_data_converts(const AutUserData& data, const AutDataSelection& selection,
                                     const McModulo& master_units, const McModulo& slave_units);

/// The start position in master drive units: taken as it stands when the data say so, else
/// converted and, on a master with a period, the next such position at or ahead of it.
[[nodiscard]] std::optional<std::int32_t> aut_data_start_position(const AutUserData& data,
                                                                  const McModulo& master_units,
                                                                  const McObj* master_axis);

/// With a master ParID the data's master axis when it is valid, else the slave; without one the
/// master axis, which must be valid and able to send its position to the slave.
[[nodiscard]] Obstacle choose_data_master(const AutUserData& data, AxisRef slave_input,
                                          const McObj& slave, AxisRef& stored);

/// The start position in master drive units once the data have passed their checks: the first
/// relative start position is 0 and every selected value converts.
[[nodiscard]] std::optional<std::int32_t> prepare_aut_data(const AutUserData& data,
                                                           const AutDataSelection& selection,
                                                           std::uint8_t scaling_state,
                                                           const McObj& master, const McObj& slave);

/// Room for a group of entries before it begins, so that no list overruns.
namespace aut_data_room {
inline constexpr std::size_t global_part = 26;
inline constexpr std::size_t state = 20;
inline constexpr std::size_t slot = 6;
inline constexpr std::size_t closing_lock = 1;
}  // namespace aut_data_room

}  // namespace kvx10::mc
