// The block that switches an axis's drive controller on and off.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc_axis_state.hpp>

/// Keeps the drive's controller on while `Enable` is true, and off while it is false, whoever
/// switched it on. Switching off stops a movement first. Use one instance for an axis.
struct MC_Power_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  std::uint8_t State{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisRef StoredAxis;
  std::uint32_t StartTime{};
  kvx10::McAxisState OffState{};

  bool Enable{};
  bool Status{};  ///< The controller is on.
  bool Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Power_typ, 28, (ErrorID, 4), (State, 6), (StoredAxis, 12), (OffState, 20),
                    (Enable, 22), (ErrorLatch, 26));

extern "C" {
KVX10_EXPORT void MC_Power(MC_Power_typ* fb);
}
