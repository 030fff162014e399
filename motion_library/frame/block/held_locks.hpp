// The keyed locks that an instance may hold from one call to the next, as its block kind names
// them:
//
//     constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::Example};
//
// Each lock is a type with the name of the member that keeps its key and the way it is given back.
// The skeleton gives back every lock that the kind names, whenever the block ends or starts afresh,
// and sets its key to 0. A kind that names a lock whose key member its instance lacks, and an
// instance with a `…Key` member that no lock of its kind keeps, do not compile (block_kind.hpp).
//
// Adding a lock:
//   - A keyed lock of a record of the block's axis (or of its master's) is one line below:
//     `using SetupLock = AxisLock<"SetupKey", unlockSetup>;`, with `unlockSetup(McObj&, key)` in
//     frame/locks.hpp beside its `lock…`.
//   - A lock of a record of the `McList` is likewise a `ListRecordLock`.
//   - Any other lock is a struct with `static constexpr std::string_view key` and
//     `static void unlock(const auto& fb, std::uint8_t& key)`, which finds the record from the
//     instance; it may lie beside the one block that takes it. An `unlock` that also takes an
//     `FbId` is given the kind's id, for a lock that depends on the type of block (`ShiftLock`).
//   Then name it in the kinds of the blocks that take it, and add a row to the skeleton's table
//   test (tests/motion_library/frame/block/skeleton_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/block/members.hpp"
#include "frame/library.hpp"
#include "frame/locks.hpp"

namespace kvx10::mc {

/// The name of a member, as a template argument: `AxisLock<"ListKey", …>`.
template <std::size_t size>
struct MemberName {
  consteval MemberName(const char (&name)[size]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < size; ++i) text[i] = name[i];
  }
  [[nodiscard]] constexpr std::string_view view() const { return {text, size - 1}; }

  char text[size]{};
};

/// Which axis of the block a lock belongs to.
enum class LockedAxis : std::uint8_t {
  Commanded,  ///< `StoredAxis` or `StoredSlave`.
  Sender,     ///< `StoredMaster` where the instance has one, else the commanded axis.
};

template <class Fb>
[[nodiscard]] AxisRef locked_axis(const Fb& fb, LockedAxis which) {
  if constexpr (requires { fb.StoredMaster; }) {
    if (which == LockedAxis::Sender) return fb.StoredMaster;
  }
  return stored_reference(fb);
}

/// Gives back a lock of an axis record if the key holds one, and sets it to 0.
inline void release_on(bool (*unlock)(McObj&, std::uint8_t&), AxisRef reference,
                       std::uint8_t& key) {
  if (McObj* axis = key != 0 ? the_library.find(reference.get()) : nullptr) unlock(*axis, key);
  key = 0;
}

/// A keyed lock of a record of one of the block's axes.
template <MemberName key_member, bool (*give_back)(McObj&, std::uint8_t&),
          LockedAxis of = LockedAxis::Commanded>
struct AxisLock {
  static constexpr std::string_view key = key_member.view();

  static void unlock(const auto& fb, std::uint8_t& key) {
    release_on(give_back, locked_axis(fb, of), key);
  }
};

/// A keyed lock of a record of the `McList`, which there is once in the library.
template <MemberName key_member, bool (*give_back)(McList&, std::uint8_t&)>
struct ListRecordLock {
  static constexpr std::string_view key = key_member.view();

  static void unlock(const auto&, std::uint8_t& key) {
    if (McList* list = key != 0 ? the_library.p_mc_list : nullptr) give_back(*list, key);
    key = 0;
  }
};

/// The axis's parameter list and service block.
using ListLock = AxisLock<"ListKey", unlockMcObjParArray>;
/// The cyclic-data slots of the axis's drive.
using CyclicLock = AxisLock<"CyclicKey", unlockCyclData>;
/// The receive entries of the axis's drive.
using ReceiveLock = AxisLock<"ReceiveKey", unlockPositionReceive>;
/// The send channels of the drive that sends the master's position.
using SendLock = AxisLock<"SendKey", unlockPositionSend, LockedAxis::Sender>;
/// The master's parameter list, while a coupling block sets up the master's side.
using MasterListLock = AxisLock<"MasterListKey", unlockMcObjParArray, LockedAxis::Sender>;
/// The cyclic-data slots, kept apart from `CyclicKey` by a block that reads while it also writes.
using CyclicReadLock = AxisLock<"ReadKey", unlockCyclData>;
/// The download of a parameter module or sequence to the axis's drive.
using DownloadLock = AxisLock<"DownloadKey", unlockDownload>;
/// The setup of the axis.
using SetupLock = AxisLock<"SetupKey", unlockSetup>;
/// The drive's one power meter.
using PowerMeterLock = AxisLock<"PowerMeterKey", unlockPowerMeter>;
/// The drive's compensation-gear calculation.
using CompensationCheckLock = AxisLock<"CheckKey", unlockCompensationCheck>;
/// The drive's one compensation of position deviations.
using CompensationLock = AxisLock<"CompensationKey", unlockDeviationCompensation>;
/// The one request for error texts.
using MessageLock = ListRecordLock<"MessageKey", unlockMcObjMsgRecord>;
/// The one equation workspace.
using EquationLock = ListRecordLock<"EquationKey", unlockMcEquSys>;
/// The one data module that is being read or written.
using DataModuleLock = ListRecordLock<"DataModuleKey", unlockDataModule>;
/// The network-trace record, from the send of a trace block's command to its end.
using NetTraceLock = ListRecordLock<"NetTraceKey", unlockNetTrcObj>;
/// The parameter-trace record, likewise.
using ParTraceLock = ListRecordLock<"ParTraceKey", unlockParTrcObj>;

/// The phase or the offset shift of the block's axis, whichever its type makes (`FbProperties`).
/// Giving it back also ends the shift's mode.
template <MemberName key_member>
struct ShiftLock {
  static constexpr std::string_view key = key_member.view();

  static void unlock(const auto& fb, std::uint8_t& key, FbId block) {
    if (McObj* axis = key != 0 ? stored_axis(fb) : nullptr) unlockShiftFB(*axis, key, block);
    key = 0;
  }
};

/// A `…Latch` of the block's own that holds no output of its name: the block sets and clears it.
template <MemberName latch_member>
struct OwnLatch {
  static constexpr std::string_view latch = latch_member.view();
};

}  // namespace kvx10::mc
