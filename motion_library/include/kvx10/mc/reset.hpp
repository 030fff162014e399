// The block that acknowledges an axis's errors.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Acknowledges all of the axis's errors and leaves ErrorStop. It starts whenever it is idle and
/// `Execute` is true.
struct MC_Reset_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_Reset_typ, 20, (ErrorID, 4), (StoredAxis, 8), (State, 14), (Execute, 15),
                    (ErrorLatch, 19));

extern "C" {
KVX10_EXPORT void MC_Reset(MC_Reset_typ* fb);
}
