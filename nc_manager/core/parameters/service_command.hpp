/// Reads or writes one ParID through the service block of an axis structure.
#pragma once

#include <cstdint>

#include <kvx10/par_list.hpp>

#include "core/parameters/segmenter.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

/// The state of a channel's service command.
struct ServiceTransfer {
  BlockSegmenter segments;  ///< Of a value that is too long for one request.
  bool acyclic = false;     ///< A request is in flight on the acyclic channel, and holds it.
};

/// One step of the command, raw or with text.
Progress cmd_service(NcObj& object);

/// The commands of the object's channel have been dropped: frees the acyclic channel if need be.
void abandon_service_request(NcObj& object);

}  // namespace kvx10::nc
