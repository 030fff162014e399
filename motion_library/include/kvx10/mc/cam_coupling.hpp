// Blocks that couple a slave axis to a master through a cam profile in the slave drive's cam
// automat, and that end such a coupling.
//
// The profile is a cam index of the slave's cam table, which `MC_CamTableSelect` hands out, or the
// drive's linear profile. The master is an axis, on the slave's drive or on another, or a ParID of
// the slave's drive. Nothing is computed on the controller while the slave is coupled: the drive
// follows its program, and the blocks watch its status.
#pragma once

#include <kvx10/mc/coupling_memory.hpp>
#include <kvx10/mc/instance.hpp>
#include <kvx10/par_type.hpp>

namespace kvx10 {

/// How `MC_CamIn` begins its coupling.
enum class CamStartMode : std::uint8_t {
  Absolute = 0,  ///< The slave moves to `SlaveOffset` in its period; the cam begins at the master's
                 ///< next `MasterOffset` in its period.
  Relative = 1,  ///< The slave moves by `SlaveOffset`; the cam begins `MasterOffset` ahead of where
                 ///< the master stands.
  Direct = 7,    ///< No move: the cam begins at once, `MasterOffset` into the profile.
};

/// The profiles of `MC_CamIn` besides the cam indices 1 to 14.
namespace cam_table_id {
inline constexpr std::uint8_t linear_once = 254;      ///< The linear profile, not periodic.
inline constexpr std::uint8_t linear_periodic = 255;  ///< The linear profile, periodic.
}  // namespace cam_table_id

}  // namespace kvx10

/// Couples `Slave` to the master through a cam. Triggered again while it couples the slave, it
/// changes the cam and its factors at the next end of the profile, without a new movement. The
/// coupling ends when another block takes the slave (`CommandAborted`), or by itself at the end of
/// a profile that is not periodic. `Execute` FALSE leaves the coupling running.
struct MC_CamIn_typ {
  kvx10::AxisRef
      Master;  ///< May be 0 with a `MasterParID`: the master is then on the slave's drive.
  kvx10::AxisRef Slave;
  float MasterOffset{};   ///< [master units] where the cam begins, see `StartMode`.
  float SlaveOffset{};    ///< [slave units] where the slave is moved to first, see `StartMode`.
  float MasterScaling{};  ///< The cam's master factor, at least one drive unit of the master.
  float SlaveScaling{};   ///< The cam's slave factor.
  kvx10::CamStartMode StartMode{};
  std::uint8_t CamTableID{};  ///< 1 to 14, or one of `cam_table_id`.
  kvx10::ParId
      MasterParID{};  ///< 0 for the master's position; else the master value, in its units.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  std::int32_t MasterOffsetValue{}, SlaveOffsetValue{};  ///< [drive units]
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::int32_t MasterStartValue{};  ///< Read from the master's drive for a relative start.
  std::int32_t LastMasterOffset{};  ///< The automat's master offset when last seen.
  std::uint16_t CamIndex{};
  kvx10::ParId StoredMasterParID{};
  std::uint16_t StatePosition{}, CamIndexPosition{}, OffsetPosition{};
  kvx10::mc::CouplingRecord Coupling;
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  kvx10::CamStartMode StartModeValue{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};
  kvx10::ParType MasterValueType{};
  std::uint8_t SyncMark{};  ///< Taken when `InSync` is shown; given back at each end of profile.
  /// While `OnlineChange`, until the slave has taken the change: the command of the coupling that
  /// it is to change, which still owns the slave.
  std::uint8_t ChangedCommand{};

  bool Execute{};
  bool InSync{}, Busy{}, CommandAborted{}, Error{}, EndOfProfile{};

  // Internal
  bool LastExecute{}, AbortedLatch{}, Periodic{}, OnlineChange{};
};

