// The block that stops an axis and holds it at rest.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Stops the axis and holds it in Stopping, where every movement is refused, until `Execute` falls.
struct MC_Stop_typ {
  kvx10::AxisRef Axis;
  /// [units/s²]; 0, or more than the axis's limit, means that limit. Not used when
  /// `Parameter::StopSetting` selects one of the drive's stop configurations.
  float Deceleration{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  float DecelerationValue{};
  std::uint8_t State{}, CommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{}, AbortedLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Stop_typ, 36, (ErrorID, 8), (DecelerationValue, 20), (State, 24),
                    (Execute, 26), (AbortedLatch, 33));

extern "C" {
KVX10_EXPORT void MC_Stop(MC_Stop_typ* fb);
}
