// Positions that outlast a restart, on encoders whose range is shorter than the travel.
//
// The application declares a record in retained memory and attaches it. The library then keeps it
// current, and a homing block can restore the position from it. A record holds its data twice, each
// copy with a CRC-32, so a power loss in the middle of a write leaves one good copy.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// Where the encoder's range lay when the axis was last seen. Lengths are in drive units.
struct EndlessPosition {
  std::int32_t position;   ///< Within the encoder's range.
  std::int32_t phase;      ///< With a period: where in it the range begins.
  std::uint32_t fraction;  ///< Of `phase`, or of `offset` without a period.
  std::int32_t offset;     ///< From the encoder's position to the axis's.
  std::uint32_t crc;
};
KVX10_ASSERT_SIZE(EndlessPosition, 20);

/// The same for an external encoder.
struct EndlessEncoderPosition {
  std::int64_t position;   ///< Within the encoder's range.
  std::uint32_t fraction;  ///< Of `offset`.
  std::int32_t offset;
  std::uint8_t reserved[12];
  std::uint32_t crc;
};
KVX10_ASSERT_SIZE(EndlessEncoderPosition, 32);

}  // namespace kvx10

/// The retained variable of an axis.
struct EndlessPosRecord {
  kvx10::EndlessPosition a, b;
};

/// The retained variable of an external encoder.
struct EndlessPosExtRecord {
  kvx10::EndlessEncoderPosition a, b;
};

/// Attaches a record to an axis that is disabled or at a standstill, and repairs it from its good
/// copy. A record without one is no error: the next homing fills it.
struct MC_QX_InitEndlessPosition_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<EndlessPosRecord> DataAddress;  ///< It must stay at this address.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitEndlessPosition_typ, 24, (ErrorID, 8), (Execute, 19));

/// Attaches a record to an external encoder of the axis's drive, and repairs it likewise.
struct MC_QX_InitEndlessPosKvxEnc_typ {
  kvx10::AxisRef Axis;
  std::uint8_t Encoder{};                         ///< The number of the drive's encoder interface.
  kvx10::Ptr32<EndlessPosExtRecord> DataAddress;  ///< It must stay at this address.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, EncoderChannel{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
  bool DataValid{};  ///< The record had a good copy.

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitEndlessPosKvxEnc_typ, 32, (DataAddress, 8), (ErrorID, 12),
                    (Execute, 24), (DataValid, 28));

/// Tells whether a record has a good copy, and changes nothing.
struct MC_QX_CheckEndlessPosition_typ {
  kvx10::AxisRef Axis;
  kvx10::Ptr32<const EndlessPosRecord> DataAddress;  ///< Null for the one attached to the axis.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};
  bool AxisRecord{};  ///< The record is the one attached to the axis.
  bool DataValid{};   ///< It has a good copy.

  // Internal
  bool ErrorLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CheckEndlessPosition_typ, 28, (ErrorID, 8), (Execute, 19),
                    (AxisRecord, 23), (DataValid, 24));

extern "C" {
KVX10_EXPORT void MC_QX_InitEndlessPosition(MC_QX_InitEndlessPosition_typ* fb);
KVX10_EXPORT void MC_QX_InitEndlessPosKvxEnc(MC_QX_InitEndlessPosKvxEnc_typ* fb);
KVX10_EXPORT void MC_QX_CheckEndlessPosition(MC_QX_CheckEndlessPosition_typ* fb);
}
