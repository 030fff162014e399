// Blocks that let drives exchange values over the network without the controller's help.
//
// Every drive channel has three send channels, each of which puts one drive parameter into the
// drive's cyclic frame, and five receive channels, each of which shows a value from the network
// under a fixed ParID (542, 543, 548, 902, 903 for channels 1 to 5). A channel stays configured
// after the block has ended, until another configuration of it or a restart of the drive.
#pragma once

#include <kvx10/mc/instance.hpp>
#include <kvx10/mc/status.hpp>
#include <kvx10/nc_object.hpp>

/// Has the drive send a ParID on one of its send channels.
struct MC_QX_InitSendParID_typ {
  kvx10::AxisRef Axis;
  kvx10::ParId ParID{};        ///< The parameter to send; 0 is refused.
  std::uint8_t SendChannel{};  ///< 1 to 3; 0 takes a free one, or the one that sends it already.

  kvx10::ErrorCode ErrorID{};
  std::uint8_t UsedChannel{};  ///< The send channel that carries the ParID; 0 until Done.

  // Internal
  std::uint8_t State{};
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  std::uint8_t SendChannelValue{}, ListKey{}, SendKey{}, reserved{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitSendParID_typ, 32, (SendChannel, 6), (ErrorID, 8), (UsedChannel, 10),
                    (Execute, 24), (Error, 27));

/// Has the drive of `Axis` receive what the drive of `Master` sends already.
struct MC_QX_InitReceiveParID_typ {
  kvx10::AxisRef Master;  ///< The sending axis.
  kvx10::AxisRef Axis;    ///< The receiving axis.
  kvx10::ParId ParID{};   ///< What the master sends; 0 for whatever it sends on `SendChannel`.
  std::uint8_t InterpolationMode{};  ///< 0 to 4, as the drive takes it.
  std::uint8_t SendChannel{};        ///< The master's, 1 to 3; 0 for the one that sends `ParID`.
  std::uint8_t ReceiveChannel{};     ///< 1 to 5; 0 takes a free one.

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId ReceivedParID{};  ///< Where the receiving drive shows the value.

  // Internal
  std::uint8_t State{}, ListKey{};
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredAxis;
  kvx10::ParId ParIDValue{};
  std::uint8_t InterpolationModeValue{}, SendChannelValue{}, ReceiveChannelValue{}, ReceiveKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitReceiveParID_typ, 44, (ParID, 8), (ReceiveChannel, 12), (ErrorID, 14),
                    (ReceivedParID, 16), (Execute, 36), (Error, 39));

/// Has the master's drive send a parameter and the slave's drive receive it, in one step.
struct MC_QX_InitMasterParIDTransfer_typ {
  kvx10::AxisRef Master;
  kvx10::AxisRef Slave;
  kvx10::ParId MasterParID{};     ///< 0 for the master's set position.
  std::uint8_t ReceiveChannel{};  ///< 1 to 5; 0 takes a free one.

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId SlaveParID{};  ///< Where the slave's drive sees the value.

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId MasterParIDValue{};
  std::uint8_t ReceiveChannelValue{}, State{};
  std::uint8_t MasterListKey{}, SendKey{}, ListKey{}, ReceiveKey{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitMasterParIDTransfer_typ, 40, (ReceiveChannel, 10), (ErrorID, 12),
                    (SlaveParID, 14), (Execute, 34), (Error, 37));

/// Has the drive receive any data point of the network frame.
struct MC_QX_InitReceiveNetworkData_typ {
  kvx10::AxisRef Axis;
  std::uint8_t Station{};            ///< The network station that sends the data.
  std::uint16_t BitOffset{};         ///< Of the data in the station's frame [bits].
  std::uint16_t DataType{};          ///< As the drive takes it in ParID 923.
  std::uint8_t InterpolationMode{};  ///< As the drive takes it.
  std::uint8_t ReceiveChannel{};     ///< 1 to 5; 0 takes a free one.

