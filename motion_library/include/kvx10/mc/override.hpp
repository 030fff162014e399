// The block that scales the speeds and ramps of an axis's movements.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Scales the speed and the ramps of running and later movements. The last factors stay in force
/// when `Enable` falls.
struct MC_SetOverride_typ {
  kvx10::AxisRef Axis;
  float VelFactor{};  ///< 0 to 2.
  float AccFactor{};  ///< 0.00005 to 2.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float VelFactorValue{}, AccFactorValue{};
  std::uint32_t reserved{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Enable{};
  bool Enabled{};  ///< The factors are being applied.
  bool Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_SetOverride_typ, 40, (ErrorID, 12), (InternalErrorID, 32), (Enable, 35),
                    (ErrorLatch, 39));

extern "C" {
KVX10_EXPORT void MC_SetOverride(MC_SetOverride_typ* fb);
}
