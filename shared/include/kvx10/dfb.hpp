/// The drive function blocks: their classes, their parameters and the ParIDs that address them.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/par_id.hpp>

namespace kvx10 {

enum class DfbClass : std::uint8_t {
  Logic = 6,    ///< truth table of four inputs
  Arith = 7,    ///< arithmetic on two positions
  Var = 8,      ///< variables
  Evwr = 9,     ///< parameter write on an event
  Mpgen = 10,   ///< position profile generator
  Dio = 11,     ///< digital I/O module
  Aio = 12,     ///< analog I/O module
  Cmp = 13,     ///< window comparator
  Delay = 14,   ///< dead time
  Pid = 15,     ///< PID controller
  Curve = 16,   ///< cam profile
  Ipl = 17,     ///< interpolator
  Varith = 18,  ///< vector arithmetic
  Latch = 19,   ///< position latch
  Eprom = 20,   ///< identification memory
  Camcon = 21,  ///< cam switch track
  Mux = 22,     ///< selector
  Fifo = 23,    ///< queue of positions
  Minmax = 24,  ///< minimum or maximum
  Bit = 25,     ///< bitwise operations
  Ctrl = 26,    ///< real drives only
  Count = 27,   ///< event counter
  Dynsys = 28,  ///< real drives only
};

inline constexpr unsigned dfb_class_count = 29;  ///< class numbers lie below this
inline constexpr unsigned dfb_instance_count = 16;
inline constexpr unsigned first_library_dfb_instance = 8;  ///< 8 to 15 are the library's
inline constexpr unsigned max_dfb_parameters = 64;

constexpr std::uint16_t first_dfb_par(DfbClass type) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(type) * max_dfb_parameters);
}

/// A parameter of a class, whatever the instance. Of a run of like parameters only the first has
/// a name: the fourth input of a MUX is `DfbPar::MuxInput0 + 3`. An `...Input` holds the ParID of
/// the value to be read; a `...Fraction` completes the position before it.
enum class DfbPar : std::uint16_t {
  LogicMode = first_dfb_par(DfbClass::Logic),
  LogicInput1,
  LogicInput2,
  LogicResult,
  LogicInput3,
  LogicInput4,

  ArithMode = first_dfb_par(DfbClass::Arith),
  ArithInput1,
  ArithInput2,
  ArithResult,
  ArithResultFraction,
  ArithResultReal,
  ArithFactor1,
  ArithFactor2,

  VarInteger0 = first_dfb_par(DfbClass::Var),
  VarReal0 = VarInteger0 + 4,
  VarShort0 = VarReal0 + 4,
  VarByte0 = VarShort0 + 4,

  EvwrEventInput = first_dfb_par(DfbClass::Evwr),
  EvwrInput,
  EvwrEventLevel,
  EvwrTarget,
  EvwrMode,

  MpgenMode = first_dfb_par(DfbClass::Mpgen),
  MpgenTarget,
  MpgenOutput,
  MpgenOutputFraction,
  MpgenOutputReal,
  MpgenStatus,
  MpgenMasterInput,
  MpgenMaxMasterSpeed,
  MpgenMaxSpeed,
  MpgenMaxAcceleration,
  MpgenMasterDistance,
  MpgenTargetInput,
  MpgenTargetSpeed,
  MpgenTargetSpeedInput,
  MpgenErrorCount,
  MpgenMasterStart,
  MpgenMasterInterval,
  MpgenZoneStart,
  MpgenZoneEnd,

  DioInputs = first_dfb_par(DfbClass::Dio),
  DioOutputs,
  DioInput1,
  DioOutputSource1 = DioInput1 + 16,
  DioSetOutputs = DioOutputSource1 + 16,
  DioClearOutputs,
  DioConfiguration,
  DioCounter1,
  DioCounter2,
  DioChecks,
  DioOutputMask,
  DioFilterTime,
  DioInput7RisingTime,
  DioInput7FallingTime,
  DioInput8RisingTime,
  DioInput8FallingTime,

