/// Reads or writes one ParID through the service block of an axis structure.
#pragma once

#include <cstdint>

#include <kvx10/par_list.hpp>

#include "core/parameters/segmenter.hpp"
#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcMod;
struct NcObj;

/// The state of a channel's service command.
struct ServiceTransfer {
  BlockSegmenter segments;  ///< Of a value that is too long for one request.
  bool acyclic = false;     ///< The request in flight went over the acyclic channel.
};

/// One step of the command, raw or with text.
Progress cmd_service(NcObj& object);

}  // namespace kvx10::nc
