// Blocks that read or write a drive parameter of 1, 2 or 4 bytes in every cycle.
//
// A parameter takes a slot in the drive's cyclic data and keeps it until the drive restarts. What
// is read travels in up to eight records, of which the drive sends one in each cycle.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

enum class CyclicReadMode : std::uint16_t {
  OneRecord = 0,    ///< The value is renewed whenever it is its record's turn.
  EveryRecord = 1,  ///< It is renewed in every cycle, and takes room in all records. Not on CAN.
};

enum class CyclicWriteMode : std::uint16_t {
  NextFrame = 0,    ///< The value leaves with the next exchange.
  SameFrame = 256,  ///< It also goes straight into the frame that is about to leave.
};

/// What one of the records holds.
struct CyclicReadRecordInfo {
  std::uint16_t BytesUsed{};
  std::uint8_t OneByteCount{}, TwoByteCount{}, FourByteCount{};
  ParId ParID[17]{};  ///< In the order of the slots; the rest is 0.
};
KVX10_ASSERT_LAYOUT(CyclicReadRecordInfo, 40, (ParID, 6));

struct CyclicReadInfo {
  std::uint16_t RecordsInUse{};
  std::uint16_t SlotsInUse{};
  std::uint32_t RecordTime{};   ///< [µs] from one record to the next.
  std::uint32_t RefreshTime{};  ///< [µs] until all records have come.
  std::uint16_t LastRecord{};   ///< The record that was asked for last.
  CyclicReadRecordInfo Record[8]{};
};
KVX10_ASSERT_LAYOUT(CyclicReadInfo, 336, (RecordTime, 4), (LastRecord, 12), (Record, 14));

}  // namespace kvx10

/// Copies a parameter into a variable with every call.
struct MC_QX_CyclicRead_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};
  kvx10::Ptr32<void> DataAddress;  ///< The variable, in drive units. It may change while enabled.
  kvx10::ParTypeWord DataType;     ///< The variable's type, which must be the parameter's.
  kvx10::CyclicReadMode Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool ValidLatch{}, BusyLatch{}, ErrorLatch{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId ParIDValue{};
  kvx10::Ptr32<void> DataAddressValue;
  kvx10::ParTypeWord DataTypeValue;
  kvx10::CyclicReadMode ModeValue{};
  std::uint16_t ReadPosition{};
  std::uint8_t ReadRecord{}, ReadSlot{}, State{}, CyclicKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CyclicRead_typ, 52, (DataAddress, 8), (ErrorID, 16), (StoredAxis, 20),
                    (Enable, 46));

/// Sends a variable to a parameter with every call. Once disabled, its last value goes on being
/// sent.
struct MC_QX_CyclicWrite_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};
  kvx10::Ptr32<const void> DataAddress;  ///< The variable, in drive units.
  kvx10::ParTypeWord DataType;           ///< The variable's type, which must be the parameter's.
  kvx10::CyclicWriteMode Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  bool ValidLatch{}, BusyLatch{}, ErrorLatch{};
  std::uint8_t ListKey{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::ParId ParIDValue{};
  kvx10::Ptr32<const void> DataAddressValue;
  kvx10::ParTypeWord DataTypeValue;
  kvx10::CyclicWriteMode ModeValue{};
  std::uint8_t WriteSlot{}, State{}, Size{}, CyclicKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CyclicWrite_typ, 48, (DataAddress, 8), (ErrorID, 16), (StoredAxis, 20),
                    (Enable, 44));

/// Has the library copy a parameter into a variable from now on, without further calls.
struct MC_QX_InitCyclicRead_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};
  kvx10::Ptr32<void> DataAddress;  ///< The variable, in drive units. It must stay at this address.
  kvx10::ParTypeWord DataType;     ///< The variable's type, which must be the parameter's.
  kvx10::CyclicReadMode Mode{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::Ptr32<void> DataAddressValue;
  kvx10::ParId ParIDValue{};
  kvx10::ParTypeWord DataTypeValue;
  kvx10::CyclicReadMode ModeValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t ReadRecord{}, State{}, ListKey{}, CyclicKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitCyclicRead_typ, 48, (DataAddress, 8), (ErrorID, 16), (StoredAxis, 20),
                    (Execute, 40));

/// Has the library send a variable to a parameter from now on, without further calls. `Mode` is
/// checked as for reading and has no effect.
using MC_QX_InitCyclicWrite_typ = MC_QX_InitCyclicRead_typ;

/// Shows how the cyclic data from the axis's drive channel are laid out.
struct MC_QX_CyclicReadDataInfo_typ {
  kvx10::AxisRef Axis;

  kvx10::CyclicReadInfo Info;
  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, CyclicKey{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ValidLatch{}, ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CyclicReadDataInfo_typ, 360, (Info, 4), (ErrorID, 340), (Enable, 352));

extern "C" {
KVX10_EXPORT void MC_QX_CyclicRead(MC_QX_CyclicRead_typ* fb);
KVX10_EXPORT void MC_QX_CyclicWrite(MC_QX_CyclicWrite_typ* fb);
KVX10_EXPORT void MC_QX_InitCyclicRead(MC_QX_InitCyclicRead_typ* fb);
KVX10_EXPORT void MC_QX_InitCyclicWrite(MC_QX_InitCyclicWrite_typ* fb);
KVX10_EXPORT void MC_QX_CyclicReadDataInfo(MC_QX_CyclicReadDataInfo_typ* fb);
}
