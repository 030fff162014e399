/// Watches the logbook of the safety controller, whose new entries the idle task then imports.
#pragma once

namespace kvx10::nc {

struct NcList;

/// Phase 1: switches the import on, from the logbook's present end. Logs why it could not.
void open_safety_logbook(NcList& list);

/// NC task, while the import is on.
void poll_safety_logbook(NcList& list);

}  // namespace kvx10::nc
