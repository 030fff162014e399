/// Turns an application's parameter sequence into the records that a drive stores.
#pragma once

#include <cstdint>
#include <vector>

#include <kvx10/par_list.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct NcObj;

/// A record is a ParID and four bytes; a fifth and a sixth follow in a record with ParID 0.
/// An error carries the entry's ParID and index.
Result<std::vector<std::uint8_t>> encode_par_sequence(NcObj& axis, const DatBlockUser& request,
                                                      bool allow_reserved);

}  // namespace kvx10::nc
