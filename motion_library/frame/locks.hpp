// The library's locks by what they guard. None is ever waited for.
//
// A lock without a key is held within one call: take it with one of the guards at the end of this
// file. A lock with a key may be kept over calls; unlocking sets the caller's key to 0.
#pragma once

#include <cstdint>

#include "frame/block/fb_properties.hpp"
#include "frame/records/can_net.hpp"
#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// The state of an axis and who commands it.
[[nodiscard]] inline bool lockMcObj(McObj& axis) { return try_take(axis.lock); }
inline bool unlockMcObj(McObj& axis) { return give_back(axis.lock); }

/// The pools of drive function blocks.
[[nodiscard]] inline bool lockMcModDfb(McObj& axis) { return try_take(axis.channel->locks.dfb); }
inline bool unlockMcModDfb(McObj& axis) { return give_back(axis.channel->locks.dfb); }

/// The parameter list and the service block.
[[nodiscard]] inline bool lockMcObjParArray(McObj& axis, std::uint8_t& key) {
  return axis.list.lock.lock(key);
}
inline bool unlockMcObjParArray(McObj& axis, std::uint8_t& key) {
  return axis.list.lock.unlock(key);
}

/// The axis's request record for data blocks, parameter tables and sequences.
[[nodiscard]] inline bool lockDownload(McObj& axis, std::uint8_t& key) {
  return axis.download_semaphore.lock(key);
}
inline bool unlockDownload(McObj& axis, std::uint8_t& key) {
  return axis.download_semaphore.unlock(key);
}

/// Held by a motor or controller setup, which keeps the parameter lists of the axis waiting.
[[nodiscard]] inline bool lockSetup(McObj& axis, std::uint8_t& key) {
  return axis.setup_semaphore.lock(key);
}
inline bool unlockSetup(McObj& axis, std::uint8_t& key) { return axis.setup_semaphore.unlock(key); }

/// The slots of the cyclic data.
[[nodiscard]] inline bool lockCyclData(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.cyclic_data.lock(key);
}
inline bool unlockCyclData(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.cyclic_data.unlock(key);
}

/// The drive's one power meter.
[[nodiscard]] inline bool lockPowerMeter(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.power_meter.lock(key);
}
inline bool unlockPowerMeter(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.power_meter.unlock(key);
}
/// Whether the block of `key` holds the drive's power meter.
[[nodiscard]] inline bool holdsPowerMeter(const McObj& axis, std::uint8_t key) {
  return axis.channel->locks.power_meter.is_held_with(key);
}

/// The drive's compensation-gear calculation, which one check at a time may use.
[[nodiscard]] inline bool lockCompensationCheck(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.compensation_check.lock(key);
}
inline bool unlockCompensationCheck(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.compensation_check.unlock(key);
}

/// The drive's one compensation of position deviations.
[[nodiscard]] inline bool lockDeviationCompensation(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.deviation_compensation.lock(key);
}
inline bool unlockDeviationCompensation(McObj& axis, std::uint8_t& key) {
  return axis.channel->locks.deviation_compensation.unlock(key);
}

[[nodiscard]] inline KeyedLock& send_lock_of(const McObj& axis) {
  McCanNet* net = axis.channel->module->can_net;
  return net != nullptr ? net->send_lock : axis.channel->locks.send;
}
[[nodiscard]] inline KeyedLock& receive_lock_of(const McObj& axis) {
  McCanNet* net = axis.channel->module->can_net;
  return net != nullptr ? net->receive_lock : axis.channel->locks.receive;
}

/// The send channels. The holder may lock again.
[[nodiscard]] inline bool lockPositionSend(McObj& axis, std::uint8_t& key) {
  return send_lock_of(axis).lock_again(key);
}
inline bool unlockPositionSend(McObj& axis, std::uint8_t& key) {
  return send_lock_of(axis).unlock(key);
}

/// The receive entries. The holder may lock again.
[[nodiscard]] inline bool lockPositionReceive(McObj& axis, std::uint8_t& key) {
  return receive_lock_of(axis).lock_again(key);
}
inline bool unlockPositionReceive(McObj& axis, std::uint8_t& key) {
  return receive_lock_of(axis).unlock(key);
}

