// Digital cam switches: a track that is on while the position of an axis lies within one of its
// cams, within each interval of that position. The track runs on a drive, in its function blocks,
// and switches a digital output of that drive or a drive parameter without the controller; the
// block programs it and then watches it. The position axis may be on another drive: its position
// is then sent over the network.
//
// New cams go into a spare record of the track, which the drive takes at the next interval
// boundary (at once without an interval), so that a running track never sees a half-written list.
#pragma once

#include <kvx10/mc/coupling_memory.hpp>
#include <kvx10/mc/digital_io.hpp>
#include <kvx10/mc/instance.hpp>

/// The cams of an `MC_DigitalCamSwitch` track.
struct MC_CamSwitches_typ {
  std::uint32_t reserved{};
  /// [units of the position axis]: start and end of cams 1 to 16. A cam whose end is 0 ends the
  /// list; the drive refuses an empty list.
  float OnPosition[16]{};
  float OffPosition[16]{};
  float Period{};  ///< [units]: the interval; 0 takes the axis's period, or none without one.
};
KVX10_ASSERT_LAYOUT(MC_CamSwitches_typ, 136, (OnPosition, 4), (OffPosition, 68), (Period, 132));

/// Switches output `OutputNumber` of I/O module `OutputModule` on the drive of `OutputAxis` by the
/// cams of `Switches` on the position of `Axis`, while `EnableMask` is not 0. A rising
/// `LoadSwitches` loads new cams, which the drive takes at the next interval boundary:
/// `SwitchesLoaded` then. A rising `LoadOptions` loads new compensations and hysteresis:
/// `OptionsLoaded` when the drive has them. `Enable` FALSE switches the output off.
struct MC_DigitalCamSwitch_typ {
  kvx10::AxisRef Axis;  ///< Whose position the cams refer to.
  MC_CamSwitches_typ Switches;
  kvx10::AxisRef OutputAxis;  ///< Of the drive that has the output.
  /// 1 on drives with their pins on board (kinds 5 and 6), else 2 to 4.
  std::uint8_t OutputModule{};
  std::uint8_t OutputNumber{};     ///< 1 to 8 on board, else 1 to 10.
  std::int32_t OnCompensation{};   ///< [ms]: how much earlier the output switches on.
  std::int32_t OffCompensation{};  ///< [ms]: how much earlier it switches off.
  float Hysteresis{};              ///< [units]
  std::uint32_t EnableMask{};      ///< Not 0: the track reaches the output.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;  ///< The position axis.
  kvx10::AxisRef StoredSlave;   ///< The output axis.
  MC_CamSwitches_typ SwitchesValue;
  kvx10::DigitalPin Output;
  std::int32_t OnCompensationValue{}, OffCompensationValue{};
  float HysteresisValue{};
  std::uint32_t EnableMaskValue{};  ///< As last written to the drive.
  std::uint8_t ConfirmedRecord{};   ///< The record that the drive was last seen to take.
  std::uint8_t LoadedRecord{};      ///< The record last loaded.
  std::uint8_t SelectMode{};        ///< How the drive takes a new record.
  std::uint8_t Change{};            ///< What the next list to the running track changes.
  std::uint8_t Owner{};             ///< Of the drive function blocks.
  kvx10::ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t Instances[3]{};    ///< CAMCON, VAR, LOGIC.
  std::uint16_t RecordPosition{};  ///< Of the active record in the receive buffer.
  kvx10::mc::MasterLink Link;
  std::uint8_t State{}, MasterListKey{}, ListKey{}, CyclicKey{}, SendKey{}, ReceiveKey{};

  bool Enable{};
  bool LoadSwitches{};
  bool LoadOptions{};
  bool InOperation{}, Busy{}, SwitchesLoaded{}, OptionsLoaded{}, Error{};

  // Internal
  bool Programmed{};  ///< The drive runs the track: the output must be switched off.
  bool SwitchesPending{}, OptionsPending{};
};
KVX10_ASSERT_LAYOUT(MC_DigitalCamSwitch_typ, 376, (Switches, 4), (OutputAxis, 140),
                    (OutputModule, 144), (OutputNumber, 145), (OnCompensation, 148),
                    (EnableMask, 160), (ErrorID, 164));

/// The cams of one record of an `MC_QX_DigitalCamSwitch` track.
struct MC_CamRecord_typ {
  /// [units of the position axis]: start and end of cams 1 to 64. A cam whose end is 0 ends the
  /// record.
  float OnPosition[64]{};
  float OffPosition[64]{};
};
KVX10_ASSERT_LAYOUT(MC_CamRecord_typ, 512, (OffPosition, 256));

