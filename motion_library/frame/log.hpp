// The frame's entries in the controller's logger. Blocks never write any.
#pragma once

#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/platform/logger.hpp>

namespace kvx10::mc {

inline void log_problem(const char* text, std::uint32_t info = 0) {
  platform::ERRxwarning(to_underlying(ErrorCode::LibraryLogEntry), info, text);
}

/// Goes under the number that the NC manager uses for its own notes.
inline void log_note(const char* text) {
  constexpr std::uint16_t information = 10561;
  platform::ERRxwarning(information, 0, text);
}

}  // namespace kvx10::mc
