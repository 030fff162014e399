// The compensation of mechanical position deviations (pitch errors and backlash) by the drive,
// from tables of measured deviations.
#pragma once

#include <kvx10/cam_profile.hpp>
#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// Modes 1 and 2 compensate backlash, with a cam for each direction of travel; modes 3 and 4 use
/// one cam for both.
struct DeviationCompensationParameters {
  std::uint16_t Mode{};  ///< 1 to 4.
  /// The drive position over which the cams are evaluated: 0 the set position, 1 the load
  /// position, 2 the encoder position that the drive's ParID 230 names.
  std::uint16_t PositionSource{};
  Ptr32<const float> PositionsAddress;  ///< Modes 3 and 4.
  Ptr32<const float> DeviationsAddress;
  std::uint16_t NumberOfPoints{};
  float CompensationTime{};                     ///< Mode 4.
  Ptr32<const float> PositivePositionsAddress;  ///< Modes 1 and 2.
  Ptr32<const float> PositiveDeviationsAddress;
  std::uint16_t PositiveNumberOfPoints{};
  Ptr32<const float> NegativePositionsAddress;
  Ptr32<const float> NegativeDeviationsAddress;
  std::uint16_t NegativeNumberOfPoints{};
  std::uint16_t ModeOptions{};       ///< Modes 1 and 2: added to the mode that the drive gets.
  float MaxFlangeChangeSpeed{};      ///< Mode 1 [units/s].
  float BacklashCompensationTime{};  ///< Mode 2.
  float NoiseLimit{};                ///< Mode 2.
  float BacklashInertia{};           ///< Mode 2.
  /// The cam data object of the positive cam, or of the only one; empty for none. One that exists
  /// is taken in place of the table.
  char PositiveDataObjectName[13]{};
  char NegativeDataObjectName[13]{};
  float DataObjectOffset{};      ///< [units]: where cams from existing data objects begin.
  std::uint8_t CalculateOnly{};  ///< Not 0: the cams are calculated and stored, nothing is sent.
};
KVX10_ASSERT_LAYOUT(DeviationCompensationParameters, 96, (NumberOfPoints, 12),
                    (CompensationTime, 16), (PositiveNumberOfPoints, 28),
                    (NegativePositionsAddress, 32), (ModeOptions, 42), (MaxFlangeChangeSpeed, 44),
                    (BacklashInertia, 56), (PositiveDataObjectName, 60),
                    (NegativeDataObjectName, 73), (DataObjectOffset, 88), (CalculateOnly, 92));

struct CompensationInfo {
  /// The low 16 bits of the idents of the data objects that were created; 0 for none.
  std::uint16_t PositiveDataObjectIdent{};
  std::uint16_t NegativeDataObjectIdent{};
  /// [units]: where a calculated cam begins, the first position of its table in whole drive
  /// units; 0 for cams from existing data objects.
  float Offset{};
  std::uint8_t CalculationDone{};  ///< 1 when the calculate-only mode has ended.
};
KVX10_ASSERT_LAYOUT(CompensationInfo, 12, (Offset, 4), (CalculationDone, 8));

}  // namespace kvx10

/// Turns the deviation tables into cams, loads them into cam indices 15 to 19 of the drive and
/// switches the drive's compensation on while `Enable` is TRUE; off again when it falls. One
/// instance a drive channel; real axes only.
struct MC_QX_MechPosDeviationComp_typ {
  kvx10::AxisRef Axis;
  kvx10::DeviationCompensationParameters Parameters;

  kvx10::ErrorCode ErrorID{};
  kvx10::CompensationInfo CompensationInfo;

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::DeviationCompensationParameters ParametersValue;
  kvx10::CompensationInfo CompensationInfoValue;
  kvx10::CamProfileData Profile;
  float Masters[1000]{};  ///< [drive units]
  float Slaves[1000]{};   ///< [drive units]
  std::int32_t Offset{};  ///< [drive units]
  std::uint16_t CamIndex{}, PositiveCamIndex{}, NegativeCamIndex{};
  kvx10::ParId EncoderParID{};
  std::uint16_t DfbIndex{}, StatusPosition{};
  std::uint8_t CamsLeft{}, State{};
  std::uint8_t CompensationKey{}, DataModuleKey{}, DownloadKey{}, EquationKey{};
  std::uint8_t ListKey{}, CyclicKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Enable{};
  bool Active{}, Busy{}, Error{};

  // Internal
  bool ActiveLatch{};
};
KVX10_ASSERT_OFFSET(MC_QX_MechPosDeviationComp_typ, Parameters, 4);
KVX10_ASSERT_OFFSET(MC_QX_MechPosDeviationComp_typ, ErrorID, 100);
KVX10_ASSERT_OFFSET(MC_QX_MechPosDeviationComp_typ, CompensationInfo, 104);

extern "C" {
KVX10_EXPORT void MC_QX_MechPosDeviationComp(MC_QX_MechPosDeviationComp_typ* fb);
}
