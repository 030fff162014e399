// Blocks that couple a slave to a master at a fixed ratio, and that release the coupling.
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
/// the ratio (`InSync`). A master that has already passed the start is refused with 29247, after
/// the slave has been stopped when the program had gone out.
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

extern "C" {
KVX10_EXPORT void MC_GearIn(MC_GearIn_typ* fb);
KVX10_EXPORT void MC_GearInPos(MC_GearInPos_typ* fb);
KVX10_EXPORT void MC_GearOut(MC_GearOut_typ* fb);
}
