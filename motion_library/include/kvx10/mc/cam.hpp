// Blocks for cam profiles: they load profiles into a drive's cam indices, keep them as data
// objects, evaluate them on the controller and calculate them from sections or from points.
//
// A profile is a `kvx10::CamProfileData` (<kvx10/cam_profile.hpp>). A data object name has at most
// 12 characters; names that differ in any of them are different profiles.
#pragma once

#include <kvx10/cam_profile.hpp>
#include <kvx10/mc/axis_error.hpp>
#include <kvx10/mc/instance.hpp>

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

extern "C" {
KVX10_EXPORT void MC_QX_DownloadCamProfileData(MC_QX_DownloadCamProfileData_typ* fb);
KVX10_EXPORT void MC_QX_DownloadCamProfileObj(MC_QX_DownloadCamProfileObj_typ* fb);
KVX10_EXPORT void MC_CamTableSelect(MC_CamTableSelect_typ* fb);
KVX10_EXPORT void MC_QX_SaveCamProfileObj(MC_QX_SaveCamProfileObj_typ* fb);
}
