// Reads the value of a master ParID on the master's drive once, as a coupling's start value: first
// its data type, then the value itself. A block calls it from one state, with the same request,
// until there is no obstacle.
#pragma once

#include <cstdint>

#include "frame/block/step.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

struct MasterValueRequest {
  McObj& master;
  std::uint8_t& list_key;  ///< Of the master's parameter list, which guards its service block.
  ParId par_id;
  FbId fb;  ///< For the read; the look-up of the data type is not traced.
};

/// What the read keeps between calls, in the block's instance. Zero when the read begins.
struct MasterValueRead {
  ParType type{};
  std::int32_t value = 0;  ///< The result: an integer as it is, a REAL cut towards zero.
};

/// Fails with `ErrorCode::InvalidInput` for a ParID whose value is no number (a structure, a text,
/// a data block, or none at all) and for an answer that is not the ParID's.
[[nodiscard]] Obstacle read_master_value(const MasterValueRequest& request, MasterValueRead& read);

/// The same read, kept in two members of the block's instance: the data type and the value.
[[nodiscard]] inline Obstacle read_master_value(const MasterValueRequest& request, ParType& type,
                                                std::int32_t& value) {
  MasterValueRead read{.type = type, .value = value};
  const Obstacle obstacle = read_master_value(request, read);
  type = read.type;
  value = read.value;
  return obstacle;
}

}  // namespace kvx10::mc