/// The kind of shift that a block of this type makes.
[[nodiscard]] inline Shift& shift_of(McObj& axis, FbId fb) {
  return properties_of(fb).shifts_phase ? axis.phase_shift : axis.offset_shift;
}
[[nodiscard]] inline bool lockShiftFB(McObj& axis, std::uint8_t& key, FbId fb) {
  return shift_of(axis, fb).lock.lock(key);
}
inline void unlockShiftFB(McObj& axis, std::uint8_t& key, FbId fb) {
  Shift& shift = shift_of(axis, fb);
  if (shift.lock.is_held_with(key)) shift.mode = 0;
  shift.lock.unlock(key);
}

/// How the next stop is made. Once the stop is accepted, the NC manager unlocks it.
[[nodiscard]] inline bool LockStopConfig(McObj& axis) {
  StopRequest& stop = axis.nc_object->plcopen->stop;
  return !stop.busy && try_take(stop.lock);
}
inline bool UnlockStopConfig(McObj& axis) { return give_back(axis.nc_object->plcopen->stop.lock); }

/// The library's one request to create a data module.
[[nodiscard]] inline bool lockDataModule(McList& list, std::uint8_t& key) {
  return list.data_module.semaphore.lock(key);
}
inline bool unlockDataModule(McList& list, std::uint8_t& key) {
  return list.data_module.semaphore.unlock(key);
}

/// The one request for error texts.
[[nodiscard]] inline bool lockMcObjMsgRecord(McList& list, std::uint8_t& key) {
  return list.message.lock.lock(key);
}
inline bool unlockMcObjMsgRecord(McList& list, std::uint8_t& key) {
  return list.message.lock.unlock(key);
}

/// The one equation workspace.
[[nodiscard]] inline bool lockMcEquSys(McList& list, std::uint8_t& key) {
  return list.equations.lock.lock(key);
}
inline bool unlockMcEquSys(McList& list, std::uint8_t& key) {
  return list.equations.lock.unlock(key);
}

/// One of the two trace locks of the `McList`, which a command of the trace blocks holds from its
/// send to its end.
[[nodiscard]] inline bool lockTrcObj(KeyedLock& lock, std::uint8_t& key) { return lock.lock(key); }
inline bool unlockTrcObj(KeyedLock& lock, std::uint8_t& key) { return lock.unlock(key); }
inline bool unlockNetTrcObj(McList& list, std::uint8_t& key) {
  return unlockTrcObj(list.network_trace_lock, key);
}
inline bool unlockParTrcObj(McList& list, std::uint8_t& key) {
  return unlockTrcObj(list.parameter_trace_lock, key);
}

/// A cam coupling's mark that it has come into step.
[[nodiscard]] inline bool lockCamInSync(std::uint8_t& flag) { return try_take(flag); }
inline bool unlockCamInSync(std::uint8_t& flag) { return give_back(flag); }

/// Any other keyed lock of the records.
[[nodiscard]] inline bool LockSemaphore(KeyedLock& semaphore, std::uint8_t& key) {
  return semaphore.lock(key);
}
inline bool UnlockSemaphore(KeyedLock& semaphore, std::uint8_t& key) {
  return semaphore.unlock(key);
}

/// Tries a lock and holds it to the end of the scope:
///
///     const McObjLock lock{axis};
///     if (!lock) return retry();
template <bool (*lock)(McObj&), bool (*unlock)(McObj&)>
class [[nodiscard]] ScopedTry {
 public:
  explicit ScopedTry(McObj& axis) : held_{lock(axis) ? &axis : nullptr} {}
  ScopedTry(const ScopedTry&) = delete;
  ScopedTry& operator=(const ScopedTry&) = delete;
  ~ScopedTry() {
    if (held_ != nullptr) unlock(*held_);
  }

  explicit operator bool() const { return held_ != nullptr; }

 private:
  McObj* held_;
};

using McObjLock = ScopedTry<lockMcObj, unlockMcObj>;
using DfbLock = ScopedTry<lockMcModDfb, unlockMcModDfb>;

}  // namespace kvx10::mc
