/// The configuration of a multi-axis trace as MTC data: an XML document in a data module of NC
/// module type 32 or in a ".mtc" file, which names NC objects by name. For the idle task.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/traces.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcList;
struct ParTraceRecord;

/// `ParIDTraceTrigger_EventValue_for_ConditionText`: one word, or a window and "ncENTRY" joined
/// by "+", with any spaces around them.
[[nodiscard]] std::optional<TraceEvent> ParIDTraceTrigger_EventValue_for_ConditionText(
    std::string_view text);
/// The other way; nothing for a code that is no event.
[[nodiscard]] std::optional<std::string_view> condition_of_event(TraceEvent event);

/// `write_mutrc_cfg_to_mtc`: the document, with an empty `FileDescription` for a data module.
Result<std::string> write_mutrc_cfg_to_mtc(NcList& list, const ParTraceConfiguration& config,
                                           bool with_file_description);

/// Reads a document into a configuration that starts empty.
Result<ParTraceConfiguration> read_mtc(NcList& list, Bytes document);

/// Checks that a document is MTC data, and returns where the line of its first element ends.
Result<std::size_t> end_of_first_line(Bytes document);

/// Command 611: saves the record's configuration into the target of its status area.
void rzt_cmd_mutrc_mtc_save(NcList& list, ParTraceRecord& record);

/// Command 610: replaces the record's configuration, and leaves it as it was on any error.
void rzt_cmd_mutrc_mtc_load(NcList& list, ParTraceRecord& record);

}  // namespace kvx10::nc