  kvx10::ErrorCode ErrorID{};
  kvx10::ParId ReceivedParID{};  ///< Where the drive shows the value.

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint16_t BitOffsetValue{}, DataTypeValue{};
  std::uint8_t StationValue{}, InterpolationModeValue{}, ReceiveChannelValue{}, ReceiveIndex{};
  std::uint8_t State{}, ListKey{}, ReceiveKey{}, reserved{};
  kvx10::ErrorCode InternalErrorID{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitReceiveNetworkData_typ, 40, (BitOffset, 6), (ReceiveChannel, 11),
                    (ErrorID, 12), (ReceivedParID, 14), (Execute, 34), (Error, 37));

namespace kvx10 {

/// How `MC_QX_ReceiveParIDOnPLC` shows the value.
enum class ReceiveMode : std::uint8_t {
  Raw = 0,       ///< As the drive sends it.
  Position = 1,  ///< A position, followed over the axis's period and scaled to units.
};

}  // namespace kvx10

/// Shows, in every cycle, what the drive sends on one of its send channels. Not on CAN.
struct MC_QX_ReceiveParIDOnPLC_typ {
  kvx10::AxisRef Axis;         ///< The sending axis.
  kvx10::ParId ParID{};        ///< What it sends; may be 0 when `SendChannel` is given.
  std::uint8_t SendChannel{};  ///< 1 to 3; 0 for the one that sends `ParID`.
  kvx10::ReceiveMode Mode{};

  kvx10::ErrorCode ErrorID{};
  std::int32_t Value{};  ///< The whole part; [units] in mode `Position`.
  float Fraction{};      ///< What lies beyond it.

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::CyclicPosition Received;  ///< As the drive has sent it last.
  std::int32_t PeriodBase{};       ///< [drive units]
  kvx10::ParId ParIDValue{};
  std::uint8_t SendIndex{}, State{}, RebaseCount{}, ModeValue{};
  kvx10::ErrorCode InternalErrorID{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{};

  // Internal
  bool ValidLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReceiveParIDOnPLC_typ, 52, (Mode, 7), (ErrorID, 8), (Value, 12),
                    (Fraction, 16), (Enable, 44), (Error, 47));

namespace kvx10 {

/// A send channel of `ParIDTransferInfo`.
struct ParIDSendInfo {
  std::uint8_t Used{};
  ParId ParID{};
  std::uint8_t Fixed{};  ///< The application asked for it by number; always 0 on CAN.
};
KVX10_ASSERT_SIZE(ParIDSendInfo, 6);

/// A receive channel of `ParIDTransferInfo`. The master's fields are those of a received ParID,
/// bit offset and data type those of a network data point.
struct ParIDReceiveInfo {
  std::uint8_t Used{};
  ParId ParID{};  ///< 0 for a network data point.
  std::uint8_t Fixed{};
  std::uint8_t Station{};  ///< The master's node for a received ParID.
  AxisRef Master;
  char MasterName[49]{};
  std::uint8_t MasterChannel{};  ///< From 1.
  InterfaceKind MasterInterfaceKind{};
  std::uint16_t MasterInterfaceIndex{};
  std::uint8_t InterpolationMode{};
  std::uint16_t BitOffset{};
  std::uint16_t DataType{};
};
KVX10_ASSERT_LAYOUT(ParIDReceiveInfo, 72, (Station, 5), (Master, 8), (MasterName, 12),
                    (MasterChannel, 61), (MasterInterfaceKind, 62), (InterpolationMode, 66),
                    (BitOffset, 68), (DataType, 70));

/// By channel number; element 0 of each stays empty.
struct ParIDTransferInfo {
  ParIDSendInfo Send[4]{};
  ParIDReceiveInfo Receive[6]{};
};
KVX10_ASSERT_LAYOUT(ParIDTransferInfo, 456, (Receive, 24));

}  // namespace kvx10

/// Shows which send and receive channels of the axis's drive are in use, and by what.
struct MC_QX_GetParIDTransferInfo_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  std::uint8_t FreeSendChannels{};
  std::uint8_t FreeReceiveChannels{};
  kvx10::ParIDTransferInfo Info;

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, SendKey{}, ReceiveKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GetParIDTransferInfo_typ, 480, (FreeReceiveChannels, 7), (Info, 8),
                    (StoredAxis, 464), (Execute, 473), (Error, 476));

extern "C" {
KVX10_EXPORT void MC_QX_InitSendParID(MC_QX_InitSendParID_typ* fb);
KVX10_EXPORT void MC_QX_InitReceiveParID(MC_QX_InitReceiveParID_typ* fb);
KVX10_EXPORT void MC_QX_InitMasterParIDTransfer(MC_QX_InitMasterParIDTransfer_typ* fb);
KVX10_EXPORT void MC_QX_InitReceiveNetworkData(MC_QX_InitReceiveNetworkData_typ* fb);
KVX10_EXPORT void MC_QX_ReceiveParIDOnPLC(MC_QX_ReceiveParIDOnPLC_typ* fb);
KVX10_EXPORT void MC_QX_GetParIDTransferInfo(MC_QX_GetParIDTransferInfo_typ* fb);
}
