// The virtual encoder of a POWERLINK drive: an actual position that the drive builds from values
// that other stations send on the network.
#pragma once

#include <kvx10/mc/instance.hpp>

namespace kvx10 {

/// The name of a POWERLINK interface or of a variable of the network frame, as the platform's
/// POWERLINK stack takes it.
using PlName = Ptr32<const char>;

/// Which values the virtual encoder takes, and how it scales and filters them. A data point that is
/// not used is null.
struct NetworkEncoderParameters {
  std::uint8_t Mode{};  ///< 1 to 4.
  PlName Interface;     ///< The drive's interface.
  PlName Position1DataPoint;
  PlName Position2DataPoint;       ///< In modes 1 and 4 only; there it may be null.
  PlName Mode3Position2DataPoint;  ///< In mode 3 only, and there required.
  PlName InputValueDataPoint;      ///< In mode 3 only, and there required.
  PlName TimeDataPoint;            ///< May be null.
  PlName StatusDataPoint;          ///< May be null.
  std::uint32_t IncrementsPerRev{};
  std::uint32_t RangeHighWord{};
  std::uint32_t RangeLowWord{};
  std::uint32_t ScalingUnits{};
  std::uint32_t ScalingRevolutions{};
  std::uint8_t CountDirection{};
  float MaxCycleTime{};  ///< [s]
  bool ModeBit11{};
  bool ModeBit8{};
  float FilterTime{};
  float ExtrapolationTime{};
};
KVX10_ASSERT_LAYOUT(NetworkEncoderParameters, 72, (Interface, 4), (StatusDataPoint, 28),
                    (CountDirection, 52), (MaxCycleTime, 56), (ModeBit8, 61), (FilterTime, 64),
                    (ExtrapolationTime, 68));

/// One data point that the encoder takes, as the block has found it.
struct NetworkEncoderRow {
  PlName DataPoint;
  std::uint16_t DataType{};  ///< As the drive takes it.
  std::uint16_t BitOffset{};
  std::uint8_t Station{};
  std::uint8_t ReceiveIndex{};  ///< 255 for a row without a data point.
  std::uint8_t reserved[2]{};
};
KVX10_ASSERT_SIZE(NetworkEncoderRow, 12);

}  // namespace kvx10

/// Receives the data points on receive channels of the drive and sets up its virtual encoder,
/// whose filtered position is then `ActualPositionParID`. Only on POWERLINK drives.
struct MC_QX_InitReceiveNetworkEnc_typ {
  kvx10::AxisRef Axis;
  kvx10::NetworkEncoderParameters Parameters;

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId ActualPositionParID{};  ///< 1379 once Done.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::NetworkEncoderParameters ParametersValue;  ///< As they were at the start.
  kvx10::NetworkEncoderRow Rows[6];
  std::uint8_t State{}, ListKey{}, ReceiveKey{}, reserved{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitReceiveNetworkEnc_typ, 240, (Parameters, 4), (ErrorID, 76),
                    (ActualPositionParID, 78), (Rows, 156), (Execute, 234), (Error, 237));

extern "C" {
KVX10_EXPORT void MC_QX_InitReceiveNetworkEnc(MC_QX_InitReceiveNetworkEnc_typ* fb);
}
