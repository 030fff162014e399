/// The answers of the NC manager's entries. They have no texts and never enter an error record.
#pragma once

#include <cstdint>

namespace kvx10 {

/// An entry that hands work to the idle task may also pass on the platform's FIFO status.
enum class NcStatus : std::uint16_t {
  Ok = 0,
  Busy = 1,  ///< Nothing was done: repeat the call.

  ListChainDamaged = 10501,
  ManagerModuleMissing = 10503,
  NoMemory = 10522,
  StartAborted = 10530,

  StartupError = 10600,  ///< The object was delivered, but its drive or the manager did not start.
  ListChainEmpty = 10650,
  ManagerNotListed = 10651,
  NoObjects = 10652,
  NoManager = 10690,

  NotFound = 10703,
  WrongTaskClass = 10704,
  WrongLength = 10709,
  NetworkNotInitialised = 10710,
  UserDataClaimed = 10711,
  ChannelNotPresent = 10712,
  DataPointDiffers = 10713,
  OwnedByFramework = 10714,

  NoEntry = 10720,
  InvalidHandle = 10721,
  InvalidSubject = 10722,
  InvalidAction = 10723,
  InvalidObjectType = 10724,
  NotReady = 10726,
  InvalidRequest = 10728,
  NullRecord = 10729,
  InvalidRecord = 10730,
  NullObject = 10731,
  InvalidSize = 10732,
  Refused = 10733,  ///< The reason, if there is one, stands in the object's error records.
  WrongInterface = 10734,
  WrongRecordLength = 10735,
  WrongRecordFormat = 10736,
  InvalidSoftwareId = 10743,

  LinkNoMemory = 10901,
  LinkMessageRefused = 10906,
  LinkNotInTestMode = 10910,
  LinkNoFreeBuffer = 10911,
  LinkBufferNotFound = 10912,
};

/// Whether an allocation request has written its result.
constexpr bool delivered(NcStatus status) {
  return status == NcStatus::Ok || status == NcStatus::StartupError;
}

}  // namespace kvx10