/// One track of up to eight on a drive, with five records of up to 64 cams. `TrackState` shows
/// the track with `ReadTrack`. The track drives `OutputParID` while `OutputParIDEnable`, and output
/// `OutputNumber` of `OutputModule` while `OutputEnable`. A rising `LoadRecord` loads record
/// `RecordNumber` from the configuration (not the active one); a rising `SelectRecord` has the
/// drive take it at the next interval boundary, which `ActiveRecord` shows.
struct MC_QX_DigitalCamSwitch_typ {
  // The configuration, which the block takes at the rising `Enable`.
  kvx10::AxisRef Axis;    ///< Whose position drives the track.
  float Period{};         ///< [units]: the interval; 0 takes the axis's period.
  float StartPosition{};  ///< [units]: where the grid of intervals begins.
  MC_CamRecord_typ Records[5];
  /// 0, or the drive ParID that is the position in place of the axis's, on the track's drive.
  kvx10::ParId MasterParID{};
  std::uint16_t reserved{};

  kvx10::AxisRef OutputAxis;    ///< Of the drive that runs the track; null: that of `Axis`.
  kvx10::ParId OutputParID{};   ///< 0, or a ParID that the track is written to.
  std::uint8_t OutputModule{};  ///< 0: no output; else as for `MC_DigitalCamSwitch`.
  std::uint8_t OutputNumber{};  ///< 0: no output.
  float OnDelay{}, OffDelay{};  ///< [s]: how much earlier the track switches on and off.
  float FilterTime{};           ///< [s]
  float Hysteresis{};           ///< [units]
  std::uint8_t PositiveOnly{};  ///< Not 0: the track does not switch while the position falls.
  std::uint8_t RecordNumber{};  ///< 0 to 4: the record to load or select.

  kvx10::ErrorCode ErrorID{};
  std::uint8_t ActiveRecord{};  ///< The record that the drive runs.

  // Internal
  kvx10::AxisRef StoredMaster;  ///< The position axis.
  kvx10::AxisRef StoredSlave;   ///< The axis of the track's drive.
  MC_CamRecord_typ RecordsValue[5];
  float PeriodValue{}, StartPositionValue{};
  kvx10::ParId OutputParIDValue{}, MasterParIDValue{};
  kvx10::DigitalPin Output;
  float OnDelayValue{}, OffDelayValue{}, FilterTimeValue{}, HysteresisValue{};
  std::uint8_t PositiveOnlyValue{};
  std::uint8_t RecordValue{};  ///< Of the load or selection under way.
  kvx10::ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t CamconIndex{};
  std::uint16_t TrackPosition{}, RecordPosition{};  ///< In the receive buffer.
  kvx10::mc::MasterLink Link;
  std::uint8_t Gates{};      ///< How many of the drive's shared BITs the track uses, 1 to 3.
  std::uint8_t Inputs[3]{};  ///< Its input on each of them, 1 to 8.
  std::uint8_t NewInputs{};  ///< Bits of those given for the list under way.
  std::uint8_t NextRecord{}, LastRecord{}, NextCam{};  ///< Of the cam lists being sent.
  std::uint8_t SelectMode{};
  std::uint8_t Change{};  ///< What the list under way changes.
  std::uint8_t Phase{};   ///< What follows the list under way.
  std::uint8_t Owner{};
  std::uint8_t State{}, TrackKey{}, MasterListKey{}, ListKey{}, CyclicKey{}, SendKey{},
      ReceiveKey{};

  bool Enable{};
  bool ReadTrack{};
  bool OutputParIDEnable{};
  bool OutputEnable{};
  bool SelectRecord{};
  bool LoadRecord{};
  bool LoadOptions{};
  bool InOperation{}, Busy{}, Error{}, RecordSelected{}, RecordLoaded{}, OptionsLoaded{},
      TrackState{};

  // Internal
  bool Built{};  ///< The drive has the track's network.
  bool OutputParIDEnableValue{}, OutputEnableValue{};
  bool SelectRequest{}, LoadRequest{}, OptionsRequest{};  ///< Taken once while the input is TRUE.
  bool InOperationLatch{}, RecordSelectedLatch{}, RecordLoadedLatch{}, OptionsLoadedLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_DigitalCamSwitch_typ, 5272, (OutputAxis, 2576), (OutputParID, 2580),
                    (OutputModule, 2582), (OnDelay, 2584), (Hysteresis, 2596), (PositiveOnly, 2600),
                    (RecordNumber, 2601), (ErrorID, 2602), (ActiveRecord, 2604));

extern "C" {
KVX10_EXPORT void MC_DigitalCamSwitch(MC_DigitalCamSwitch_typ* fb);
KVX10_EXPORT void MC_QX_DigitalCamSwitch(MC_QX_DigitalCamSwitch_typ* fb);
}
