// The library's variables, its start and its end.
#pragma once

#include <cstdint>

#include <kvx10/platform/status.hpp>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

struct Library {
  NcList* p_nc_list = nullptr;
  McList* p_mc_list = nullptr;  ///< It may exist although the start has failed.
  bool initError = false;
  /// Those of the list's axes once the library has started without error; empty before, and
  /// after a failed start, so that `find` then finds nothing.
  NcObjectRange axis_objects;

  /// Makes `list`, whose axes are attached, the library's.
  void bind(McList& list) {
    p_mc_list = &list;
    p_nc_list = list.nc_list;
    axis_objects = list.axis_objects;
  }

  /// The record of the axis that an application's structure stands for. Null for anything else:
  /// whatever `app` holds, only addresses among the NC manager's objects are followed.
  [[nodiscard]] McObj* find(const KVX10AXIS_typ* app) const {
    if (app == nullptr) return nullptr;
    const NcObj* object = app->nc_object.get();
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    const bool is_object =
        axis_objects.holds(address) && address % alignof(NcObj) == 0 && object->self == object;
    return is_object && object->structure == app ? object->mc_obj : nullptr;
  }
};

/// The one instance. Only the loader's entries and the blocks name it; the frame is handed it.
inline constinit Library the_library;

/// Binds to the NC manager, builds the records of all axes and installs the hooks. Returns 0,
/// `status::no_nc_manager`, or `ErrorCode::LibraryInitFailed` after it has logged the reason.
platform::Status initMCLibrary(Library& library);

/// Withdraws everything from the NC manager and frees the memory.
void release_library(Library& library);

/// What the library holds from the NC manager for all axes.
enum class GlobalObject : std::uint16_t {
  List = 0,
  MessageText = 1,
  ParameterTrace = 11,
  NetworkTrace = 12,
  DataModuleRequest = 301,
};

[[nodiscard]] bool IsGlobalPointerAvailable(const Library& library, GlobalObject kind);

}  // namespace kvx10::mc
