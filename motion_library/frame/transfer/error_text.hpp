// The text that the NC manager makes of an error record, for the blocks that show one.
#pragma once

#include <algorithm>
#include <cstddef>

#include <kvx10/error_record.hpp>

#include "frame/block/step.hpp"

namespace kvx10::mc {

/// Waits for the text that a `TextRequest` has asked for.
[[nodiscard]] constexpr Obstacle await_text(const TextRequest& request) {
  switch (request.status) {
    case TextStatus::NoBuffer: return fail(ErrorCode::DataAddressInvalid);
    case TextStatus::BufferTooShort: return fail(ErrorCode::DataLengthTooLow);
    case TextStatus::Failed: return fail(ErrorCode::ErrorTextFailed);
    default: return request.lines != 0 ? Obstacle{} : stay();
  }
}

inline void clear_text(Ptr32<char> buffer, std::size_t length) {
  if (char* text = buffer.get()) std::fill_n(text, length, '\0');
}

}  // namespace kvx10::mc
