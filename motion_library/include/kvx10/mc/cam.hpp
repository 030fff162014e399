// Blocks for cam profiles: they load profiles into a drive's cam indices, keep them as data
// objects, evaluate them on the controller and calculate them from sections or from points.
//
// A profile is a `kvx10::CamProfileData` (<kvx10/cam_profile.hpp>). A data object name has at most
// 12 characters; names that differ in any of them are different profiles.
#pragma once

#include <kvx10/cam_profile.hpp>
#include <kvx10/mc/axis_error.hpp>
#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// A point of a cam described by sections, and the motion law of the section that it starts.
struct CamSection {
  float MasterPos{};        ///< Absolute, or the distance from the point before when `Relative`.
  float SlavePos{};         ///< Likewise.
  float Slope{};            ///< Slave per master unit.
  float Curvature{};        ///< The second derivative.
  std::uint8_t Relative{};  ///< Non-zero: `MasterPos`, `SlavePos` and `TurningPoint` are relative.
  std::uint8_t Reserved{};  ///< Neither read nor written.
  /// Of the section from this point to the next: 1 straight line, 2 quadratic parabola, 3 simple
  /// sine, 4 polynomial of 5th order, 5 inclined sine, 6 modified acceleration trapezoid,
  /// 7 modified sine, 8 harmonic combination. 0 ends the list.
  std::uint16_t MotionLaw{};
  /// Where the section turns: 0 in its middle; else an absolute master position, or the distance
  /// from this point when `Relative`.
  float TurningPoint{};
};
KVX10_ASSERT_LAYOUT(CamSection, 24, (Relative, 16), (MotionLaw, 18), (TurningPoint, 20));

/// How a cam is calculated from points.
struct CamFromPointsOptions {
  /// Its high byte: 0x000 and 0x100 a cubic spline, 0x200 quintics through the slopes at the
  /// points, 0x300 through their slopes and curvatures, 0x400 and 0x500 a best fit of degree 5
  /// or 6.
  std::uint16_t Mode{};
  std::uint8_t Cyclic{};  ///< 1: the ends get equal slopes and curvatures, in place of those below.
  std::uint8_t MaxPolynomialCount{};  ///< 0 stands for 64.
  std::int32_t MasterPeriod{};        ///< Of points without master positions: equidistant over it.
  float StartSlope{};
  float StartCurvature{};
  float EndSlope{};
  float EndCurvature{};
};
KVX10_ASSERT_LAYOUT(CamFromPointsOptions, 24, (MasterPeriod, 4), (EndCurvature, 20));

}  // namespace kvx10

// Downloads -------------------------------------------------------------------------------------

