// The power meter of a drive: mean, least and greatest active power, reactive power and energy over
// an observation period.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// What starts a measurement when `ParID` is not 0: a comparator on that parameter.
struct PowerMeterTrigger {
  ParId ParID{};
  std::uint8_t ModeSelect{};  ///< 0: the comparator's mode 4, else its mode 2.
  std::uint8_t reserved{};
};
KVX10_ASSERT_SIZE(PowerMeterTrigger, 4);

/// Where a value of the power meter lies in the cyclic data.
struct PowerMeterSlot {
  std::uint16_t position{};  ///< In the receive buffer.
  std::uint8_t record{};
  std::uint8_t reserved{};
};
KVX10_ASSERT_SIZE(PowerMeterSlot, 4);

}  // namespace kvx10

/// Configures the power meter of the axis's drive while it is enabled and shows each complete
/// measurement; switches the meter off when `Enable` falls. One instance an axis; not on the
/// software drive.
struct MC_QX_PowerMeter_typ {
  kvx10::AxisRef Axis;
  /// 1 or 2 as the drive's mode, over `IntervalTime`; +3: without showing results; +8: over the
  /// fixed period of 600 s. So one of 1, 2, 4, 5, 9, 10, 12, 13.
  std::uint8_t Mode{};
  std::uint16_t IntervalTime{};  ///< [ms], 20 to 60000, for modes 1, 2, 4 and 5.
  kvx10::PowerMeterTrigger TriggerInput;

  kvx10::ErrorCode ErrorID{};
  std::uint32_t CycleCounter{};  ///< Of the drive's measurements.
  std::int32_t CycleTime{};      ///< The drive's actual cycle time divided by 1000.
  std::int32_t MeanActivePower{};
  std::int32_t MeanReactivePower{};
  std::int32_t MaxActivePower{};
  std::int32_t MinActivePower{};
  float ConsumedEnergy{};
  float ProducedEnergy{};
  float NetEnergy{};  ///< Consumed less produced.
  std::uint32_t reserved[5]{};
  std::uint16_t MissedCycles{};  ///< Measurements that came and went between two calls.

  // Internal
  kvx10::ErrorCode PendingErrorID{};
  kvx10::AxisRef StoredAxis;
  std::uint16_t IntervalValue{};
  std::uint8_t ModeValue{}, State{};
  kvx10::PowerMeterTrigger TriggerValue;
  std::uint16_t LastCounter{}, DfbIndex{};
  kvx10::PowerMeterSlot Counters[8];  ///< One in each record that holds results.
  kvx10::PowerMeterSlot Results[7];   ///< ParIDs 1142, then 1144 to 1149.
  std::uint16_t ListCount{};          ///< Entries of the list that is being built.
  std::uint8_t CounterCount{}, ResultCount{};
  std::uint8_t NextState{}, ListKey{}, PowerMeterKey{}, CyclicKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Enable{};
  bool Trigger{};  ///< Starts a measurement on each change, while `TriggerInput.ParID` is 0.
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool TriggerLevel{};  ///< As the drive has it.
  bool SlotsPlaced{};   ///< In this start, so that they are the drive's to confirm.
  bool ValidLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_PowerMeter_typ, 172, (IntervalTime, 6), (TriggerInput, 8), (ErrorID, 12),
                    (CycleCounter, 16), (NetEnergy, 48), (MissedCycles, 72), (Enable, 162),
                    (Trigger, 163), (Valid, 164), (Error, 166));

extern "C" {
KVX10_EXPORT void MC_QX_PowerMeter(MC_QX_PowerMeter_typ* fb);
}
