// Blocks that couple a slave to a master at a fixed ratio, release the coupling, and shift the
// running coupling's slave or master position.
//
// Nothing of a coupling is computed on the controller: the block programs the cam automat of the
// slave's drive and then watches it. The master is the set position of the `Master` axis, brought
// to the slave's drive when the two are on different drives, or any position ParID named by
// `MasterParID`: on the slave's drive when `Master` is null, else on the master's drive. Both axes
// must be powered and homed. The coupling ends when another block takes the slave: `MC_GearOut`,
// a stop, a halt or another movement; the gear block then shows `CommandAborted`.
#pragma once

#include <kvx10/mc/coupling_memory.hpp>
#include <kvx10/mc/instance.hpp>
#include <kvx10/par_type.hpp>

/// Couples the slave at `RatioNumerator` : `RatioDenominator`. A moving slave or master is brought
/// onto the ratio by a speed compensation; both at rest, the slave is in gear at once. A new edge
/// of `Execute` on the running coupling changes its ratio and ramps without stopping the slave.
/// With `Execute` fallen in gear the block stays `Busy` and watches the coupling.
struct MC_GearIn_typ {
  kvx10::AxisRef Master;  ///< Null with a `MasterParID` on the slave's drive.
  kvx10::AxisRef Slave;
  std::int16_t RatioNumerator{};     ///< Slave side; negative couples the other way round.
  std::uint16_t RatioDenominator{};  ///< Master side; not 0.
  float Acceleration{};  ///< [slave units/s²] of the compensation; 0 takes the limit set's.
  float Deceleration{};  ///< [slave units/s²] with which a slave in torque mode is taken over.
  kvx10::ParId MasterParID{};  ///< 0: the master is the `Master` axis's set position.
  /// [master units/s], or [ParID units/s] with `MasterParID]: the fastest that the master goes.
  float MasterMaxVelocity{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::mc::CouplingRecord Coupling;
  std::int32_t MasterFactor{}, SlaveFactor{};
  float AccelerationValue{}, DecelerationValue{}, MaxMasterSpeedValue{};
  kvx10::ParId StoredMasterParID{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint16_t StatePosition{};
  std::uint8_t State{}, ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Execute{};
  bool InGear{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, InGearLatch{}, AbortedLatch{}, ErrorLatch{}, ChangesOtherCoupling{};
};
KVX10_ASSERT_LAYOUT(MC_GearIn_typ, 100, (RatioNumerator, 8), (MasterParID, 20), (ErrorID, 28),
                    (Execute, 90), (InGear, 91), (ErrorLatch, 98));

namespace kvx10 {

/// How a positioned coupling reaches the slave's sync position on an axis with a period.
enum class SyncMode : std::uint8_t {
  ShortestWay = 3,
  Positive = 4,
  Negative = 5,
  Difference = 6,  ///< The sync position less the position in the period, as it stands.
};

}  // namespace kvx10

/// Couples the standing slave so that it is at `SlaveSyncPosition` when the master passes
/// `MasterSyncPosition`: the slave waits until the master is `MasterStartDistance` before that,
/// then a compensation brings it onto the ratio (`StartSync`), from the sync position on it runs at
/// the ratio (`InSync`). A master that has already passed the start is refused with 29247; when
/// the program had gone out, the block then stops the slave, not `Busy`, before it ends.
struct MC_GearInPos_typ {
  kvx10::AxisRef Master;  ///< Null with a `MasterParID` on the slave's drive.
  kvx10::AxisRef Slave;
  std::int16_t RatioNumerator{};
  std::uint16_t RatioDenominator{};  ///< Not 0.
  float MasterSyncPosition{};        ///< [master units], or [ParID units] with `MasterParID`.
  float SlaveSyncPosition{};         ///< [slave units]; within the period on an axis with one.
  kvx10::SyncMode SyncMode{};        ///< On a slave with a period.
  float MasterStartDistance{};  ///< [master units] of the compensation, before the sync position.
  float Velocity{};             ///< [slave units/s]: the fastest of the compensation.
  float Acceleration{};         ///< [slave units/s²] of the compensation, and of a stop.
  kvx10::ParId MasterParID{};
  float MasterMaxVelocity{};  ///< As for `MC_GearIn`.

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::mc::CouplingRecord Coupling;
  std::int32_t MasterFactor{}, SlaveFactor{};
  std::int32_t MasterStartDistanceValue{}, MasterSyncValue{}, SlaveSyncValue{};
  std::int32_t MasterSnapshot{};
  float VelocityValue{}, AccelerationValue{}, DecelerationValue{}, MaxMasterSpeedValue{};
  kvx10::ParId StoredMasterParID{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint16_t StatePosition{};
  kvx10::ParType MasterType{};
  kvx10::SyncMode SyncModeValue{};
  std::uint8_t State{}, ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Execute{};
  bool StartSync{}, InSync{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, StartSyncLatch{}, InSyncLatch{}, AbortedLatch{}, ErrorLatch{};
  bool StartPassed{};
};
KVX10_ASSERT_LAYOUT(MC_GearInPos_typ, 140, (SyncMode, 20), (MasterParID, 36), (ErrorID, 44),
                    (Execute, 128), (StartPassed, 139));

namespace kvx10 {

/// The options of `MC_QX_GearIn`, as bits.
enum class QxGearOption : std::uint8_t {
  RatioAtStart = 1 << 0,       ///< Couple straight into the ratio, without a compensation.
  RatioAtUpdate = 1 << 1,      ///< An update switches straight to the new ratio.
  DecoupleByAutomat = 1 << 2,  ///< Release through the automat's decoupling state, not a halt.
};

}  // namespace kvx10

/// Couples the slave for as long as `Execute` is true: `Active` while its program runs on the
/// drive, `InGear` while the slave runs at the ratio. A rising `Update` takes new ratio and ramp
/// inputs into the running coupling and shows `UpdateDone` once they are on the drive. When
/// `Execute` falls the slave is brought to rest with `Deceleration`, and the block ends with all
/// outputs false. A master axis that runs backwards, powered or virtual, is refused at the start
/// with 29231.
struct MC_QX_GearIn_typ {
  kvx10::AxisRef Master;  ///< Null only with a `MasterParID` on the slave's drive.
  kvx10::AxisRef Slave;
  std::int32_t RatioNumerator{};
  std::int32_t RatioDenominator{};  ///< At least 1.
  float Acceleration{};    ///< [slave units/s²] of the compensation; 0 takes the limit set's.
  float Deceleration{};    ///< [slave units/s²] of the release and of the way out of torque mode.
  float JoltTime{};        ///< [s] of the compensation, 0 to 10; 0 takes the slave's limit.
  std::uint8_t Options{};  ///< `kvx10::QxGearOption` bits; at most 7.
  kvx10::ParId MasterParID{};
  /// [master units/s]: the fastest that the master goes; 0 takes its speed limit for the scaling.
  float MasterMaxVelocity{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  kvx10::mc::CouplingRecord Coupling;
  kvx10::mc::HaltProgress Halt;
  std::int32_t MasterFactor{}, SlaveFactor{};
  float AccelerationValue{}, DecelerationValue{}, JoltTimeValue{}, MaxMasterSpeedValue{};
  kvx10::ParId StoredMasterParID{};
  kvx10::ErrorCode InternalErrorID{}, PendingError{};
  std::uint16_t StatePosition{};
  std::uint8_t OptionsValue{}, State{};
  std::uint8_t ListKey{}, MasterListKey{}, SendKey{}, ReceiveKey{}, CyclicKey{};

  bool Execute{}, Update{};
  bool Active{}, Busy{}, CommandAborted{}, Error{}, UpdateDone{}, InGear{};

  // Internal
  bool LastUpdate{}, ActiveLatch{}, InGearLatch{}, AbortedLatch{}, ErrorLatch{};
  bool UpdateDoneLatch{}, RatioChanged{};
};
KVX10_ASSERT_LAYOUT(MC_QX_GearIn_typ, 124, (Options, 28), (MasterParID, 30), (ErrorID, 36),
                    (Execute, 107), (InGear, 114), (RatioChanged, 121));

/// Releases a gear coupling: the slave goes on alone, at the speed that it has, as a continuous
/// movement. `Done` follows as soon as the drive has taken that.
struct MC_GearOut_typ {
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
KVX10_ASSERT_LAYOUT(MC_GearOut_typ, 24, (ErrorID, 4), (State, 14), (Execute, 17), (Error, 20));

namespace kvx10 {

/// What `Mode` of the offset and phasing blocks asks of the drive's profile generator.
namespace shift_mode {
inline constexpr std::uint16_t position = 1;      ///< Limited by `Velocity` and `Acceleration`.
inline constexpr std::uint16_t master_paced = 2;  ///< Also by `MasterMaxVelocity`.
inline constexpr std::uint16_t over_master_distance = 3;  ///< Over `MasterDistance`.
inline constexpr std::uint16_t velocity = 4;  ///< Runs at `Velocity` while `RunVelocity`.
/// Added to 2 or 3 (offset only): paced by the coupling's master rather than by the slave.
inline constexpr std::uint16_t along_master = 256;
}  // namespace shift_mode

/// What becomes of a shift: absolute or relative to the last target, and whether it outlasts the
/// coupling (2, 3) or is set back to 0 when the coupling ends (0, 1).
namespace shift_kind {
inline constexpr std::uint16_t absolute = 0;
inline constexpr std::uint16_t relative = 1;
inline constexpr std::uint16_t absolute_kept = 2;
inline constexpr std::uint16_t relative_kept = 3;
}  // namespace shift_kind

}  // namespace kvx10

/// Shifts the slave of a running coupling while enabled: `MC_QX_Offset` its position (slave units),
/// `MC_QX_Phasing` the master position that the coupling sees (master units). Each rising
/// `StartShift` moves to a new `Shift`; in Mode 4 the shift runs at `Velocity` while `RunVelocity`.
/// `Enable` FALSE stops the generator where it stands.
struct MC_QX_Offset_typ {
  kvx10::AxisRef Slave;
  float Shift{};         ///< [units], absolute or relative as `ShiftMode` says.
  float Velocity{};      ///< [units/s]: the fastest; in Mode 4 the speed of the shift. Not 0.
  float Acceleration{};  ///< [units/s²]
  /// [units of the axis that paces the shift]: the master travel over which a Mode 3 shift runs.
  float MasterDistance{};
  std::uint16_t Mode{};       ///< `shift_mode`: 1 to 4, or 258, 259 for an offset.
  std::uint16_t ShiftMode{};  ///< `shift_kind`, 0 to 3.
  /// 0, or a drive ParID whose value is the target (a position, in Mode 4 a speed) [drive units].
  kvx10::ParId TargetParID{};
  float MasterMaxVelocity{};  ///< [units/s] of the pacing axis, Modes 2 and 3; 0: its speed.

  kvx10::ErrorCode ErrorID{};
  float ActualShift{};  ///< [units] while `Valid`, else 0.

  // Internal
  kvx10::AxisRef StoredSlave;
  std::int32_t Target{};                       ///< [drive units] of the current shift.
  float VelocityValue{}, AccelerationValue{};  ///< [units]
  std::int32_t MasterDistanceValue{};          ///< [drive units]
  std::uint16_t ModeLow{}, ModeHigh{}, ShiftModeValue{};
  kvx10::ParId TargetParIDValue{};
  float MasterMaxVelocityValue{};  ///< [units/s] of the pacing axis.
  kvx10::ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t LastCoupledState{};  ///< The `McAxisState` of the coupling last seen.
  std::uint8_t NextState{}, State{}, CyclicKey{}, ListKey{};
  std::uint32_t Factor{};  ///< Drive units to the unit of the shift.
  float HalfUnit{};        ///< [units]
  std::uint16_t VarIndex{}, MpgenIndex{};
  std::uint8_t Link{};  ///< 0 not linked, 1 linked, 2 the generator has moved.
  std::uint8_t ShiftKey{};
  std::uint16_t StatusPosition{}, OutputPosition{};  ///< In the receive buffer.

  bool Enable{};
  bool StartShift{};
  bool RunVelocity{};  ///< Mode 4.
  bool Valid{}, Busy{}, Error{}, ShiftAttained{}, ShiftStarted{};

  // Internal
  bool StartShiftLatch{}, RunVelocityLatch{}, ValidLatch{}, ShiftAttainedLatch{},
      ShiftStartedLatch{}, StartAcknowledge{};
};
KVX10_ASSERT_LAYOUT(MC_QX_Offset_typ, 116, (Shift, 4), (Mode, 20), (TargetParID, 24),
                    (MasterMaxVelocity, 28), (ErrorID, 32), (ActualShift, 36), (Enable, 102),
                    (ShiftStarted, 109));

/// The same layout.
using MC_QX_Phasing_typ = MC_QX_Offset_typ;

/// Shifts the slave's offset of a running coupling to `Shift` [slave units] on each rising
/// `StartShift`, but only while the pacing position lies within `ZoneStart` to `ZoneEnd` of each
/// `MasterInterval`; a shift longer than one zone allows goes on in the next zones.
struct MC_QX_OffsetZone_typ {
  kvx10::AxisRef Slave;
  float Shift{};         ///< [units], absolute or relative as `ShiftMode` says.
  float Velocity{};      ///< [units/s]: the fastest. Not 0.
  float Acceleration{};  ///< [units/s²]
  /// [units of the pacing position]: the zone within each interval; an end below the start runs
  /// into the next interval.
  float ZoneStart{};
  float ZoneEnd{};
  /// 0, or a drive ParID whose value is the target [drive units].
  kvx10::ParId TargetParID{};
  float MasterMaxVelocity{};  ///< [units/s] of the pacing position; 0: its speed.
  float MasterInterval{};     ///< [units of the pacing position]; 0: its axis's period.
  /// 0: paced by the automat's slave position; 256 (`shift_mode::along_master`): by the master.
  std::uint16_t Mode{};
  std::uint16_t ShiftMode{};  ///< `shift_kind`, 0 to 3.

  kvx10::ErrorCode ErrorID{};
  float ActualOffset{};  ///< [units] while `Valid`, else 0.

  // Internal
  kvx10::AxisRef StoredSlave;
  std::int32_t Target{};                       ///< [drive units] of the current shift.
  float VelocityValue{}, AccelerationValue{};  ///< [units]
  std::uint16_t ModeLow{}, ModeHigh{}, ShiftModeValue{};
  kvx10::ParId TargetParIDValue{};
  float MasterMaxVelocityValue{}, MasterIntervalValue{};  ///< [units of the pacing position]
  kvx10::ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t LastCoupledState{};
  std::uint8_t NextState{}, State{}, CyclicKey{}, ListKey{};
  std::uint32_t Factor{};  ///< Drive units to the slave's unit.
  float HalfUnit{};        ///< [units]
  std::uint16_t VarIndex{}, MpgenIndex{};
  std::uint8_t Link{};
  std::uint8_t ShiftKey{};
  std::uint16_t StatusPosition{}, OutputPosition{};

  bool Enable{};
  bool StartShift{};
  bool Valid{}, Busy{}, Error{}, ShiftAttained{}, ShiftStarted{};

  // Internal
  bool StartShiftLatch{}, ValidLatch{}, ShiftAttainedLatch{}, ShiftStartedLatch{},
      StartAcknowledge{};
};
KVX10_ASSERT_LAYOUT(MC_QX_OffsetZone_typ, 124, (Shift, 4), (Mode, 36), (ErrorID, 40),
                    (ActualOffset, 44), (Enable, 110));

/// Runs the slave's offset of a running coupling at `Velocity` while enabled, or at the speed that
/// `VelocityParID` names; with `PositiveParID` or `NegativeParID` the drive chooses +velocity,
/// -velocity or none from those two signals. A new `Velocity` reaches the drive in the cyclic data.
/// `Enable` FALSE stops the offset where it is.
struct MC_QX_OffsetVelocity_typ {
  kvx10::AxisRef Slave;
  float Velocity{};              ///< [units/s]
  float Acceleration{};          ///< [units/s²]
  kvx10::ParId VelocityParID{};  ///< 0, or a drive ParID that gives the speed [drive units/s].
  kvx10::ParId PositiveParID{};  ///< 0, or a drive ParID: not 0 runs at +velocity.
  kvx10::ParId NegativeParID{};  ///< 0, or a drive ParID: not 0 runs at -velocity.

  kvx10::ErrorCode ErrorID{};
  float ActualOffset{};  ///< [units] while `Valid`, else 0.

  // Internal
  kvx10::AxisRef StoredSlave;
  float VelocityValue{}, AccelerationValue{};  ///< [drive units]; the velocity as last written.
  kvx10::ParId VelocityParIDValue{}, PositiveParIDValue{}, NegativeParIDValue{};
  kvx10::ErrorCode InternalErrorID{}, PendingErrorID{};
  std::uint16_t Instances[5]{};  ///< VAR, CMP, BIT, ARITH, MUX.
  std::uint16_t MpgenIndex{};
  std::uint16_t LastCoupledState{};
  std::uint16_t StatusPosition{}, OutputPosition{};
  std::uint8_t ListKey{}, CyclicKey{}, State{}, NextState{}, Link{}, ShiftKey{};
  std::uint8_t WriteSlot{}, FreshFrom{};

  bool Enable{};
  bool Valid{}, Busy{}, Error{}, InVelocity{};

  // Internal
  bool ValidLatch{}, InVelocityLatch{}, AwaitsFresh{};
};
KVX10_ASSERT_LAYOUT(MC_QX_OffsetVelocity_typ, 80, (VelocityParID, 12), (ErrorID, 18),
                    (ActualOffset, 20), (Enable, 72), (InVelocity, 76));

/// Shifts the master position that the slave's running coupling sees to `PhaseShift`, an absolute
/// target [master units], within `Velocity` [master units/s] and `Acceleration`
/// [master units/s²]. `Done` when the drive's generator has reached it; the shift stays after that.
struct MC_Phasing_typ {
  kvx10::AxisRef Master;
  kvx10::AxisRef Slave;
  float PhaseShift{};
  float Velocity{};
  float Acceleration{};

  kvx10::ErrorCode ErrorID{};

  // Internal
  kvx10::AxisRef StoredMaster;
  kvx10::AxisRef StoredSlave;
  std::int32_t Target{};                       ///< [master drive units]
  float VelocityValue{}, AccelerationValue{};  ///< [drive units]
  kvx10::ErrorCode InternalErrorID{};
  std::uint16_t MpgenIndex{};
  std::uint16_t StatusPosition{};  ///< In the receive buffer.
  std::uint8_t ReadRecord{}, ListKey{};
  std::uint8_t FreshFrom{};  ///< The receive count from which the status is the drive's answer.
  std::uint8_t State{}, ShiftKey{}, CyclicKey{};

  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};

  // Internal
  bool LastExecute{}, DoneLatch{}, AbortedLatch{};
  bool NewSlot{};      ///< Placed in this attempt, so the drive has still to confirm it.
  bool AwaitsFresh{};  ///< The status still predates the list.
};
KVX10_ASSERT_LAYOUT(MC_Phasing_typ, 68, (PhaseShift, 8), (ErrorID, 20), (Execute, 56), (Done, 57));

extern "C" {
KVX10_EXPORT void MC_GearIn(MC_GearIn_typ* fb);
KVX10_EXPORT void MC_GearInPos(MC_GearInPos_typ* fb);
KVX10_EXPORT void MC_GearOut(MC_GearOut_typ* fb);
KVX10_EXPORT void MC_QX_GearIn(MC_QX_GearIn_typ* fb);
KVX10_EXPORT void MC_QX_Offset(MC_QX_Offset_typ* fb);
KVX10_EXPORT void MC_QX_Phasing(MC_QX_Phasing_typ* fb);
KVX10_EXPORT void MC_Phasing(MC_Phasing_typ* fb);
KVX10_EXPORT void MC_QX_OffsetZone(MC_QX_OffsetZone_typ* fb);
KVX10_EXPORT void MC_QX_OffsetVelocity(MC_QX_OffsetVelocity_typ* fb);
}
