/// The error numbers of the drives, the function blocks and the NC manager.
#pragma once

#include <cstdint>

namespace kvx10 {

/// A real drive also reports numbers that have no enumerator here.
enum class ErrorCode : std::uint16_t {
  None = 0,
#define KVX10_ERROR(name, number, text, label, type) name = number,
#define KVX10_FOREIGN_ERRORS(first, last)
#include <kvx10/catalogue/errors.def>
#undef KVX10_ERROR
#undef KVX10_FOREIGN_ERRORS
};

/// Whether a transfer or a parameter list may go on after this answer.
[[nodiscard]] constexpr bool is_warning(ErrorCode code) { return code >= ErrorCode{0x8000}; }

/// An error proper: neither `None` nor a warning.
[[nodiscard]] constexpr bool is_failure(ErrorCode code) {
  return code != ErrorCode::None && !is_warning(code);
}

/// A message of the motion library; its information is the FB id.
[[nodiscard]] constexpr bool is_function_block_message(ErrorCode code) {
  return code >= ErrorCode{29200} && code <= ErrorCode{29699};
}

/// An error or a start-up warning that the NC manager raises itself.
[[nodiscard]] constexpr bool is_manager_error(ErrorCode code) {
  return (code >= ErrorCode{32000} && code <= ErrorCode{32767}) ||
         (code >= ErrorCode{64000} && code <= ErrorCode{64499});
}

}  // namespace kvx10
