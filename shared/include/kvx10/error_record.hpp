// How errors reach an application: the record, and the block of an NC object that shows it.
#pragma once

#include <cstdint>

#include <kvx10/layout.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

enum class ParId : std::uint16_t;
enum class ErrorCode : std::uint16_t;

/// One error, warning or function-block message. A record with error number 0 is empty.
struct ErrorRecord {
  ParId par_id{};  ///< The parameter concerned, or 0.
  ErrorCode number{};
  std::uint32_t info = 0;  ///< Its meaning and type depend on the error number.

  [[nodiscard]] constexpr bool empty() const { return number == ErrorCode{}; }
  friend constexpr bool operator==(const ErrorRecord&, const ErrorRecord&) = default;
};
KVX10_ASSERT_SIZE(ErrorRecord, 8);

/// A record as it waits in an NC object, with the time at which it was entered.
struct ErrorFifoEntry {
  ErrorRecord record;
  std::uint32_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};
KVX10_ASSERT_SIZE(ErrorFifoEntry, 16);

enum class TextStatus : std::uint16_t {
  Done = 0,
  NoBuffer = 1,
  BufferTooShort = 2,  ///< Shorter than 40 bytes.
  Failed = 3,          ///< The buffer says what went wrong in place of the text.
};

/// The name under which the NC manager links its built-in English texts, the set to name for them
/// where a block asks for an error-text module.
inline constexpr char builtin_text_set[] = "$$DgxEtxEn";

/// Bits of `TextRequest::format`.
namespace text_format {
inline constexpr std::uint16_t terminate_lines = 1;
inline constexpr std::uint16_t break_at_blanks = 2;
}  // namespace text_format

/// Asks for the text of an error record. It is pending while `lines` and `status` are both 0.
struct TextRequest {
  std::uint16_t lines;  ///< Result: the number of lines written.
  TextStatus status;    ///< Result.
  std::uint16_t format;
  std::uint16_t columns;
  char text_set[12];            ///< An error-text module; empty for the built-in English set.
  std::uint16_t buffer_length;  ///< [bytes]
  std::uint16_t reserved;
  Ptr32<char> buffer;
  Ptr32<const ErrorRecord> record;  ///< Null for the message block's current record.
};

/// The unacknowledged records of an NC object: how many there are, and the oldest.
struct MessageBlock {
  std::uint8_t error_count;
  std::uint8_t warning_count;
  std::uint8_t fb_message_count;
  std::uint8_t reserved;
  ErrorRecord current;
  TextRequest text;

  [[nodiscard]] constexpr std::uint16_t count() const {
    return static_cast<std::uint16_t>(error_count + warning_count + fb_message_count);
  }
};
KVX10_ASSERT_SIZE(MessageBlock, 44);

}  // namespace kvx10
