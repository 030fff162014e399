/*
 * Follows the safety logbook from the moment it is opened. `open_safety_logbook` must succeed
 * before `importing` lets the NC task call `poll_safety_logbook`, which only compares indices and
 * leaves the reading to the idle task.
 */
#include "core/cycle/safety_logbook.hpp"

#include <kvx10/platform/modules.hpp>

#include "core/idle/messages.hpp"
#include "core/platform/log.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr const char* logbook_name = "$safety";
/// Of the manager's own module: the table that translates the safety controller's errors.
constexpr std::uint16_t error_map_section = 5;

bool bind_logbook_functions(PlatformFunctionSet& functions) {
  // Bound one by one rather than in a single `&&` chain, which would skip the rest after the first
  // failure.
  const bool info = bind(functions.YrLogGetInfo, IfMissing::Warning);
  const bool read = bind(functions.YrLogRead, IfMissing::Warning);
  const bool write = bind(functions.YrLogWrite, IfMissing::Warning);
  return info && read && write;
}

}  // namespace

void open_safety_logbook(NcList& list) {
  if (!bind_logbook_functions(list.functions)) {
    log_error("YrLog function not available");
    return;
  }
  SafetyLogbook& logbook = list.safety_logbook;
  if (const platform::Status status = list.functions.YrLogGetInfo(logbook_name, logbook.info)) {
    log_error(R"(Error YrLogInfo("$safety",...))", status);
    return;
  }
  logbook.importing = true;
  // Starting at the newest entry keeps older ones from being imported.
  logbook.last_read_index = logbook.info.newest_index;
  if (platform::MO_read(list.own_module, error_map_section, logbook.error_map) !=
      platform::status::ok) {
    // Without the table the import still goes on, with an empty map.
    logbook.error_map = {};
  }
  log_info("TutaMC Logger StartIndex", logbook.last_read_index);
  log_info("TutaMC Logger errors into axis structure = Yes", logbook.last_read_index);
}

void poll_safety_logbook(NcList& list) {
  SafetyLogbook& logbook = list.safety_logbook;
  // Tested first, so that `info` is not refreshed while a message is outstanding. If the post
  // fails the mark stays false, and the next poll tries again.
  if (logbook.message_posted ||
      list.functions.YrLogGetInfo(logbook_name, logbook.info) != platform::status::ok ||
      logbook.info.newest_index == logbook.last_read_index) {
    return;
  }
  logbook.message_posted = post(list, idle::ReadSafetyLogbook{}) == platform::status::ok;
}

}  // namespace kvx10::nc
