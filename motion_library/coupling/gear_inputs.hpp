// What the gear blocks take from their inputs and axes before they claim the slave.
#pragma once

#include <cstdint>

#include "frame/automat/coupling.hpp"
#include "frame/block.hpp"
#include "frame/position/gear_factors.hpp"

namespace kvx10::mc {

/// The automat state of the straight ratio, which makes a gear block in gear.
inline constexpr std::uint8_t automat_ratio_state = 2;

/// Stores the master of a gear block: the `Master` axis, or with a `master_par_id` and no valid
/// `Master` the slave itself, on whose drive the ParID then lies.
[[nodiscard]] Obstacle accept_gear_master(AxisRef master, AxisRef slave, ParId master_par_id,
                                          AxisRef& stored);

/// `ErrorCode::MasterVelocityInvalid` for a master axis that runs backwards, powered or virtual.
[[nodiscard]] ErrorCode check_master_direction(const McObj* master_axis);

/// The inputs of a gear block [master and slave units].
struct GearInputs {
  const McObj* master = nullptr;  ///< The master axis; null when the master is a ParID.
  std::int32_t numerator = 0;
  std::int32_t denominator = 0;
  float acceleration = 0;
  float deceleration = 0;
  float master_max_velocity = 0;
  /// The ratio is scaled for the maximum master velocity unless it is 0, and then for the master's
  /// speed limit. Without, for a master axis's speed limit, or for a ParID master's maximum
  /// velocity.
  bool scales_with_max_velocity = false;
  bool checks_direction = true;  ///< A master axis that runs backwards is refused.
  /// An unset acceleration takes the axis's own limit set when none is chosen.
  bool unset_takes_own_limits = false;
};

/// Where a block keeps them in drive units. An unset acceleration takes the slave's limit set,
/// and keeps the former value when no set is chosen.
struct GearValues {
  std::int32_t& master_factor;
  std::int32_t& slave_factor;
  float& acceleration;
  float& deceleration;
  /// The maximum master velocity [drive units/s of the master], from which the automat's entry
  /// (`max_master_speed_entry`) and the coupling master record (`gear_list`) are made when the
  /// program goes out.
  float& max_master_speed;
};

/// A gear block's program or change of program, as the slave's axis object learns of it: the
/// coupling master record gets `max_master_speed` as `take_gear_inputs` keeps it, with a ParID
/// master not below the speed of a standing axis, when the NC manager accepts the list.
[[nodiscard]] CouplingProgram gear_list(const McObj* master_axis, float max_master_speed,
                                        bool online = false);

/// One cycle of a gear block that couples to its stored master: at the start the master is
/// accepted and stored, then `Pass` runs with it.
template <class Pass, class Fb>
[[nodiscard]] Step gear_pass(Fb& fb, McObj& slave, bool idle) {
  if (idle) {
    if (const auto obstacle =
            accept_gear_master(fb.Master, fb.Slave, fb.MasterParID, fb.StoredMaster)) {
      return *obstacle;
    }
  }
  return run_with_stored_master<Pass>(fb, slave);
}

/// Checks and converts the inputs: 29200, 29217 and 29231 as a gear block reports them.
[[nodiscard]] Obstacle take_gear_inputs(const McObj& master, const McObj& slave,
                                        const GearInputs& inputs, GearValues values);

/// Keeps the first failed check of a running coupling in `pending`, to be reported once the
/// block has stopped it.
inline void note_check_error(ErrorCode& pending, const Obstacle& checked) {
  if (checked && checked->is_failure() && pending == ErrorCode::None) pending = checked->error;
}

/// `checks` on a running gear coupling: a failure is kept in the block's `PendingError` and
/// answered by `stopping`, the step into the block's `StopCoupling`.
template <class Fb>
[[nodiscard, gnu::always_inline]] inline Obstacle check_gear(Fb& fb, const Coupling& engine,
                                                             Checks checks, Step stopping) {
  const Obstacle checked = engine.check_inline(checks);
  if (checked && checked->is_failure()) {
    note_check_error(fb.PendingError, checked);
    fb.Coupling.halt = {};
    return stopping;
  }
  return checked;
}

/// `check_gear`, then a slave in ErrorStop ends the coupling, and another command aborts the
/// block; with `abort_first`, which a coupling that has reached its ratio asks for, the abort
/// comes first, whatever state the other command has left the slave in.
template <class Fb>
[[nodiscard, gnu::always_inline]] inline Obstacle watch_gear(Fb& fb, Coupling& engine,
                                                             const McObj& slave, Checks checks,
                                                             Step stopping, bool abort_first) {
  if (const auto checked = check_gear(fb, engine, checks, stopping)) return checked;
  if (abort_first) return engine.watch_owner();
  if (slave.state == McAxisState::ErrorStop) return engine.end_in_error_stop();
  return engine.check_owner();
}

}  // namespace kvx10::mc