  AioValue1 = first_dfb_par(DfbClass::Aio),
  AioValue2,
  AioThresholdInput1,
  AioThresholdInput2,
  AioComparatorFilter1,
  AioComparatorFilter2,
  AioRisingTime1,
  AioRisingTime2,
  AioFallingTime1,
  AioFallingTime2,
  AioComparatorMode1,
  AioComparatorMode2,
  AioExtremum1,
  AioExtremum2,
  AioComparatorOutput1,
  AioComparatorOutput2,
  AioState,
  AioFilter1,
  AioFilter2,
  AioValue3,
  AioValue4,

  CmpInput = first_dfb_par(DfbClass::Cmp),
  CmpThreshold,
  CmpWindow,
  CmpHysteresis,
  CmpMode,
  CmpResult,

  DelayInput = first_dfb_par(DfbClass::Delay),
  DelayTime,
  DelayResult,
  DelayResultFraction,
  DelayResultReal,

  PidInput = first_dfb_par(DfbClass::Pid),
  PidGain,
  PidIntegralTime,
  PidMaxIntegral,
  PidDerivativeTime,
  PidFilterTime,
  PidResult,
  PidEnableInput,
  PidProportional,
  PidIntegral,
  PidDerivative,

  CurveMode = first_dfb_par(DfbClass::Curve),
  CurveInput,
  CurveCamIndex,
  CurveResult,
  CurveResultFraction,
  CurveResultReal,
  CurveRelative,
  CurveRelativeFraction,
  CurveRelativeReal,
  CurveIntervalOffset,
  CurveInputFactor,
  CurveOutputFactor,
  CurveGearCommand,
  CurveGearMasterDistance,
  CurveGearSlaveDistance,
  CurveGearEntranceGradient,
  CurveGearExitGradient,
  CurveGearMasterSpeed,
  CurveGearMaxSpeed,
  CurveGearMinSpeed,
  CurveGearAcceleration1,
  CurveGearAcceleration2,
  CurveGearStatus,
  CurveGearResult,
  CurveInputOffset,
  CurveOutputOffset,

  IplMode = first_dfb_par(DfbClass::Ipl),
  IplInput,
  IplCycleTime,
  IplExtrapolationTime,
  IplResult,
  IplResultFraction,
  IplResultReal,
  IplEventInput,

  VarithMode = first_dfb_par(DfbClass::Varith),
  VarithDimension,
  VarithInputA1,
  VarithInputB1 = VarithInputA1 + 5,
  VarithResult1 = VarithInputB1 + 5,

  LatchMode = first_dfb_par(DfbClass::Latch),
  LatchInput,
  LatchTriggerInput,
  LatchEventType,
  LatchMinWidth,
  LatchMaxWidth,
  LatchWindow,
  LatchWindowPosition,
  LatchInterval,
  LatchElongation,
  LatchDelayTime,
  LatchWidth,
  LatchResult,
  LatchDifference,
  LatchStatus,
  LatchErrorCount,
  LatchWindowBelow,
  LatchWindowAbove,
  LatchStatusCount,

  EpromId = first_dfb_par(DfbClass::Eprom),
  EpromBlockIndex,
  EpromBlock,
  EpromProductCode,
  EpromSerialNumber,
  EpromProductType,
  EpromHardwareRevision,
  EpromHardwareVariant,
  EpromStatus,
  EpromMissionEndDate,

  CamconMode = first_dfb_par(DfbClass::Camcon),
  CamconInput,
  CamconStartPosition,
  CamconInterval,
  CamconOnDelay,
  CamconOffDelay,
  CamconFilterTime,
  CamconHysteresis,
  CamconCamCount,
  CamconCamIndex,
  CamconCamStart,
  CamconCamEnd,
  CamconOutput,
  CamconInputSpeed,
  CamconEventInput,
  CamconEditedRecord,
  CamconSelectedRecord,
  CamconSelectMode,
  CamconActiveRecord,

