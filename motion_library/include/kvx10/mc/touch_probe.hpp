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

namespace kvx10 {

/// Which signals of the trigger input count as an event of `MC_QX_TouchProbe`.
enum class TriggerEdgeMode : std::uint8_t { Rising = 0, Falling = 1, Both = 5 };

/// Bits of `MC_QX_TouchProbe::Mode` beyond the latch's own mode.
namespace touch_probe_mode {
inline constexpr std::uint16_t no_window = 1 << 2;  ///< No window, and no period is needed.
inline constexpr std::uint16_t keep_window_position = 1 << 6;  ///< The drive's stays as it is.
/// Without `no_window`: the axis's period is the period, and `PositionParID` a position of it.
inline constexpr std::uint16_t axis_period = 1 << 14;
/// Without `no_window`: the period is followed while the block runs.
inline constexpr std::uint16_t follow_period = 1 << 15;
}  // namespace touch_probe_mode

}  // namespace kvx10

/// Records every latch of a drive parameter's value at a trigger input, for as long as `Enable` is
/// true. The values are the parameter's own, without the units factor.
struct MC_QX_TouchProbe_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId TriggerParID{};   ///< The trigger input, such as `ParId::Trigger1Status`.
  kvx10::ParId PositionParID{};  ///< The value to latch.
  kvx10::TriggerEdgeMode TriggerEdgeMode{};
  float MinWidth{};  ///< Of a signal that counts, in the latch's time unit; below 2^-23: none.
  float MaxWidth{};  ///< The same.
  std::uint32_t DelayTime{};   ///< Sent to the latch as it stands.
  float Period{};              ///< Of the window, in the latched value's units.
  float IntervalExtension{};   ///< Added to the period for the latch's interval.
  float WindowPosition{};      ///< The expected value within the period.
  float Window1{}, Window2{};  ///< The window's widths before and after `WindowPosition`.
  /// The latch's mode in bits 0 to 13, and the bits of `touch_probe_mode`.
  std::uint16_t Mode{};

  kvx10::ErrorCode ErrorID{};
  float RecordedValue{};  ///< The last latched value within the period, or as it is without one.
  std::int32_t RecordedRawValue{};    ///< The last latched value as the drive has it.
  float WindowDifference{};           ///< The window position minus that value.
  std::uint32_t RecordedCount{};      ///< Latches recorded since the block was enabled.
  std::uint32_t TriggerErrorCount{};  ///< Signals that the latch refused.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ParId TriggerParIDValue{}, PositionParIDValue{};
  kvx10::TriggerEdgeMode TriggerEdgeModeValue{};
  float MinWidthValue{}, MaxWidthValue{};
  std::uint32_t DelayTimeValue{};
  std::int32_t PeriodValue{}, ExtensionValue{}, WindowPositionValue{}, Window1Value{};
  std::int32_t Window2Value{};
  std::uint16_t LatchMode{};
  kvx10::ErrorCode InternalErrorID{};
  float RecordedValueLatch{};
  std::int32_t RecordedRawLatch{};
  float WindowDifferenceLatch{};
  std::uint32_t RecordedCountLatch{}, TriggerErrorLatch{};
  std::int32_t PeriodBase{}, LatchResult{}, LatchDifference{};
  std::uint8_t State{}, NextState{};
  kvx10::ParType DataType{};
  std::uint8_t reserved{};
  std::uint8_t ListKey{}, CyclicKey{};
  std::int32_t InputValue{};
  std::uint16_t LatchInstance{}, BitInstance{}, ReadPosition{};
  std::uint8_t ReadRecord{}, OwnerId{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ValidLatch{}, BusyLatch{}, ErrorLatch{}, ResultPending{}, FollowPeriod{}, AxisPeriod{};
};
KVX10_ASSERT_LAYOUT(MC_QX_TouchProbe_typ, 180, (TriggerEdgeMode, 8), (MinWidth, 12),
                    (DelayTime, 20), (Window2, 40), (Mode, 44), (ErrorID, 46), (RecordedValue, 48),
                    (TriggerErrorCount, 64), (StoredAxis, 68), (TriggerEdgeModeValue, 76),
                    (MinWidthValue, 80), (PeriodValue, 92), (LatchMode, 112),
                    (InternalErrorID, 114), (RecordedValueLatch, 116), (PeriodBase, 136),
                    (State, 148), (DataType, 150), (ListKey, 152), (InputValue, 156),
                    (ReadPosition, 164), (OwnerId, 167), (Enable, 168), (ValidLatch, 172),
                    (AxisPeriod, 177));

extern "C" {
KVX10_EXPORT void MC_TouchProbe(MC_TouchProbe_typ* fb);
KVX10_EXPORT void MC_QX_TouchProbe(MC_QX_TouchProbe_typ* fb);
KVX10_EXPORT void MC_AbortTrigger(MC_AbortTrigger_typ* fb);
}
