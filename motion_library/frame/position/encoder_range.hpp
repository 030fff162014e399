// Counts how often an encoder has passed the end of its range, and finds that count again after a
// restart. The axis must not have moved by half a range or more while the controller was off.
//
// All of this works on copy A of the attached record; the caller commits it.
#pragma once

#include <cstdint>

#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// The encoder's own position in drive units, with its count direction.
[[nodiscard]] std::int64_t CalculateAbsoluteEncoderPositionLL(const EncoderData& encoder);
/// The same modulo 2^32.
[[nodiscard]] std::int32_t CalculateAbsoluteEncoderPosition(const EncoderData& encoder);

/// The encoder's position within the part of its range that is used, without its count direction.
[[nodiscard]] std::int32_t RecoverMTPhase(const EndlessAxis& endless);

// In every cycle: when the record's position has left the range, step the record by one range.

/// An axis without a period.
void HandleEncoderOverflow(McObj& axis);
/// An axis with a period.
void ModuloMT(McObj& axis);
void HandleEncoderOverflowExtEncoder(ExternalEncoder& encoder);

// After a restart, with a fresh position data block: step the record if the encoder has passed the
// end of its range meanwhile. Repeating a call changes nothing.

/// An axis without a period; the record's offset is then the one to home with.
void CorrectRefOffset(McObj& axis);
/// An axis with a period.
void CorrectMTDiff(McObj& axis);
void CorrectRefOffsetExtEnc(ExternalEncoder& encoder);

/// The offset to home with for an axis without a period whose range is large. Its record holds the
/// encoder's revolutions at the last homing and is not changed.
[[nodiscard]] std::int32_t GetRefOffsetGTDINT(const McObj& axis);

}  // namespace kvx10::mc
