// The motion library's state word of an axis, which the NC manager shows as the PLCopen state.
#pragma once

#include <cstdint>

#include <kvx10/axis.hpp>

namespace kvx10 {

/// The high byte is the PLCopen state, the low byte tells its variants apart. Blocks rely on the
/// order: everything above `StandStill` is an axis that is not at rest.
enum class McAxisState : std::uint16_t {
  Uninitialised = 0,
  Disabled = 0x100,
  StandStill = 0x200,
  Homing = 0x300,
  Setup = 0x301,  ///< A motor or controller setup runs.
  BrakeTest = 0x302,
  ErrorStop = 0x400,
  Stopping = 0x500,
  DiscreteMotion = 0x600,
  Halting = 0x601,
  DiscreteEventMove = 0x602,
  ContinuousMotion = 0x700,
  ContinuousEventMove = 0x701,
  VelocityControl = 0x702,
  TorqueControl = 0x703,
  SynchronizedMotion = 0x800,
  Geared = 0x801,
  CamCoupled = 0x802,
  AutomatRunning = 0x803,
  CamApproach = 0x804,  ///< On the way to where a cam coupling begins.
  CyclicSynchronized = 0x805,
  OtherMotion = 0x900,  ///< The drive moves, and no block has asked it to.
};

[[nodiscard]] constexpr PlcopenState plcopen_state(McAxisState state) {
  return static_cast<PlcopenState>(to_underlying(state) >> 8);
}

}  // namespace kvx10
