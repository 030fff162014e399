/// The names by which the POWERLINK stack knows interfaces and drives.
#pragma once

#include "core/errors/result.hpp"
#include "core/platform/log.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

inline const InterfaceConfig& config_of(const NcList& list, const PlkIfRecord& interface) {
  return list.config.powerlink[interface.index];
}

inline const char* interface_name(const NcList& list, const PlkIfRecord& interface) {
  return config_of(list, interface).name.data();
}

/// Such as "If1.ST5".
inline FormattedText station_name(const NcMod& mod) {
  return formatted("%s.ST%u", interface_name(*mod.list, *mod.net.powerlink.interface), mod.node);
}

/// Logs a call of the stack that has failed, first what it was about, and makes an error of it.
inline ErrorRecord stack_failure(std::string_view subject, std::string_view call, ErrorCode number,
                                 std::uint32_t status) {
  log_error(subject, status);
  log_error(call, status);
  return error_of(number, status);
}

/// Tells the operator that the controller's POWERLINK stack answered "action not supported" for a
/// feature (multiplexed stations, acyclic broadcast). The manager goes on without that feature:
/// no station is multiplexed, or parameters go to each drive on its own channel. It is no error,
/// so the three lines are warnings; `feature` is the logger's text for what the stack lacks.
inline void log_stack_lacks(std::string_view feature, std::string_view where,
                            std::uint32_t number) {
  for (const std::string_view line :
       {std::string_view{"Upgrade library if required"}, feature, where}) {
    log_warning(line, number);
  }
}

}  // namespace kvx10::nc
