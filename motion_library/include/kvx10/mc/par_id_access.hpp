// Blocks that read and write any parameter of a drive by its ParID.
//
// An axis serves one access at a time; a further block stays busy until it is its turn. When the
// drive refuses, `ErrorID` is `DriveError` and the reason stands in the axis's error records.
#pragma once

#include <kvx10/mc/instance.hpp>

/// Reads a parameter into a variable.
struct MC_QX_ReadParID_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};
  kvx10::Ptr32<void> DataAddress;  ///< The variable, in the drive's own format and units.
  kvx10::ParTypeWord DataType;     ///< The variable's type, which must be the parameter's.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  std::uint8_t ListKey{};
  kvx10::Ptr32<void> DataAddressValue;
  kvx10::ParTypeWord DataTypeValue;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadParID_typ, 40, (DataAddress, 8), (ErrorID, 14), (StoredAxis, 16),
                    (State, 32), (Execute, 33));

/// Writes a variable to a parameter. It waits while a setup runs on the axis.
using MC_QX_WriteParID_typ = MC_QX_ReadParID_typ;

/// Reads a parameter as text.
struct MC_QX_ReadParIDText_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};

  kvx10::ErrorCode ErrorID{};
  char DataText[33]{};  ///< The value; empty again once `Done` has fallen.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadParIDText_typ, 64, (DataText, 8), (StoredAxis, 44), (Execute, 55));

/// Writes a parameter from text. It waits while a setup runs on the axis.
struct MC_QX_WriteParIDText_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};
  char DataText[33]{};  ///< A number, or several with a blank between them.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_WriteParIDText_typ, 64, (DataText, 6), (ErrorID, 40), (Execute, 55));

/// Tells a parameter's data type and length. It needs no axis and asks no drive.
struct MC_QX_GetParIDInfo_typ {
  kvx10::ParId ParID{};

  kvx10::ErrorCode ErrorID{};
  kvx10::ParTypeWord DataType;
  std::uint16_t DataLength{};  ///< [bytes]

  // Internal
  kvx10::ParId ParIDValue{};
  bool DoneLatch{}, BusyLatch{}, ErrorLatch{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParTypeWord DataTypeValue;
  std::uint16_t DataLengthValue{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetParIDInfo_typ, 26, (DataLength, 6), (State, 20), (Execute, 21));

extern "C" {
KVX10_EXPORT void MC_QX_ReadParID(MC_QX_ReadParID_typ* fb);
KVX10_EXPORT void MC_QX_WriteParID(MC_QX_WriteParID_typ* fb);
KVX10_EXPORT void MC_QX_ReadParIDText(MC_QX_ReadParIDText_typ* fb);
KVX10_EXPORT void MC_QX_WriteParIDText(MC_QX_WriteParIDText_typ* fb);
KVX10_EXPORT void MC_QX_GetParIDInfo(MC_QX_GetParIDInfo_typ* fb);
}
