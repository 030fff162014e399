// Blocks that send many parameters to an axis's drive at once: a list that the application has
// built, a KORVEX parameter table data object, and parameter sequences that the drive keeps under
// an index and runs when it is told to.
//
// A list or a sequence is described by a record in the layout of `kvx10::ParList`. Of it the
// blocks read the bytes from `length` on; its outcome bytes stay as the application has left them,
// and the outcome shows in the blocks' outputs. The entries must stay put until the block is done.
// The reason for a `Error` of the transfer stands in the axis's error records.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/par_list.hpp>

/// Sends a parameter list. It waits while the axis has another list or a setup runs. A list that
/// starts a movement (`ParListFlag::Movement`) and that a stop drops ends with an error as well.
struct MC_QX_InitParList_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<const kvx10::ParList> DataAddress;  ///< The list's header.

  kvx10::ErrorCode ErrorID{};

  // Internal
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::AxisRef StoredAxis;
  kvx10::Ptr32<const kvx10::ParList> DataAddressValue;
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitParList_typ, 32, (ErrorID, 8), (StoredAxis, 16), (State, 24),
                    (Execute, 25));

/// Has the NC manager write every parameter of a KORVEX parameter table data object to the drive.
struct MC_QX_InitParTabObj_typ {
  kvx10::AxisRef Axis;
  char DataObjectName[13]{};  ///< Of the table, at most 11 characters.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  char DataObjectNameValue[13]{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t DownloadKey{}, State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitParTabObj_typ, 48, (ErrorID, 18), (StoredAxis, 20), (State, 41),
                    (Execute, 42));

/// Downloads a parameter sequence into the drive, which keeps it under the index 1 to 10 that the
/// descriptor holds in place of the held-back count. Its entries may have any of the list formats.
struct MC_QX_DownloadParSequ_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<const kvx10::ParList> DataAddress;  ///< The sequence's descriptor.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Ptr32<const kvx10::ParList> DataAddressValue;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t DownloadKey{};
  std::uint16_t IndexValue{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool DoneLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_DownloadParSequ_typ, 36, (ErrorID, 8), (StoredAxis, 12), (State, 26),
                    (Execute, 27));

/// Has the drive run the sequence stored under the descriptor's index. Only an index that has been
/// downloaded to since the library started is accepted.
struct MC_QX_InitParSequ_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<const kvx10::ParList> DataAddress;  ///< The sequence's descriptor.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Ptr32<const kvx10::ParList> DataAddressValue;
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t IndexValue{};
  std::uint8_t State{}, DownloadKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitParSequ_typ, 32, (ErrorID, 8), (StoredAxis, 12), (State, 24),
                    (Execute, 26));

extern "C" {
KVX10_EXPORT void MC_QX_InitParList(MC_QX_InitParList_typ* fb);
KVX10_EXPORT void MC_QX_InitParTabObj(MC_QX_InitParTabObj_typ* fb);
KVX10_EXPORT void MC_QX_DownloadParSequ(MC_QX_DownloadParSequ_typ* fb);
KVX10_EXPORT void MC_QX_InitParSequ(MC_QX_InitParSequ_typ* fb);
}
