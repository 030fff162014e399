// The head of the library's one block of memory, and the records that serve all axes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/nc_services.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "frame/records/mc_obj.hpp"

namespace kvx10 {
struct NetTraceGlobal;
struct ParTraceGlobal;
}  // namespace kvx10

namespace kvx10::mc {

/// The addresses at which the NC manager's objects of the axes lie: an address that an application
/// gives is followed only when it falls among them. Empty until an object is included.
class NcObjectRange {
 public:
  /// Widens the range to hold `object`.
  void include(const NcObj* object) {
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    const std::uintptr_t last = length_ == 0 ? address : std::max(first_ + length_ - 1, address);
    first_ = length_ == 0 ? address : std::min(first_, address);
    length_ = last - first_ + 1;
  }

  /// One test, for the check of an axis handle in every call of a block.
  [[nodiscard]] bool holds(std::uintptr_t address) const { return address - first_ < length_; }

 private:
  std::uintptr_t first_ = 0;
  std::uintptr_t length_ = 0;  ///< From the first to the last address held [bytes].
};

/// The request with which a block has any error record turned into text.
struct MessageRecord {
  KeyedLock lock;
  MessageBlock request{};
  MessageTextEntry text_entry = nullptr;
};

struct DataModuleJob {
  KeyedLock semaphore;
  DataModuleRequest request;
};

/// The one linear system of the library, for cams calculated from points and the compensation of
/// position deviations. Rows and columns count from 1; see frame/cam/equations.hpp.
struct EquationWorkspace {
  static constexpr std::int32_t size = 66;
  using Matrix = std::array<std::array<double, size>, size>;
  using Vector = std::array<double, size>;

  KeyedLock lock;
  bool solved = false;  ///< Since the last change of the system.
  std::int32_t dimension = 1;
  Matrix matrix{};
  Vector vector{};  ///< The right-hand side; after a solution the solution.
};

struct McList {
  std::size_t length = 0;  ///< Of the whole block [bytes].
  std::span<McObjRecord> modules;
  std::span<McAxisData> channels;
  std::span<McObj> axes;  ///< For each channel its axis, then its virtual axis.
  std::span<McCanNet> can_nets;
  std::size_t next_channel = 0;  ///< Where the cyclic-data machines go on.

  // From the NC manager and the platform.
  NcList* nc_list = nullptr;
  NcObjectRange axis_objects;  ///< Those of all axes.
  NetTraceGlobal* network_trace = nullptr;
  ParTraceGlobal* parameter_trace = nullptr;
  TraceBlockEventEntry p_NetTraceInfo_MC_FB = nullptr;
  StructureActionEntry p_McNcaction_pParStruct = nullptr;
  EnterErrorEntry p_EnterErrorRecord = nullptr;
  platform::PlActionFunction* plAction = nullptr;

  KeyedLock network_trace_lock;  ///< For the command that uses `network_trace`.
  KeyedLock parameter_trace_lock;
  MessageRecord message;
  DataModuleJob data_module;
  EquationWorkspace equations;
};

[[nodiscard]] inline McList& list_of(const McObj& axis) { return *axis.channel->module->list; }
[[nodiscard]] inline NcList& nc_list_of(const McObj& axis) { return *list_of(axis).nc_list; }
[[nodiscard]] inline NcMod& nc_mod_of(const McObj& axis) { return *axis.channel->module->nc_mod; }

}  // namespace kvx10::mc
