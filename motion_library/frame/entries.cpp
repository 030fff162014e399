// The entries that the controller's loader calls.

#include <kvx10/platform/logger.hpp>
#include <kvx10/platform/module_entries.hpp>

#include "frame/library.hpp"

namespace {
/// By then the NC manager has published its records.
constexpr int library_phase = 1;
}  // namespace

int Init(int phase) {
  using namespace kvx10;
  if (phase != library_phase) return 0;
  const platform::Status status = mc::initMCLibrary(mc::the_library);
  mc::the_library.initError = status != platform::status::ok;
  if (!is_one_of(status, platform::status::ok, platform::status::no_nc_manager)) {
    platform::ERR_warning(status, nc_software_id);
  }
  return 0;
}

int exitMCLibrary(int phase) {
  if (phase == library_phase) kvx10::mc::release_library(kvx10::mc::the_library);
  return 0;
}
