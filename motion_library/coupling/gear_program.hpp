// The programs that the gear blocks write into the slave's cam automat, and the values that they
// take from the axes at the start.
//
// Every gear program has the same states: 0 waits, 1 brings the slave onto the ratio by a
// compensation, 2 runs the straight ratio (cam index `AutProfile::Linear`). A change of the running
// program goes to the pending parameter set under the online-change lock and takes effect at the
// next transition that carries action 1, which a signal starts.
#pragma once

#include <cstdint>

#include <kvx10/mc/gear.hpp>

#include "frame/automat/writer.hpp"
#include "frame/position/gear_factors.hpp"

namespace kvx10::mc {

/// The signals of a gear program, as the bits of the set and reset entries.
enum class GearSignal : std::uint8_t {
  None = 0,
  Compensate = 1 << 0,  ///< Signal 1: into the compensation state, with the new set.
  Ratio = 1 << 1,       ///< Signal 2: straight into the ratio state.
  Decouple = 1 << 2,    ///< Signal 3: into the decoupling state of `MC_QX_GearIn`.
};

/// Below this [drive units/s] an axis counts as standing.
inline constexpr float standing_speed = 0.5f;

[[nodiscard]] bool is_moving(const McObj& axis);

/// How the program begins.
struct GearStart {
  std::int32_t relative_distance = 0;  ///< −1: at once, wherever the master is.
  std::uint8_t state = 0;
  GearSignal signal = GearSignal::None;  ///< Set with the start.
};

/// With a moving master axis or a moving slave, in the compensation state at once; else in state 0,
/// and with a master axis both at rest straight on into the ratio. `ratio_at_once` also asks for
/// that (`MC_QX_GearIn`'s option).
[[nodiscard]] GearStart gear_start(const McObj* master_axis, const McObj& slave,
                                   bool ratio_at_once = false);

/// The automat's maximum master speed [drive units/s]: `requested` when it is above the speed of a
/// standing axis, else a moving master axis's speed in either direction, else that of a standing
/// axis.
[[nodiscard]] float max_master_speed_entry(const McObj* master_axis, float requested);

/// What a gear program is made of, in drive units.
struct GearProgram {
  FbId fb;
  ParId master;  ///< The automat's master on the slave's drive.
  float max_master_speed = 0;
  GearFactors factors;
  float acceleration = 0;  ///< Of the compensation [drive units/s²].
  float jolt_time = 0;     ///< Of the compensation [s].
  float deceleration = 0;  ///< Of the way out of torque mode, and of the decoupling.
};

/// The program of a new coupling, started. `decoupling` adds state 3, which a `Decouple` signal
/// enters from states 1 and 2 to bring the slave to rest with the deceleration and end.
void write_gear_program(AutomatWriter& program, McObj& slave, const GearProgram& gear,
                        const GearStart& start, bool decoupling = false);

/// The change of a running program: its master speed, factors and ramps under the lock. Enters
/// nothing, and answers false, when nothing has changed. A signal then makes the automat take them
/// (`write_gear_signal`).
[[nodiscard]] bool write_gear_change(AutomatWriter& change, const GearProgram& gear,
                                     bool decoupling = false);

/// Sets `signal` in the running automat.
void write_gear_signal(AutomatWriter& program, GearSignal signal);

/// The signal with which a change takes effect: straight into the ratio while both stand, else
/// through the compensation.
[[nodiscard]] GearSignal change_signal(const McObj* master_axis, const McObj& slave);

/// Where and how a positioned coupling begins, in drive units.
struct PositionedStart {
  std::int32_t start_position = 0;   ///< Of the master, where the compensation begins.
  std::int32_t start_interval = 1;   ///< The master's period, or 1.
  std::int32_t master_distance = 0;  ///< Of the compensation.
  std::int32_t slave_distance = 0;
  float slave_speed = 0;  ///< The fastest of the compensation [drive units/s].
};

/// The program of `MC_GearInPos`: state 0 waits for the master to pass the start position, state 1
/// compensates over the master and slave distances, state 2 runs the ratio.
void write_positioned_program(AutomatWriter& program, const GearProgram& gear,
                              const PositionedStart& start);

/// The slave's way to `sync_position` [drive units], within its period by `mode`, or from its
/// actual position on a slave without a period. 64 bits, since the candidates may exceed 32.
[[nodiscard]] std::int64_t slave_sync_distance(const McObj& slave, std::int32_t sync_position,
                                               SyncMode mode);

}  // namespace kvx10::mc