/// Loads a profile from memory into a cam index of the axis's drive. The drive checks the profile
/// and refuses it with 29222; its reason then stands in the axis's error records.
struct MC_QX_DownloadCamProfileData_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<const kvx10::CamProfileData> DataAddress;
  /// 1 to 20; bit 15 is ignored. Indices 1 to 14 take only profiles that start at slave position 0.
  std::uint16_t CamIndex{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Ptr32<const kvx10::CamProfileData> DataAddressValue;
  std::uint16_t CamIndexValue{};
  std::uint8_t State{}, DownloadKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Periodic{};  ///< Kept in the cam table with the profile.
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, PeriodicValue{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_DownloadCamProfileData_typ, 36, (CamIndex, 8), (ErrorID, 10),
                    (StoredAxis, 12), (State, 22), (Execute, 26), (Done, 28));

/// Loads a cam data object into a cam index of the axis's drive.
struct MC_QX_DownloadCamProfileObj_typ {
  kvx10::AxisRef Axis;
  char DataObjectName[13]{};
  std::uint16_t CamIndex{};  ///< 1 to 20.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  char DataObjectNameValue[13]{};
  std::uint16_t CamIndexValue{};
  std::uint8_t State{}, DownloadKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Periodic{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, PeriodicValue{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_DownloadCamProfileObj_typ, 56, (DataObjectName, 4), (CamIndex, 18),
                    (ErrorID, 20), (StoredAxis, 24), (State, 44), (Execute, 48));

/// Places a cam data object in the slave's cam table: in the first of cam indices 1 to 14 that
/// holds it with the same `Periodic`, or else in the first empty one, and transfers it there (also
/// when the index holds it already). The axis and the virtual axis of a drive share one table.
/// 29222 when no index fits, or when the transfer fails.
struct MC_CamTableSelect_typ {
  kvx10::AxisRef Master;  ///< Kept, not checked.
  kvx10::AxisRef Slave;
  char CamTable[13]{};  ///< The data object's name.

  kvx10::ErrorCode ErrorID{};
  std::uint8_t CamTableID{};  ///< The cam index used, while `Done`.

  // Internal
  kvx10::AxisRef MasterValue;
  kvx10::AxisRef StoredSlave;
  char CamTableValue[13]{};
  std::uint8_t State{};
  std::uint8_t DownloadKey{};
  std::uint8_t CamIndexValue{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Periodic{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, PeriodicValue{}, SlotClaimed{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_CamTableSelect_typ, 64, (CamTable, 8), (ErrorID, 22), (CamTableID, 24),
                    (StoredSlave, 32), (State, 49), (Execute, 54));

/// Stores a profile from memory as a cam data object, in the place of one of the same name.
struct MC_QX_SaveCamProfileObj_typ {
  char DataObjectName[13]{};
  kvx10::Ptr32<const kvx10::CamProfileData> DataAddress;
  std::uint16_t Version{};  ///< 0 to 9999, stored as four decimal digits: 1234 gives 0x1234.

  kvx10::ErrorCode ErrorID{};
  kvx10::AxisError ErrorRecord;  ///< For 29295: why the NC manager did not create the module.
  std::uint32_t Ident{};         ///< Of the data module, while `Done`.

  // Internal
  char DataObjectNameValue[13]{};
  std::uint8_t State{}, DataModuleKey{};
  std::uint16_t VersionValue{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisError ErrorRecordValue;
  std::uint32_t IdentValue{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_SaveCamProfileObj_typ, 84, (DataAddress, 16), (ErrorID, 22),
                    (ErrorRecord, 24), (Ident, 36), (State, 53), (Execute, 76));

// Evaluation ------------------------------------------------------------------------------------

// These blocks take the profile of the data object `DataObjectName`, or when that is empty the one
// at `DataAddress`. They end in the call in which they start.

/// The slave position of a profile at a master position. With an axis given, the master position
/// is in its units and the result in the slave's; without, in the profile's own.
struct MC_QX_GetCamSlavePosition_typ {
  kvx10::AxisRef Master;  ///< Or 0.
  kvx10::AxisRef Slave;   ///< Or 0.
  char DataObjectName[13]{};
  kvx10::Ptr32<const kvx10::CamProfileData> DataAddress;
  float MasterPosition{};        ///< 0 to the period × `MasterFactor`.
  std::uint32_t MasterFactor{};  ///< The profile's master position is the input divided by it.
  std::int32_t SlaveFactor{};    ///< The result is the profile's value times it.

  kvx10::ErrorCode ErrorID{};
  float SlavePosition{};  ///< While `Done`.

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::Ptr32<const kvx10::CamProfileData> ProfileAddress;
  float ScaledMaster{};
  std::uint32_t MasterFactorValue{};
  std::int32_t SlaveFactorValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};
  float Result{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetCamSlavePosition_typ, 88, (DataObjectName, 8), (DataAddress, 24),
                    (SlaveFactor, 36), (ErrorID, 40), (SlavePosition, 44), (Execute, 80));

/// The master position after which a profile passes a slave position, searched forward from a
/// start in steps of one unit of the master (times `MasterFactor`). It neither interpolates nor
/// wraps round the period; 29301 when the profile does not pass the position before the period's
/// end. A search may take as many steps as the period has units, all in one call.
struct MC_QX_GetCamMasterPosition_typ {
  kvx10::AxisRef Master;
  kvx10::AxisRef Slave;
  char DataObjectName[13]{};
  kvx10::Ptr32<const kvx10::CamProfileData> DataAddress;
  float MasterStartPosition{};
  float SlavePosition{};
  std::uint32_t MasterFactor{};
  std::int32_t SlaveFactor{};

  kvx10::ErrorCode ErrorID{};
  float MasterPosition{};  ///< While `Done`; 0 when there is nothing to search.

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::Ptr32<const kvx10::CamProfileData> ProfileAddress;
  float ScaledMaster{};
  float ScaledSlave{};
  std::uint32_t MasterFactorValue{};
  std::int32_t SlaveFactorValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};
  float Result{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetCamMasterPosition_typ, 96, (DataAddress, 24), (SlaveFactor, 40),
                    (ErrorID, 44), (MasterPosition, 48), (Execute, 88));

/// Samples a cam data object into slave points, and gives the options with which
/// `MC_QX_CalcCamFromPoints` rebuilds it from them. The last slave point is rounded to an integer.
struct MC_QX_CalcPointsFromCam_typ {
  char DataObjectName[13]{};
  /// `NumberOfPoints` rising master positions, the first 0 and the last an integer; 0 for points
  /// spread evenly over the master period.
  kvx10::Ptr32<const float> MasterPointsAddress;
  kvx10::Ptr32<float> SlavePointsAddress;  ///< Receives `NumberOfPoints` values.
  std::uint16_t NumberOfPoints{};          ///< At least 3.

  kvx10::ErrorCode ErrorID{};
  kvx10::CamFromPointsOptions Options;  ///< While `Done`.

  // Internal
  char DataObjectNameValue[13]{};
  kvx10::Ptr32<const float> MasterPointsValue;
  kvx10::Ptr32<float> SlavePointsValue;
  std::uint16_t NumberOfPointsValue{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::CamFromPointsOptions OptionsValue;
  kvx10::Ptr32<const kvx10::CamProfileData> ProfileAddress;
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CalcPointsFromCam_typ, 116, (MasterPointsAddress, 16),
                    (NumberOfPoints, 24), (ErrorID, 26), (Options, 28), (State, 108),
                    (Execute, 109));

/// Turns a cam data object into sections, one for each polynomial and a last one that ends the
/// list: `MC_QX_CalcCamFromSections` rebuilds the profile from them.
struct MC_QX_CalcSectionsFromCam_typ {
  char DataObjectName[13]{};
  kvx10::Ptr32<kvx10::CamSection> SectionsAddress;  ///< Room for the polynomial count + 1.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::ErrorCode InternalErrorID{};
  kvx10::Ptr32<kvx10::CamSection> SectionsValue;
  kvx10::Ptr32<const kvx10::CamProfileData> ProfileAddress;
  char DataObjectNameValue[13]{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CalcSectionsFromCam_typ, 52, (SectionsAddress, 16), (ErrorID, 20),
                    (State, 45), (Execute, 46));

// Calculation -----------------------------------------------------------------------------------

/// Calculates a profile from a list of points, each of which starts a section with a motion law.
/// The first point lies at master position 0; the last, of motion law 0 or the 65th, is absolute
/// and at an integer master position, the master period. At most 64 polynomials. On an error the
/// polynomials of the sections before stay written, and the profile has no valid header.
struct MC_QX_CalcCamFromSections_typ {
  kvx10::Ptr32<const kvx10::CamSection> SectionsAddress;
  kvx10::Ptr32<kvx10::CamProfileData> DataAddress;  ///< Room for 64 polynomials.

  kvx10::ErrorCode ErrorID{};
  std::uint16_t ErrorSection{};  ///< The point at which the calculation failed.

  // Internal
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t ErrorSectionValue{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CalcCamFromSections_typ, 24, (ErrorID, 8), (ErrorSection, 10),
                    (State, 16), (Execute, 17));

/// Calculates a profile through a table of points, with at most `Options.MaxPolynomialCount`
/// polynomials placed at about equal steps along the point chain. It waits while another block
/// uses the library's one equation workspace, then calculates in one call.
struct MC_QX_CalcCamFromPoints_typ {
  /// Rising master positions from 0 to an integer, the master period; 0 for points spread evenly
  /// over `Options.MasterPeriod`.
  kvx10::Ptr32<const float> MasterPointsAddress;
  kvx10::Ptr32<const float> SlavePointsAddress;
  std::uint16_t NumberOfPoints{};                   ///< At least 2; 3 for a spline.
  kvx10::Ptr32<kvx10::CamProfileData> DataAddress;  ///< Room for 64 polynomials.
  kvx10::CamFromPointsOptions Options;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::CamFromPointsOptions OptionsValue;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, EquationKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CalcCamFromPoints_typ, 80, (NumberOfPoints, 8), (DataAddress, 12),
                    (Options, 16), (ErrorID, 40), (State, 70), (Execute, 72));

extern "C" {
KVX10_EXPORT void MC_QX_DownloadCamProfileData(MC_QX_DownloadCamProfileData_typ* fb);
KVX10_EXPORT void MC_QX_DownloadCamProfileObj(MC_QX_DownloadCamProfileObj_typ* fb);
KVX10_EXPORT void MC_CamTableSelect(MC_CamTableSelect_typ* fb);
KVX10_EXPORT void MC_QX_SaveCamProfileObj(MC_QX_SaveCamProfileObj_typ* fb);
KVX10_EXPORT void MC_QX_GetCamSlavePosition(MC_QX_GetCamSlavePosition_typ* fb);
KVX10_EXPORT void MC_QX_GetCamMasterPosition(MC_QX_GetCamMasterPosition_typ* fb);
KVX10_EXPORT void MC_QX_CalcPointsFromCam(MC_QX_CalcPointsFromCam_typ* fb);
KVX10_EXPORT void MC_QX_CalcSectionsFromCam(MC_QX_CalcSectionsFromCam_typ* fb);
KVX10_EXPORT void MC_QX_CalcCamFromSections(MC_QX_CalcCamFromSections_typ* fb);
KVX10_EXPORT void MC_QX_CalcCamFromPoints(MC_QX_CalcCamFromPoints_typ* fb);
}