  MuxMode = first_dfb_par(DfbClass::Mux),
  MuxSelectorInput,
  MuxMaxSelector,
  MuxOutput,
  MuxOutputFraction,
  MuxOffset,
  MuxOffsetFraction,
  MuxInput0,
  MuxRampGradient = MuxInput0 + 16,
  MuxRampTime,

  FifoMode = first_dfb_par(DfbClass::Fifo),
  FifoMaxLength,
  FifoOutput2Distance,
  FifoInput,
  FifoStoreEventInput,
  FifoRemoveEventInput,
  FifoLength,
  FifoOutput,
  FifoOutputFraction,
  FifoOutput2,
  FifoOutput2Fraction,

  MinmaxMode = first_dfb_par(DfbClass::Minmax),
  MinmaxOutput,
  MinmaxOutputReal,
  MinmaxInput1,

  BitMode = first_dfb_par(DfbClass::Bit),
  BitMask1,
  BitShift1 = BitMask1 + 8,
  BitInput1 = BitShift1 + 8,
  BitResultByte = BitInput1 + 8,
  BitResultWord,
  BitResult1,

  CtrlCommand = first_dfb_par(DfbClass::Ctrl),

  CountMode = first_dfb_par(DfbClass::Count),
  CountInput1,
  CountInput2,
  CountSetInput,
  CountSetValue,
  CountMaxValue,
  CountCompareValue,
  CountResult,
  CountCompareStatus,
  CountEventStatus,
  CountEnableInput,

  DynsysMode = first_dfb_par(DfbClass::Dynsys),
};

constexpr DfbPar operator+(DfbPar first, unsigned offset) {
  return static_cast<DfbPar>(static_cast<unsigned>(first) + offset);
}

constexpr DfbClass dfb_class(DfbPar par) {
  return static_cast<DfbClass>(static_cast<unsigned>(par) / max_dfb_parameters);
}

/// The parameter's number within its class.
constexpr unsigned dfb_number(DfbPar par) {
  return static_cast<unsigned>(par) % max_dfb_parameters;
}

/// What a function-block ParID names. Neither the class nor the parameter need exist.
struct DfbAddress {
  DfbPar par;
  unsigned instance;

  friend constexpr bool operator==(const DfbAddress&, const DfbAddress&) = default;
};

namespace dfb_detail {
/// Instances are numbered in two banks of eight, the upper at a fixed distance from the lower.
inline constexpr unsigned bank_size = 8;
inline constexpr unsigned upper_bank_offset = 0x7800;
inline constexpr unsigned first_id = 0x0800;
inline constexpr unsigned first_upper_id = first_id + upper_bank_offset;
inline constexpr unsigned end_id = first_upper_id + upper_bank_offset;
}  // namespace dfb_detail

/// The ParID of `par` in instance 0 to 15 of its class.
constexpr ParId dfb_par_id(DfbPar par, unsigned instance) {
  using namespace dfb_detail;
  return static_cast<ParId>(static_cast<unsigned>(par) * bank_size + instance % bank_size +
                            instance / bank_size * upper_bank_offset);
}

/// The inverse of `dfb_par_id`; nothing for a ParID outside the function-block range.
constexpr std::optional<DfbAddress> decode_dfb_par_id(ParId id) {
  using namespace dfb_detail;
  const auto number = static_cast<unsigned>(id);
  if (number < first_id || number >= end_id) return std::nullopt;
  const unsigned bank = number >= first_upper_id ? 1 : 0;
  return DfbAddress{static_cast<DfbPar>((number - bank * upper_bank_offset) / bank_size),
                    bank * bank_size + number % bank_size};
}

/// The ParID under which `id` is described: that of instance 0 for a function-block parameter,
/// any other ParID as it is.
constexpr ParId described_par_id(ParId id) {
  const auto address = decode_dfb_par_id(id);
  return address ? dfb_par_id(address->par, 0) : id;
}

}  // namespace kvx10
