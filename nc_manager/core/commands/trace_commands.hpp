/// The NC task's share of the multi-axis parameter trace: it carries the trigger from drive to
/// drive, hands the trace objects' commands to the idle task and collects their end.
#pragma once

namespace kvx10::nc {

struct NcList;

void mutrc_command_execute(NcList& list);

}  // namespace kvx10::nc
