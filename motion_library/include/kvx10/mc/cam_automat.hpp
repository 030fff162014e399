// The blocks that program a drive's cam automat piece by piece, start, stop and watch it, and read
// its set position. Master values are in the master axis's units (drive units with a
// `MasterParID`), slave values in the slave's.
#pragma once

#include <kvx10/mc/coupling_memory.hpp>
#include <kvx10/mc/instance.hpp>

/// Writes the global part of the automat: the master, the start event and the ParIDs that feed it.
struct MC_QX_InitAutPar_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the slave's drive has it.
  kvx10::AxisRef Slave;
  float StartPosition{};          ///< Master position of the start event [master units].
  float StartInterval{};          ///< Its repetition interval [master units]; 0 is taken as 1.
  std::uint8_t StartState{};      ///< 0 to 14.
  float RelativeStartDistance{};  ///< Master distance already covered at the start; −1 online.
  float MaxMasterVelocity{};      ///< [master units/s]
  kvx10::ParId MasterParID{};     ///< Master position on the slave's drive; 0 for `Master`.
  kvx10::ParId AdditiveMasterParID{};
  kvx10::ParId AdditiveSlaveParID{};
  kvx10::ParId SlaveFactorParID{};
  kvx10::ParId EventParID{};
  kvx10::ParId LatchParID{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  std::int32_t StartPositionValue{};
  std::uint32_t StartIntervalValue{};
  std::int32_t RelativeStartDistanceValue{};
  float MaxMasterVelocityValue{};  ///< [master drive units/s]
  kvx10::ParId MasterParIDValue{}, AdditiveMasterParIDValue{}, AdditiveSlaveParIDValue{};
  kvx10::ParId SlaveFactorParIDValue{}, EventParIDValue{}, LatchParIDValue{};
  kvx10::ParId MasterOnSlave{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t StartStateValue{}, State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAutPar_typ, 96, (StartState, 16), (RelativeStartDistance, 20),
                    (MasterParID, 28), (ErrorID, 40), (StoredMaster, 44), (Execute, 90));

/// Writes one state: its profile, factors, counts and compensation.
struct MC_QX_InitAutState_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`.
  kvx10::AxisRef Slave;
  std::uint8_t StateIndex{};  ///< 0 to 14; state 0 takes its index alone.
  std::uint16_t CamDataIndex{};
  std::int32_t MasterFactor{};
  std::int32_t SlaveFactor{};
  std::uint16_t InitialRepeatCount{};  ///< 0 leaves the count as it is.
  std::uint16_t RepeatCount{};
  std::uint8_t CompensationMode{};
  float CompMasterDistance{};         ///< [master units]
  float CompSlaveDistance{};          ///< [slave units]
  std::uint8_t CompensationLimits{};  ///< 1 writes the eight limits below, 0 none.
  float MinCompMasterDistance{};      ///< [master units]
  float MinCompSlaveDistance{};       ///< [slave units]
  float MaxCompSlaveDistance{};       ///< [slave units]
  float MinSlaveVelocity{};           ///< [slave units/s]
  float MaxSlaveVelocity{};           ///< [slave units/s]
  float MaxSlaveAccel1{};             ///< [slave units/s²]
  float MaxSlaveAccel2{};             ///< [slave units/s²]
  float JoltTime{};                   ///< [s]
  kvx10::ParId MasterParID{};         ///< The state's own master; 0 for the global one.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  std::int32_t CompMasterValue{}, CompSlaveValue{};
  std::int32_t MinCompMasterValue{}, MinCompSlaveValue{}, MaxCompSlaveValue{};
  float MinSlaveVelocityValue{}, MaxSlaveVelocityValue{};  ///< [slave drive units/s]
  float MaxSlaveAccel1Value{}, MaxSlaveAccel2Value{};      ///< [slave drive units/s²]
  std::int32_t MasterFactorValue{}, SlaveFactorValue{};
  float JoltTimeValue{};  ///< [s]
  std::uint16_t CamDataIndexValue{}, InitialRepeatCountValue{}, RepeatCountValue{};
  kvx10::ParId MasterParIDValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t StateIndexValue{}, CompensationModeValue{}, CompensationLimitsValue{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAutState_typ, 152, (CamDataIndex, 10), (CompMasterDistance, 28),
                    (CompensationLimits, 36), (MasterParID, 72), (ErrorID, 74), (StoredMaster, 76),
                    (Execute, 147));

/// Writes one event slot of a state. The drive checks the values.
struct MC_QX_InitAutEvent_typ {
  kvx10::AxisRef Axis;
  std::uint8_t StateIndex{};  ///< 0 to 14.
  std::uint8_t EventIndex{};  ///< 0 to 4.
  std::uint8_t EventType{};
  std::uint8_t Attribute{};  ///< 0, or 12: only together with the end of the state.
  std::uint32_t Action{};    ///< 1 marks a switch point of the online change.
  std::uint8_t NextState{};  ///< 0 to 14; 255 ends the automat.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  std::uint32_t ActionValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t StateIndexValue{}, EventIndexValue{}, EventTypeValue{}, AttributeValue{};
  std::uint8_t NextStateValue{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAutEvent_typ, 40, (Action, 8), (NextState, 12), (ErrorID, 14),
                    (StoredAxis, 16), (Execute, 33));

/// Resets the global part and states of the automat to the drive's defaults.
struct MC_QX_ResetAutPar_typ {
  kvx10::AxisRef Axis;
  std::uint8_t GlobalReset{};  ///< `reset_selected`, or `reset_none` to leave the global part.
  std::uint8_t StateReset{};   ///< 0 to 14, `reset_all_states`, or `reset_none`.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredAxis;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};

  static constexpr std::uint8_t reset_selected = 0;
  static constexpr std::uint8_t reset_all_states = 255;
  static constexpr std::uint8_t reset_none = 253;
};
KVX10_ASSERT_LAYOUT(MC_QX_ResetAutPar_typ, 24, (StateReset, 5), (ErrorID, 6), (StoredAxis, 8),
                    (Execute, 16));

/// One event slot of a state in `AutUserData`.
struct AutUserEvent {
  std::uint8_t Type{};
  std::uint8_t Attribute{};
  std::uint8_t reserved[2]{};
  std::uint32_t Action{};
  std::uint8_t NextState{};
  std::uint8_t reserved_end[3]{};
};
KVX10_ASSERT_LAYOUT(AutUserEvent, 12, (Action, 4), (NextState, 8));

/// One state in `AutUserData`. Master values in master units, slave values in slave units.
struct AutUserState {
  std::uint8_t Skip{};  ///< 1: the state is not written.
  std::uint8_t reserved{};
  std::uint16_t CamDataIndex{};
  std::int32_t MasterFactor{};
  std::int32_t SlaveFactor{};
  std::uint8_t CompensationMode{};
  std::uint8_t reserved_mode[3]{};
  float CompMasterDistance{};
  float CompSlaveDistance{};
  std::uint16_t InitialRepeatCount{};  ///< 0 leaves the count as it is.
  std::uint16_t RepeatCount{};
  float RelativeEntryDistance{};
  std::uint16_t CompensationLimits{};  ///< Not 0: the eight limits below are written.
  std::uint8_t reserved_limits[2]{};
  float MinCompMasterDistance{};
  float MinCompSlaveDistance{};
  float MaxCompSlaveDistance{};
  float MinSlaveVelocity{};  ///< [slave units/s]
  float MaxSlaveVelocity{};  ///< [slave units/s]
  float MaxSlaveAccel1{};    ///< [slave units/s²]
  float MaxSlaveAccel2{};    ///< [slave units/s²]
  float JoltTime{};          ///< [s]
  kvx10::ParId MasterParID{};
  std::uint8_t reserved_master[2]{};
  AutUserEvent Events[5]{};
};
KVX10_ASSERT_LAYOUT(AutUserState, 132, (CamDataIndex, 2), (CompensationMode, 12),
                    (CompMasterDistance, 16), (InitialRepeatCount, 24), (CompensationLimits, 32),
                    (MinCompMasterDistance, 36), (JoltTime, 64), (MasterParID, 68), (Events, 72));

/// A whole automat program as the application keeps it, for `MC_QX_InitAutData` and
/// `MC_QX_AutControl`.
struct AutUserData {
  kvx10::AxisRef Master;              ///< May be 0 with a `MasterParID`.
  float StartPosition{};              ///< [master units]
  std::int32_t StartPositionDrive{};  ///< [drive units], taken when bit 7 of `StartMode` is set.
  float StartInterval{};              ///< [master units]; below 1 is taken as 1.
  float RelativeStartPositions[5]{};  ///< [master units]; the first must be 0.
  std::uint8_t StartState{};
  std::uint8_t reserved_state[3]{};
  float RelativeStartDistance{};  ///< [master units]
  std::uint8_t StartMode{};       ///< The start's mode in bits 0 to 6; bit 7: `StartPositionDrive`.
  std::uint8_t reserved_mode[3]{};
  float MaxMasterVelocity{};  ///< [master units/s]
  kvx10::ParId MasterParID{};
  kvx10::ParId AdditiveMasterParID{};
  kvx10::ParId AdditiveSlaveParID{};
  kvx10::ParId SlaveFactorParID{};
  kvx10::ParId EventParIDs[4]{};
  kvx10::ParId LatchParID{};
  std::uint8_t reserved_end[2]{};
  AutUserState States[15]{};

  static constexpr std::uint8_t start_position_in_drive_units = 0x80;
};
KVX10_ASSERT_LAYOUT(AutUserData, 2052, (StartPosition, 4), (StartPositionDrive, 8),
                    (StartInterval, 12), (RelativeStartPositions, 16), (StartState, 36),
                    (RelativeStartDistance, 40), (StartMode, 44), (MaxMasterVelocity, 48),
                    (MasterParID, 52), (EventParIDs, 60), (LatchParID, 68), (States, 72));

namespace kvx10::mc {

/// Where the write of an `AutUserData` stands, in the writing block's instance.
struct AutWalkCursor {
  std::uint8_t stage = 0;
  std::uint8_t state = 0;
  std::uint8_t slot = 0;
};

}  // namespace kvx10::mc

/// Writes an `AutUserData`, or parts of it, into the automat: only what differs from what the
/// library last wrote, unless `WriteAll` asks for every value.
struct MC_QX_InitAutData_typ {
  kvx10::AxisRef Axis;
  std::uint8_t GlobalSelect{};  ///< `select_part`, or `leave_part` to leave the global part.
  std::uint8_t StateSelect{};   ///< 0 to 14, or `all_states`.
  std::uint8_t EventSelect{};  ///< 0 to 4: that slot; `slots_only`, `states_and_slots`, `no_slots`.
  std::uint8_t StatesPerCycle{};  ///< With all states, so many a call at most; 0 for no limit.
  std::uint8_t ParLockMode{};     ///< 1 or 2: the lock value around the data; 0 for none.
  std::uint8_t WriteAll{};        ///< Not 0: every selected value, also an unchanged one.
  kvx10::Ptr32<AutUserData> DataAddress;

  kvx10::ErrorCode ErrorID{};

  // Internal
  AutUserData Data;
  kvx10::AxisRef StoredAxis;
  kvx10::AxisRef StoredMaster;
  std::int32_t StartPositionValue{};  ///< [master drive units]
  kvx10::ParId MasterOnSlave{};
  std::uint16_t HeldEntries{};  ///< Of the list that a paused walk keeps.
  kvx10::mc::AutWalkCursor Cursor;
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t GlobalSelectValue{}, StateSelectValue{}, EventSelectValue{};
  std::uint8_t StatesPerCycleValue{}, ParLockModeValue{}, WriteAllValue{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
  bool Foreign{}, LockInList{}, LockLeftSet{}, WalkFinished{}, ListHeld{};

  static constexpr std::uint8_t select_part = 0;
  static constexpr std::uint8_t leave_part = 253;
  static constexpr std::uint8_t all_states = 255;
  static constexpr std::uint8_t no_slots = 253;
  static constexpr std::uint8_t slots_only = 254;
  static constexpr std::uint8_t states_and_slots = 255;
};
KVX10_ASSERT_LAYOUT(MC_QX_InitAutData_typ, 2116, (StatesPerCycle, 7), (DataAddress, 12),
                    (ErrorID, 16), (Data, 20));

/// The automat in one block: while `Enable` is TRUE it shows the automat's state, writes an
/// `AutUserData` at `InitAutData`, starts, stops and restarts it, follows the four signal levels
/// and writes the online-change lock whenever `ParLockValue` changes.
struct MC_QX_AutControl_typ {
  kvx10::AxisRef Axis;
  std::uint8_t ParLockValue{};  ///< 0, 1 or 2; every change is written.
  float Deceleration{};         ///< Of a stop or a halt [units/s²].
  kvx10::Ptr32<AutUserData> DataAddress;

  kvx10::ErrorCode ErrorID{};
  std::uint8_t ActualStateIndex{};
  std::uint8_t ActualCamType{};  ///< 1 in a compensation, 0 on a profile.

  // Internal
  AutUserData Data;
  kvx10::AxisRef StoredAxis;
  kvx10::AxisRef StoredMaster;
  std::int32_t StartPositionValue{};  ///< [master drive units]
  kvx10::ParId MasterOnSlave{};
  std::uint16_t StatusPosition{}, StatePosition{}, CamTypePosition{};
  std::uint16_t PendingCommand{};  ///< 260, 261 or 273; 0 for none.
  kvx10::ErrorCode CommandError{};
  kvx10::ErrorCode InternalErrorID{};
  kvx10::mc::AutWalkCursor Cursor;
  kvx10::mc::HaltProgress HaltProgress;
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};
  std::uint8_t SendIndex{};  ///< Of the master's transfer.
  std::uint8_t SetMask{}, ResetMask{};
  std::uint8_t WrittenLock{};
  std::uint8_t Command{};  ///< The axis's command number drawn at the last start.
  std::uint8_t LastSignals{};

  bool Enable{};
  bool Signal1{}, Signal2{}, Signal3{}, Signal4{};
  bool Start{}, Stop{}, Restart{}, InitAutData{};
  bool Valid{}, Busy{}, Error{}, DataInitialized{};

  // Internal
  bool LastStart{}, LastStop{}, LastRestart{}, LastInitAutData{};
  bool Running{}, WalkFinished{}, ProgramOwned{};
  bool ValidLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_AutControl_typ, 2136, (ParLockValue, 4), (Deceleration, 8),
                    (DataAddress, 12), (ErrorID, 16), (ActualStateIndex, 18), (ActualCamType, 19),
                    (Data, 20));

/// Has the slave's drive compute a compensation gear without programming it: whether the
/// distances can be covered within the limits, the least master distance for a slave distance, or
/// the largest slave distance for a master distance.
struct MC_QX_CheckAutCompensation_typ {
  kvx10::AxisRef Master;       ///< 0: master values in drive units.
  kvx10::AxisRef Slave;        ///< The check runs on its drive.
  std::uint16_t Mode{};        ///< One of the modes below.
  float MaxMasterVelocity{};   ///< [master units/s]
  float MasterCompDistance{};  ///< [master units]; modes 1, 3 and 4.
  float SlaveCompDistance{};   ///< [slave units]; modes 1 and 2.
  float EntryGradient{};
  float ExitGradient{};
  float MaxSlaveVelocity{};       ///< [slave units/s]; 0 takes the slave's speed limit.
  float MinSlaveVelocity{};       ///< [slave units/s]
  float MaxSlaveAcceleration1{};  ///< [slave units/s²]; 0 takes the slave's acceleration limit.
  float MaxSlaveAcceleration2{};  ///< [slave units/s²]; 0 takes the slave's acceleration limit.

  kvx10::ErrorCode ErrorID{};
  float Result{};  ///< Mode 2 [master units], modes 3 and 4 [slave units], mode 1: 0.

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  float MasterVelocityValue{};                             ///< [master drive units/s]
  float MaxSlaveVelocityValue{}, MinSlaveVelocityValue{};  ///< [slave drive units/s]
  float Acceleration1Value{}, Acceleration2Value{};        ///< [slave drive units/s²]
  float EntryGradientValue{}, ExitGradientValue{};
  std::int32_t MasterDistanceValue{}, SlaveDistanceValue{};
  float RawResult{};  ///< As the drive computes it [drive units].
  std::uint16_t ModeValue{}, CurveInstance{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{}, CheckKey{}, CommandStatus{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};

  static constexpr std::uint16_t check = 1;
  static constexpr std::uint16_t least_master_distance = 2;
  static constexpr std::uint16_t most_slave_distance_positive = 3;
  static constexpr std::uint16_t most_slave_distance_negative = 4;
};
KVX10_ASSERT_LAYOUT(MC_QX_CheckAutCompensation_typ, 120, (Mode, 8), (MaxMasterVelocity, 12),
                    (MaxSlaveAcceleration2, 44), (ErrorID, 48), (Result, 52), (StoredMaster, 56),
                    (Execute, 114));

/// Starts, stops, halts and restarts the automat that the blocks above have programmed, sets its
/// signals and its online-change lock, and shows its state while `Enable` is TRUE.
struct MC_QX_AutCommand_typ {
  kvx10::AxisRef Axis;
  float Deceleration{};         ///< Of `Halt` [units/s²], taken at `Enable`.
  std::uint8_t ParLockValue{};  ///< 0, 1 or 2: written to the online-change lock at `ParLock`.

  kvx10::ErrorCode ErrorID{};
  std::uint8_t ActualStateIndex{};
  std::uint16_t ActualCamDataIndex{};

  // Internal
  kvx10::AxisRef StoredAxis;
  float DecelerationValue{};  ///< [drive units/s²]
  std::uint16_t BitInstance{};
  std::uint16_t PackedPosition{};    ///< Of the collector's result in the cyclic reads.
  std::uint16_t CamIndexPosition{};  ///< Of the active state's cam data index.
  kvx10::ErrorCode PendingError{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{}, CyclicKey{};
  std::uint8_t Command{};  ///< The axis's command number drawn at the last start.
  std::uint8_t ParLockLatched{};
  std::uint8_t SetMask{}, ResetMask{};  ///< Pending signals, bit N−1 for signal N.
  std::uint8_t Status{}, CamType{};
  kvx10::mc::HaltProgress HaltProgress;

  bool Enable{};
  bool Start{}, Halt{}, Restart{}, Stop{};
  bool SetSignal1{}, SetSignal2{}, SetSignal3{}, SetSignal4{};
  bool ResetSignal1{}, ResetSignal2{}, ResetSignal3{}, ResetSignal4{};
  bool ParLock{};
  bool Valid{}, Busy{}, CommandAborted{}, Error{};
  bool Running{}, Stopped{}, ParLockDone{}, InCam{}, InCompensation{};

  // Internal
  bool LastStart{}, LastHalt{}, LastRestart{}, LastStop{}, LastParLock{};
  std::uint8_t LastSetSignals{}, LastResetSignals{};
  bool StartPending{}, HaltPending{}, RestartPending{}, StopPending{}, LockPending{};
  bool StartSent{}, StartedHere{}, LockSent{}, HaltStops{};
  bool ValidLatch{}, AbortedLatch{};
};
KVX10_ASSERT_LAYOUT(MC_QX_AutCommand_typ, 88, (ParLockValue, 8), (ErrorID, 10),
                    (ActualStateIndex, 12), (ActualCamDataIndex, 14), (StoredAxis, 16),
                    (Enable, 45));

/// Reads the automat's set position once.
struct MC_QX_ReadAutPosition_typ {
  kvx10::AxisRef Axis;

  kvx10::ErrorCode ErrorID{};
  float Position{};  ///< [units], within the period when the axis has one.

  // Internal
  kvx10::AxisRef StoredAxis;
  std::int32_t Buffer{};  ///< The set position [drive units], as the drive answers.
  kvx10::ParId ParIDValue{};
  kvx10::ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{};

  bool Execute{};
  bool Done{}, Busy{}, Error{};

  // Internal
  bool LastExecute{};
};
KVX10_ASSERT_LAYOUT(MC_QX_ReadAutPosition_typ, 32, (ErrorID, 4), (Position, 8), (StoredAxis, 12),
                    (Execute, 26));

namespace kvx10::mc {

/// A dwell block's inputs in drive units, as it has prepared them.
struct DwellValues {
  std::int32_t StartOffset{};  ///< Start position less the lead-in [master drive units].
  std::int32_t FirstMaster{}, FirstSlave{};  ///< The compensation of state 1.
  std::int32_t CycleMaster{}, CycleSlave{};  ///< The compensation of state 3; 0 for a cam.
  std::int32_t StopMaster{}, StopSlave{};    ///< The compensation of the stop.
  std::int32_t EntryDistance{};              ///< Into the cam [master drive units].
  std::int32_t Dwell{};                      ///< [master drive units]; 0 for none.
  std::int32_t DwellFactor{};  ///< The dwell state's master factor: the dwell, at least 1.
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::int32_t CamIndex{};
  float LeaveDistance{};   ///< [master drive units]
  float MaxMasterSpeed{};  ///< [master drive units/s], as given.
};

}  // namespace kvx10::mc

/// Repeats a cam movement of `Slave`, with a dwell between movements, from a start request to a
/// stop request, all on the slave's drive: state 1 leads into the cam, state 2 rests over
/// `DwellDistance`, state 3 follows the cam again, and a stop leads the slave to rest through a
/// compensation. Start and stop come from `StartSignal` and `StopSignal` or from the ParIDs named.
/// It works while `Enable` is TRUE; `Enable` FALSE halts the slave.
struct MC_QX_CamDwell_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the slave's drive has it.
  kvx10::AxisRef Slave;
  float MasterCompDistance{};      ///< Of the lead-in [master units].
  float SlaveCompDistance{};       ///< Of the lead-in [slave units].
  float MasterEntryDistance{};     ///< Where the lead-in enters the cam [master units].
  float StopMasterCompDistance{};  ///< [master units]
  float StopSlaveCompDistance{};   ///< [slave units]
  float LeaveDistance{};           ///< [master units] into a cam from which a stop acts at once.
  float MasterStartPosition{};     ///< Where the first cam begins [master units].
  float DwellDistance{};           ///< [master units]; 0 for no dwell.
  float MasterFactor{}, SlaveFactor{};
  std::uint8_t CamTableID{};   ///< 1 to 14, or 253 for the linear profile.
  kvx10::ParId MasterParID{};  ///< Master position on the slave's drive; 0 for `Master`.
  float MaxMasterVelocity{};   ///< [master units/s] for the compensations.
  kvx10::ParId StartParID{};   ///< On the slave's drive: a change from 0 starts; 0 for none.
  kvx10::ParId StopParID{};    ///< On the slave's drive: a rise above 0 stops; 0 for none.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId StoredMasterParID{}, StoredStartParID{}, StoredStopParID{};
  kvx10::mc::DwellValues Values;
  kvx10::mc::CouplingRecord Coupling;
  std::int32_t DwellInForce{};   ///< [master drive units], as the drive has it.
  std::uint16_t Instances[6]{};  ///< The first of each run of the network's instances.
  std::uint16_t StatePosition{}, CamTypePosition{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Enable{}, Update{}, StartSignal{}, StopSignal{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, ParametersUpdated{};
  bool InSync{}, InCam{}, InDwell{};

  // Internal
  bool ActiveLatch{}, AbortedLatch{};
  bool ReadsValid{}, UpdateRunning{}, UpdatePending{};
  bool LastStartSignal{}, StartPending{}, LastStopSignal{}, StopPending{};
};
KVX10_ASSERT_LAYOUT(MC_QX_CamDwell_typ, 208, (MasterCompDistance, 8), (LeaveDistance, 28),
                    (DwellDistance, 36), (SlaveFactor, 44), (CamTableID, 48), (MasterParID, 50),
                    (MaxMasterVelocity, 52), (StartParID, 56), (StopParID, 58), (ErrorID, 60),
                    (StoredMaster, 64));

/// Repeats a compensation movement of `Slave` by `MoveSlaveDistance` over `MoveMasterDistance`,
/// with a dwell between movements, from a start request to a stop request, all on the slave's
/// drive. The first movement also covers the lead-in; a stop leads the slave to rest through a
/// compensation. Start and stop come from `StartSignal` and `StopSignal` or from the ParIDs named.
/// It works while `Enable` is TRUE; `Enable` FALSE halts the slave.
struct MC_QX_AutoCamDwell_typ {
  kvx10::AxisRef Master;  ///< May be 0 with a `MasterParID`: the slave's drive has it.
  kvx10::AxisRef Slave;
  float MasterCompDistance{};      ///< Of the lead-in, before `MasterStartPosition` [master units].
  float SlaveCompDistance{};       ///< Of the lead-in [slave units].
  float StopMasterCompDistance{};  ///< [master units]
  float StopSlaveCompDistance{};   ///< [slave units]
  float MasterStartPosition{};     ///< Where the first movement proper begins [master units].
  float DwellDistance{};           ///< [master units]; 0 for no dwell.
  float MoveMasterDistance{};      ///< Of one movement, at least one master drive unit.
  float MoveSlaveDistance{};       ///< Of one movement [slave units].
  kvx10::ParId MasterParID{};      ///< Master position on the slave's drive; 0 for `Master`.
  float MaxMasterVelocity{};       ///< [master units/s] for the compensations.
  kvx10::ParId StartParID{};       ///< On the slave's drive: a change from 0 starts; 0 for none.
  kvx10::ParId StopParID{};        ///< On the slave's drive: a rise above 0 stops; 0 for none.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::ParId StoredMasterParID{}, StoredStartParID{}, StoredStopParID{};
  kvx10::mc::DwellValues Values;
  kvx10::mc::CouplingRecord Coupling;
  std::int32_t DwellInForce{};   ///< [master drive units], as the drive has it.
  std::uint16_t Instances[5]{};  ///< The first of each run of the network's instances.
  std::uint16_t StatePosition{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint8_t State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Enable{}, Update{}, StartSignal{}, StopSignal{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, ParametersUpdated{};
  bool InSync{}, InCompensation{}, InDwell{};

  // Internal
  bool ActiveLatch{}, AbortedLatch{};
  bool ReadsValid{}, UpdateRunning{}, UpdatePending{};
  bool LastStartSignal{}, StartPending{}, LastStopSignal{}, StopPending{};
};
KVX10_ASSERT_LAYOUT(MC_QX_AutoCamDwell_typ, 196, (StopMasterCompDistance, 16),
                    (MasterStartPosition, 24), (MoveSlaveDistance, 36), (MasterParID, 40),
                    (MaxMasterVelocity, 44), (StartParID, 48), (StopParID, 50), (ErrorID, 52),
                    (StoredMaster, 56));

extern "C" {
KVX10_EXPORT void MC_QX_InitAutPar(MC_QX_InitAutPar_typ* fb);
KVX10_EXPORT void MC_QX_InitAutState(MC_QX_InitAutState_typ* fb);
KVX10_EXPORT void MC_QX_InitAutEvent(MC_QX_InitAutEvent_typ* fb);
KVX10_EXPORT void MC_QX_ResetAutPar(MC_QX_ResetAutPar_typ* fb);
KVX10_EXPORT void MC_QX_AutCommand(MC_QX_AutCommand_typ* fb);
KVX10_EXPORT void MC_QX_ReadAutPosition(MC_QX_ReadAutPosition_typ* fb);
KVX10_EXPORT void MC_QX_InitAutData(MC_QX_InitAutData_typ* fb);
KVX10_EXPORT void MC_QX_AutControl(MC_QX_AutControl_typ* fb);
KVX10_EXPORT void MC_QX_CheckAutCompensation(MC_QX_CheckAutCompensation_typ* fb);
KVX10_EXPORT void MC_QX_CamDwell(MC_QX_CamDwell_typ* fb);
KVX10_EXPORT void MC_QX_AutoCamDwell(MC_QX_AutoCamDwell_typ* fb);
}
