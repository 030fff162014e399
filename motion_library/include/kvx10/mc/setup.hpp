// Blocks that have a real axis's drive identify its motor or tune its controller ("setups"), and
// save what it found.
//
// `Command` says what to do: `Action::Start` starts the setup with the block's parameters, which
// the axis must be disabled for; `Action::Stop` stops whichever setup runs on the axis, from any
// instance; `Action::Save` saves the result of the axis's last setup into the data object that the
// parameters name: an INIT parameter module after a controller setup, a KORVEX parameter table
// after the others. While a setup or a save runs, the axis shows Homing, and every block that
// writes parameters to the axis waits; reading goes on. A stopped setup ends with
// `CommandAborted`. The results show while `Done` is true.
#pragma once

#include <kvx10/actions.hpp>
#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// What the parameters of every setup begin with.
struct SetupHeader {
  char DataObjectName[72]{};  ///< Where a save puts the result, at most 11 characters.
};

struct SetupControllerParameter {
  SetupHeader Header;
  std::uint16_t SubMode{};       ///< Bit 5 also has the drive tune at the full override.
  std::uint8_t Options[2]{};     ///< Option bits 0 and 1 of the tuning, each 0 or 1.
  float MaxCurrentPercent{};     ///< Of the rated current.
  float MaxSpeedPercent{};       ///< Of the speed limit.
  std::int32_t MaxDistance{};    ///< [drive units]
  float MaxLagError{};           ///< [drive units]
  float GainPercent{};           ///< Of the proportional gain found.
  std::uint32_t SignalOrder{};   ///< Of the excitation signal.
  float MaxGain{};               ///< Of the proportional gain.
  float Acceleration{};          ///< [drive units/s²]
  std::uint16_t SignalType{};    ///< Of the excitation signal.
  float SignalStartFrequency{};  ///< [Hz]
  float SignalStopFrequency{};   ///< [Hz]
  float SignalDuration{};        ///< [s]
};
KVX10_ASSERT_LAYOUT(SetupControllerParameter, 124, (SubMode, 72), (MaxCurrentPercent, 76),
                    (SignalType, 108), (SignalStartFrequency, 112));

/// The values from `Phase` on are left for the drive to find when they are 0.
struct SetupInductionMotorParameter {
  SetupHeader Header;
  std::uint16_t SubMode{};
  float RatedVoltage{};    ///< [V]
  float RatedCurrent{};    ///< [A]
  float RatedSpeed{};      ///< [1/min]
  float RatedFrequency{};  ///< [Hz]
  float PowerFactor{};     ///< cos φ
  float TrippingTime{};    ///< At thermal overload [s].
  std::uint8_t Phase{};
  std::uint8_t PolePairs{};
  float VoltageConstant{};
  float MaxSpeed{};            ///< [1/min]
  float StallTorque{};         ///< [Nm]
  float RatedTorque{};         ///< [Nm]
  float PeakTorque{};          ///< [Nm]
  float TorqueConstant{};      ///< [Nm/A]
  float StallCurrent{};        ///< [A]
  float PeakCurrent{};         ///< [A]
  float MagnetizingCurrent{};  ///< [A]
  float LineCrossSection{};    ///< [mm²]
  float InverterAmplification{};
  float InverterExponent{};
};
KVX10_ASSERT_LAYOUT(SetupInductionMotorParameter, 152, (RatedVoltage, 76), (Phase, 100),
                    (PolePairs, 101), (VoltageConstant, 104), (InverterExponent, 148));

/// The values from `Phase` on are left for the drive to find when they are 0.
struct SetupSynchronMotorParameter {
  SetupHeader Header;
  std::uint16_t SubMode{};
  float RatedVoltage{};  ///< [V]
  float RatedCurrent{};  ///< [A]
  float RatedSpeed{};    ///< [1/min]
  float RatedTorque{};   ///< [Nm]
  std::uint8_t PolePairs{};
  float PeakCurrent{};   ///< [A]
  float PeakTorque{};    ///< [Nm]
  float TrippingTime{};  ///< At thermal overload [s].
  std::uint8_t Phase{};
  float VoltageConstant{};
  float MaxSpeed{};          ///< [1/min]
  float StallTorque{};       ///< [Nm]
  float TorqueConstant{};    ///< [Nm/A]
  float StallCurrent{};      ///< [A]
  float LineCrossSection{};  ///< [mm²]
  float InverterAmplification{};
  float InverterExponent{};
};
KVX10_ASSERT_LAYOUT(SetupSynchronMotorParameter, 144, (PolePairs, 92), (PeakCurrent, 96),
                    (Phase, 108), (VoltageConstant, 112), (InverterExponent, 140));

struct SetupMotorPhasingParameter {
  SetupHeader Header;
  std::uint16_t SubMode{};
  float Current{};  ///< [A]
  float Time{};     ///< [s]
};
KVX10_ASSERT_LAYOUT(SetupMotorPhasingParameter, 84, (Current, 76), (Time, 80));

