// What homing does with the endless-position record of an axis, which must have one attached.
#pragma once

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// Whether the record stands for an encoder. If not, it simply holds the axis's position.
[[nodiscard]] inline bool has_encoder(const McObj& axis) {
  return !axis.is_virtual() && !axis.is_simulated();
}

/// Works out the encoder's range in drive units from the position data block that has just been
/// read. False, with nothing changed, for an encoder whose range cannot be followed.
[[nodiscard]] bool derive_encoder_range(McObj& axis);

/// After a homing: makes the record say where the encoder's range lies now.
void rebuild_record(McObj& axis);

/// Makes the record hold the axis's present position.
void store_position(McObj& axis);

/// The offset with which absolute homing brings back the recorded position. The record is first
/// corrected for what the axis has moved while it was off.
[[nodiscard]] std::int32_t restore_offset(McObj& axis);

/// After that homing: ties the record to the position that has resulted.
void anchor_restored_record(McObj& axis);

}  // namespace kvx10::mc
