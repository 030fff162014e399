// Keeps the retained records of endless positions: their two copies, and their cyclic update.
#pragma once

#include <cstdint>

#include <kvx10/crc32.hpp>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

[[nodiscard]] constexpr std::uint32_t CalculateChecksum(Bytes data) { return crc32(data); }

[[nodiscard]] bool has_good_copy(const EndlessPosRecord& record);

// The functions below need an attached record.

/// Makes both copies of the axis's record equal to a good one, A before B, and sets
/// `endless_valid` to whether there was one.
bool validate_endless_position(McObj& axis);
bool ValidateChecksumEndlessPosExtEnc(ExternalEncoder& encoder);

/// After a change of copy A: gives it its checksum, then copies it to B, and sets
/// `endless_valid`.
void commit_endless_position(McObj& axis);
void CalculateChecksumEndlessPosExtEnc(ExternalEncoder& encoder);

/// Enters the actual position into the axis's record, if it has a valid one.
void update_endless_position(McObj& axis);

/// Enters the positions read cyclically into the records of the channel's external encoders.
void update_external_encoders(McAxisData& channel);

}  // namespace kvx10::mc