struct SetupIsqRippleParameter {
  SetupHeader Header;
  std::uint16_t SubMode{};
  std::uint16_t ReferenceSystem{};  ///< Its low byte.
  float PositionOffset{};           ///< Left for the drive to find when it is 0.
  float Speed{};
};
KVX10_ASSERT_LAYOUT(SetupIsqRippleParameter, 84, (ReferenceSystem, 74), (PositionOffset, 76),
                    (Speed, 80));

}  // namespace kvx10

/// What the instances of all setup blocks have in common, around their parameters and results.
#define KVX10_SETUP_INTERNALS(Parameters)         \
  kvx10::AxisRef StoredAxis;                      \
  kvx10::Action CommandValue{};                   \
  Parameters ParameterValue{};                    \
  kvx10::ErrorCode InternalErrorID{};             \
  std::uint8_t SetupKey{}, State{};               \
                                                  \
  bool Execute{};                                 \
  bool Done{}, Busy{}, CommandAborted{}, Error{}; \
                                                  \
  /* Internal */                                  \
  bool LastExecute{}, DoneLatch{}, AbortedLatch{}, ErrorLatch{};

/// Tunes the position and speed controllers.
struct MC_QX_SetupController_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  kvx10::SetupControllerParameter Parameter;

  kvx10::ErrorCode ErrorID{};
  std::uint32_t Reserved{};
  std::uint32_t DataObjectIdent{};  ///< Of the module that a save has written.

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupControllerParameter)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupController_typ, 292, (Parameter, 8), (ErrorID, 132),
                    (DataObjectIdent, 140), (StoredAxis, 144));

/// Identifies an induction motor.
struct MC_QX_SetupInductionMotor_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  kvx10::SetupInductionMotorParameter Parameter;

  kvx10::ErrorCode ErrorID{};
  float Quality{};                  ///< Of the identification, as the drive rates it.
  std::uint32_t DataObjectIdent{};  ///< Of the table that a save has written.

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupInductionMotorParameter)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupInductionMotor_typ, 348, (Parameter, 8), (ErrorID, 160),
                    (Quality, 164), (StoredAxis, 172));

/// Identifies a synchronous motor.
struct MC_QX_SetupSynchronMotor_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  kvx10::SetupSynchronMotorParameter Parameter;

  kvx10::ErrorCode ErrorID{};
  float Quality{};                  ///< Of the identification, as the drive rates it.
  std::uint32_t DataObjectIdent{};  ///< Of the table that a save has written.

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupSynchronMotorParameter)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupSynchronMotor_typ, 332, (Parameter, 8), (ErrorID, 152),
                    (Quality, 156), (StoredAxis, 164));

/// Finds the commutation offset and the number of pole pairs.
struct MC_QX_SetupMotorPhasing_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  kvx10::SetupMotorPhasingParameter Parameter;

  kvx10::ErrorCode ErrorID{};
  std::uint32_t Reserved{};
  std::uint32_t DataObjectIdent{};  ///< Of the table that a save has written.
  std::uint32_t PolePairs{};
  float CommutationOffset{};

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupMotorPhasingParameter)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupMotorPhasing_typ, 220, (Parameter, 8), (ErrorID, 92),
                    (PolePairs, 104), (CommutationOffset, 108), (StoredAxis, 112));

/// Finds the compensation of the ripple of the torque-forming current.
struct MC_QX_SetupIsqRipple_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  kvx10::SetupIsqRippleParameter Parameter;

  kvx10::ErrorCode ErrorID{};
  float Quality{};                  ///< Of the identification, as the drive rates it.
  std::uint32_t DataObjectIdent{};  ///< Of the table that a save has written.

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupIsqRippleParameter)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupIsqRipple_typ, 212, (Parameter, 8), (ErrorID, 92), (Quality, 96),
                    (StoredAxis, 104));

/// Sets the drive up from a KORVEX parameter table data object.
struct MC_QX_SetupFromParTabObj_typ {
  kvx10::AxisRef Axis;
  kvx10::Action Command{};
  char DataObjectName[13]{};  ///< Of the table, at most 11 characters; a save writes it.

  kvx10::ErrorCode ErrorID{};
  std::uint32_t Reserved{};
  std::uint32_t DataObjectIdent{};  ///< Of the table that a save has written.

  // Internal
  KVX10_SETUP_INTERNALS(kvx10::SetupHeader)
};
KVX10_ASSERT_LAYOUT(MC_QX_SetupFromParTabObj_typ, 124, (DataObjectName, 6), (ErrorID, 20),
                    (DataObjectIdent, 28), (StoredAxis, 32));

#undef KVX10_SETUP_INTERNALS

extern "C" {
KVX10_EXPORT void MC_QX_SetupController(MC_QX_SetupController_typ* fb);
KVX10_EXPORT void MC_QX_SetupInductionMotor(MC_QX_SetupInductionMotor_typ* fb);
KVX10_EXPORT void MC_QX_SetupSynchronMotor(MC_QX_SetupSynchronMotor_typ* fb);
KVX10_EXPORT void MC_QX_SetupMotorPhasing(MC_QX_SetupMotorPhasing_typ* fb);
KVX10_EXPORT void MC_QX_SetupIsqRipple(MC_QX_SetupIsqRipple_typ* fb);
KVX10_EXPORT void MC_QX_SetupFromParTabObj(MC_QX_SetupFromParTabObj_typ* fb);
}
