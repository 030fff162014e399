// Blocks that record the position of an axis at an edge of a trigger input, with a latch of the
// drive. `MC_TouchProbe` records one edge per start on one of the eight trigger slots of the drive
// channel; `MC_AbortTrigger` frees a slot again.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc/trigger.hpp>

/// Records the position at the next edge, or at the next one within the window.
struct MC_TouchProbe_typ {
  kvx10::AxisRef Axis;
  /// Its slot, 1 to 8, is the instance's for good once it has started.
  kvx10::TriggerInput TriggerInput;
  float FirstPosition{};  ///< [units] With `WindowOnly`: the window's start.
  float LastPosition{};   ///< [units] The window's end; below the start it wraps over the period.

  kvx10::ErrorCode ErrorID{};
  float RecordedPosition{};  ///< [units] With `Done`: the latched position, within the period.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::TriggerInput TriggerCopy;
  std::int32_t FirstPositionDrive{}, LastPositionDrive{};
  kvx10::ErrorCode InternalErrorID{};
  std::int32_t LatchedPosition{};
  std::uint8_t FrameTarget{}, reserved{}, State{}, CyclicKey{}, ListKey{};
  std::uint32_t LastResult{}, reserved_2{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, OwnerTag{};

  bool Execute{};
  bool WindowOnly{};  ///< Only an edge between `FirstPosition` and `LastPosition` counts.
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool DoneLatch{}, BusyLatch{}, LastExecute{}, WindowOnlyCopy{}, ErrorLatch{}, AbortedLatch{};
  bool SourceChanged{}, EdgeChanged{}, PositionSourceChanged{};
};
KVX10_ASSERT_LAYOUT(MC_TouchProbe_typ, 84, (TriggerInput, 4), (ErrorID, 16), (RecordedPosition, 20),
                    (StoredAxis, 24), (TriggerCopy, 28), (InternalErrorID, 40),
                    (LatchedPosition, 44), (State, 50), (LastResult, 56), (ReadPosition, 64),
                    (OwnerTag, 67));

/// Frees the trigger slot of `TriggerInput`: the touch probe that holds it ends with
/// `CommandAborted`. It starts whenever it is idle and `Execute` is true.
struct MC_AbortTrigger_typ {
  kvx10::AxisRef Axis;
  kvx10::TriggerInput TriggerInput;  ///< Only `TriggerSlot` counts.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint8_t State{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_AbortTrigger_typ, 28, (ErrorID, 8), (StoredAxis, 12), (State, 16),
                    (InternalErrorID, 18), (Execute, 20), (ErrorLatch, 25));

extern "C" {
KVX10_EXPORT void MC_TouchProbe(MC_TouchProbe_typ* fb);
KVX10_EXPORT void MC_AbortTrigger(MC_AbortTrigger_typ* fb);
}
