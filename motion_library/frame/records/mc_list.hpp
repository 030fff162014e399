// The head of the library's one block of memory, and the records that serve all axes.
#pragma once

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
  const NcObj* first_nc_object = nullptr;  ///< Those of all axes lie between these two.
  const NcObj* last_nc_object = nullptr;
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
