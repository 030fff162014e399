/// All that the core knows of the diagnostic services: the web diagnostics, the test link of a
/// commissioning tool, the multi-axis parameter trace and the import of the safety logbook.
#pragma once

#include <kvx10/nc_status.hpp>

namespace kvx10::nc {

struct NcList;
struct NcMod;
struct NcObj;

// Web diagnostics

/// The end of phase 0. Also links the English error texts.
void DgxMotionInit(NcList& list);

/// Answers `ncalloc_requests::diagnostics`.
[[nodiscard]] NcStatus find_diagnostics_entry(NcList& list, void*& entry);

/// Exit: deletes the service's task and calls the exit function of its host.
void shut_down_services(NcList& list);

// Test link

/// Phase 1, or the idle task when a tool asks. The outcome is `NcPublicStatus::link_status`.
void nclink_init(NcList& list);

[[nodiscard]] bool has_nc_link(const NcList& list);

/// Link task, once there is a link: looks for a tool's command.
void nclink_cmd_tst(NcList& list);

/// Idle task: carries that command out.
void nclink_cmd_exe(NcList& list);

/// NC task, while `NcMod::link_switches` counts any: swaps the structures of objects under test.
void NcLink_switch(NcMod& mod);

// Parameter trace

/// Idle task: carries out the command of a parameter-trace object, and leaves an error in its
/// `TraceRun`.
void rzt_mutrc_command_execute(NcObj& trace_object);

// Safety logbook

/// Idle task: enters the errors that `NcList::safety_logbook` has not seen yet into their axes.
void read_safety_logger(NcList& list);

}  // namespace kvx10::nc
