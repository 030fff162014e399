/// Decides whether NetCyc runs, and for each POWERLINK interface in which task.
#pragma once

#include <cstdint>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct PlkIfRecord;

/// Phase 1. False, after a log entry, when it is wanted and cannot work.
[[nodiscard]] bool configure_net_cyc(NcList& list);

/// Chooses the task for an interface whose cycle is known. Cycles that do not fit are no error:
/// the interface then goes without NetCyc.
Result<> nc_net_if_init_nc_net_cyc(NcList& list, PlkIfRecord& interface);

/// Installs the tasks chosen. A failure becomes the init error of the drives that they would serve.
void install_net_cyc_tasks(NcList& list);

/// For a drive whose cyclic time-out is known, and which gets a frame every `frame_us`.
void set_net_cyc_timing(NcMod& mod, std::uint32_t frame_us);

}  // namespace kvx10::nc
