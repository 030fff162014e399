/// The parts of the test link that its poll, its execution and its switch share.
#pragma once

#include <kvx10/axis.hpp>

#include "core/records/records.hpp"

namespace kvx10::nc {

/// The command area of the structure that the object uses now; null for an object without one.
NcLinkArea* link_area(NcObj& object);

/// Until the manager runs, commands are carried out in the link task, and only some of them.
enum class LinkPhase : std::uint8_t { Starting, Running };

/// Carries out the command and the action request of an axis or a virtual axis.
void run_axis_link(NcObj& object, LinkPhase phase);

/// Sends the action request of a module part or of the parameter trace.
void run_object_request(NcObj& object, NcLinkArea& area);

/// Copies what the drive and the manager have shown in the test copy into the application's
/// structure, before the object gives it back.
void copy_status_back(const KVX10AXIS_typ& test_copy, KVX10AXIS_typ& application);

}  // namespace kvx10::nc