/// Ends the cam coupling of `Slave`, which goes on alone at the speed that it has. `Done` once the
/// drive has taken that; 29207 when the slave is not cam-coupled.
struct MC_CamOut_typ {
  kvx10::AxisRef Slave;

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredSlave;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{}, CommandNumber{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, ErrorLatch{};
};

namespace kvx10 {

/// The paths of `MC_QX_CamIn` through its four automat states: 0 waits for the start, 1 is the
/// lead-in, 2 the main cam, 3 the lead-out.
enum class QxCamMode : std::uint16_t {
  Cam = 0,                ///< The cam from the start position; `Leave` ends it with the cycle.
  LeadInCam = 2,          ///< Through the lead-in; `Leave` ends with the cycle.
  CamLeadOut = 4,         ///< `Leave` leads out at the end of the cycle.
  LeadInCamLeadOut = 6,   ///< Lead-in, cam, lead-out.
  DirectCam = 7,          ///< The cam at once, where the master stands; `Leave` ends at once.
  DirectCamLeadOut = 11,  ///< The cam at once; `Leave` leads out at the end of the cycle.
};

/// The profiles of `MC_QX_CamIn` besides the cam indices 1 to 14.
namespace qx_cam_table_id {
inline constexpr std::uint8_t compensation = 0;  ///< Lead-in or lead-out by compensation.
inline constexpr std::uint8_t linear = 253;      ///< The linear profile, over `MasterFactor`.
}  // namespace qx_cam_table_id

}  // namespace kvx10

/// `MC_QX_CamIn`'s inputs in drive units, as its input check has taken them.
struct QxCamInValues {
  std::int32_t StartPosition{};
  std::uint32_t Interval{};  ///< The main cam's master length.
  std::uint16_t CamIndex{}, LeadInCamIndex{}, LeadOutCamIndex{};
  std::uint16_t Mode{};
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::int32_t LeadInMasterFactor{}, LeadInSlaveFactor{};
  std::int32_t LeadOutMasterFactor{}, LeadOutSlaveFactor{};
  std::int32_t LeadInEntryDistance{}, LeadInMasterDistance{}, LeadInSlaveDistance{};
  std::int32_t LeadOutMasterDistance{}, LeadOutSlaveDistance{};
  std::int32_t LeadInLength{};  ///< Of the lead-in cam: its master period × its factor.
  float LeadOutPosition{}, MaxMasterVelocity{};
  float LeadInShift{};  ///< −`LeadInMasterDistance` as REAL, for the network.
  bool LeadInCam{}, LeadOutCam{};
};

/// Couples `Slave` to the master through a lead-in, a main cam and a lead-out. While `Enable` is
/// TRUE the block programs the coupling and shows `Active`, then follows `Start`, `Leave`,
/// `Restart` and `Update` (each at its rising edge); `Enable` FALSE halts the slave.
struct MC_QX_CamIn_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the master is on the slave's drive.
  kvx10::AxisRef Slave;
  std::uint8_t CamTableID{};    ///< 1 to 14, or `qx_cam_table_id::linear`.
  float MasterStartPosition{};  ///< [master units] of the start, or the reference of a direct one.
  std::int32_t MasterFactor{};  ///< At least 1.
  std::int32_t SlaveFactor{};
  kvx10::QxCamMode Mode{};
  float LeadInEntryDistance{};  ///< [master units] into the lead-in compensation.
  float LeadOutPosition{};  ///< [master units] within the cam from which a `Leave` acts at once.
  float LeadInMasterDistance{}, LeadInSlaveDistance{};    ///< Of the lead-in compensation.
  float LeadOutMasterDistance{}, LeadOutSlaveDistance{};  ///< Of the lead-out compensation.
  std::uint8_t LeadInCamTableID{};                        ///< 0 for a compensation.
  std::int32_t LeadInMasterFactor{}, LeadInSlaveFactor{};
  std::uint8_t LeadOutCamTableID{};  ///< 0 for a compensation.
  std::int32_t LeadOutMasterFactor{}, LeadOutSlaveFactor{};
  kvx10::ParId MasterParID{};
  float MaxMasterVelocity{};  ///< [master units/s] for the compensations; 0.5 or less for the
                              ///< master's speed.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId StoredMasterParID{};
  QxCamInValues Values;
  kvx10::mc::CouplingRecord Coupling;
  std::uint16_t Instances[8]{};  ///< The first of each run of the network's instances.
  std::uint16_t StatusPosition{}, OffsetPosition{}, CamIndexPosition{};
  std::int32_t LastMasterOffset{};
  std::int32_t MasterStartValue{};
  std::uint16_t PreviousCamIndex{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  kvx10::ParType MasterValueType{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};
  std::uint8_t Sent{};  ///< The command whose list is under way.

  bool Enable{}, Update{}, Start{}, Leave{}, Restart{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, UpdateDone{}, InSync{}, Stopped{};
  bool InLeadIn{}, InCam{}, InLeadOut{}, EndOfProfile{};

  // Internal
  bool ActiveLatch{}, AbortedLatch{};
  bool LastUpdate{}, LastStart{}, LastLeave{}, LastRestart{};
  bool UpdateEdge{}, StartEdge{}, LeaveEdge{}, RestartEdge{};
  bool OffsetTaken{}, PreviousCompensating{}, PreviousInSync{};
};

/// `MC_QX_CamTransition`'s inputs in drive units, as it has prepared them.
struct CamTransitionValues {
  std::int32_t LeadInMasterDistance{}, LeadInSlaveDistance{}, LeadInEntryDistance{};
  std::int32_t LeadOutMasterDistance{}, LeadOutSlaveDistance{};
  float LeaveThreshold{};
  std::int32_t UserStateDistance{};
  std::int32_t Interval{}, SlaveInterval{}, StartPosition{};
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::uint16_t CamIndex{};
  std::uint32_t CamMasterPeriod{};
  std::int32_t CamSlavePeriod{};
  std::int32_t CompensationMaster{}, CompensationSlave{};  ///< Of a cycle.
  std::int32_t ConfirmedMaster{}, ConfirmedSlave{};        ///< As the drive has them.
  float MaxMasterSpeed{};
  float CamTime{};
};

/// Couples `Slave` to the master through a cam that repeats once per `MasterInterval`, with a
/// compensation between cycles, a lead-in and a lead-out by choice (`Options` bits 0, 1, 2). It
/// works while `Execute` is TRUE; `Start` and `Leave` (or the ParIDs named) start and leave the
/// cam on the drive, `Update` changes it online. `Execute` FALSE halts the slave.
struct MC_QX_CamTransition_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the master is on the slave's drive.
  kvx10::AxisRef Slave;
  float LeadInMasterDistance{}, LeadInSlaveDistance{}, LeadInEntryDistance{};
  float LeadOutMasterDistance{}, LeadOutSlaveDistance{};
  float LeadOutPosition{};    ///< [master units] in the cam from which a leave acts at once.
  float UserStateDistance{};  ///< At least one slave drive unit: state 1 ends into state 7.
  float MasterInterval{};     ///< [master units] of one cycle, cam and compensation.
  float SlaveInterval{};      ///< [slave units] of one cycle.
  float MasterStartPosition{};
  float MasterFactor{}, SlaveFactor{};
  std::uint8_t CamTableID{};  ///< 1 to 14, or 253 for the linear profile.
  kvx10::ParId MasterParID{};
  float MaxMasterVelocity{};  ///< [master units/s] for the compensations.
  kvx10::ParId StartParID{};  ///< Its non-zero value starts the cam; 0 for `Start` alone.
  kvx10::ParId LeaveParID{};  ///< Its rise above 0 leaves the cam; 0 for `Leave` alone.
  std::uint16_t Options{};    ///< Bit 0 compensation between cycles, 1 lead-in, 2 lead-out.
  std::uint16_t Mode{};       ///< 1: the master factor follows the master's speed and `CamTime`.
  float CamTime{};            ///< [s] of one cam cycle in mode 1, at least 0.002.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId StoredMasterParID{}, StoredStartParID{}, StoredLeaveParID{};
  std::uint16_t StoredOptions{}, StoredMode{};
  CamTransitionValues Values;
  kvx10::mc::CouplingRecord Coupling;
  std::uint16_t Instances[8]{};
  std::uint16_t StatePosition{}, CamTypePosition{}, SpeedPosition{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint8_t State{}, PreviousState{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Execute{}, Update{}, Start{}, Leave{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, UpdateDone{}, InSync{}, InLeadIn{}, InCam{};
  bool InCompensation{}, InLeadOut{};

  // Internal
  bool ActiveLatch{}, AbortedLatch{};
  bool ReadsValid{}, UpdatePending{}, UpdateSent{}, AwaitSwitch{};
  bool LastUpdate{}, LastStart{}, LastLeave{}, StartPending{}, LeavePending{};
};

/// `MC_QX_CrossCutterControl`'s inputs in drive units, as it has prepared them.
struct CrossCutterValues {
  std::int32_t ProductLength{};
  std::int32_t CutPosition{};  ///< Prepared; `CutInEffect` once the drive has it.
  std::int32_t CutInEffect{}, PreviousCut{};
  std::int32_t StartBase{}, StartPosition{}, StartInterval{};
  std::int32_t LeadInMaster{}, LeadInSlave{};
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::int32_t CycleMaster{};  ///< The compensation of a product cycle.
  std::int32_t Revolution{};   ///< The slave's period.
  std::int32_t MasterShift{}, SlaveShift{};
  std::int32_t WriteValue{};      ///< For the cyclic write, once the drive may take it.
  std::int32_t LeadInVariable{};  ///< As last written into the network's variable 1.
  std::int32_t LastLatch{};
  float MaxMasterSpeed{};
  std::uint16_t CamIndex{};
};

/// Runs a rotary cross cutter: the slave is a knife drum whose period is one revolution, the master
/// the material. Once per `ProductLength` the knife passes the cut zone in step with the material;
/// between cuts a compensation adapts it to the product length. While `Execute` is TRUE; `Update`
/// takes a new product length, a shift of the cut and a new cut position, `CutEnable` FALSE parks
/// the knife after the cut under way and TRUE cuts again.
struct MC_QX_CrossCutterControl_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the master is on the slave's drive.
  kvx10::AxisRef Slave;
  float SyncMasterDistance{};     ///< [master units] of the cut zone; 0 derives it from the knife.
  float SyncSlaveDistance{};      ///< [slave units] of the cut zone, within a revolution.
  float ProductLength{};          ///< [master units] between two cuts.
  float MasterShift{};            ///< [master units] by which the cuts move once, at `Update`.
  std::int16_t SpeedDeviation{};  ///< [%] faster through the cut zone; at least −50.
  float CutterRadius{};
  std::uint8_t NumberOfKnives{};
  std::uint16_t Mode{};  ///< 0, 0x100 (start at `MasterStartPosition`) or 0x111 (restart); bit 15:
                         ///< a master shift goes through a state of its own.
  float CutPosition{};   ///< [slave units] of the cut within the revolution.
  float MasterStartPosition{}, MasterInterval{};  ///< Mode 0x100.
  float LeadInMasterDistance{};                   ///< 0 for half a product length.
  std::uint8_t CamTableID{};                      ///< 1 to 14; 0 or 253 for the linear profile.
  kvx10::ParId MasterParID{};
  float MaxMasterVelocity{};  ///< [master units/s] for the compensations.

  kvx10::ErrorCode ErrorID{};
  std::int32_t CutCount{};
  std::int32_t LastCutPosition{};  ///< [master drive units]

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId StoredMasterParID{};
  std::uint16_t ModeValue{};
  CrossCutterValues Values;
  kvx10::mc::CouplingRecord Coupling;
  std::uint16_t Instances[10]{};
  std::uint16_t StatusPosition{}, LatchPosition{};
  std::uint8_t WriteSlot{};
  std::uint8_t ShiftCountdown{}, ToggleState{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Execute{}, Update{}, CutEnable{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, UpdateDone{}, Standby{}, InCompensation{};
  bool InSync{};

  // Internal
  bool ActiveLatch{}, AbortedLatch{};
  bool CutEnableValue{}, UpdatePending{}, LastUpdate{}, PreviousInSync{}, StartSent{};
  bool WriteAfterList{};
};

extern "C" {
KVX10_EXPORT void MC_CamIn(MC_CamIn_typ* fb);
KVX10_EXPORT void MC_CamOut(MC_CamOut_typ* fb);
KVX10_EXPORT void MC_QX_CamIn(MC_QX_CamIn_typ* fb);
KVX10_EXPORT void MC_QX_CamTransition(MC_QX_CamTransition_typ* fb);
KVX10_EXPORT void MC_QX_CrossCutterControl(MC_QX_CrossCutterControl_typ* fb);
}
