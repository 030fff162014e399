/// Fills a buffer with text in lines of a fixed length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kvx10::nc {

class MessageLines {
 public:
  /// `buffer` holds zeros, and `format` has the bits of `text_format`.
  MessageLines(std::span<char> buffer, std::size_t columns, std::uint16_t format);

  /// Goes on in the current line, and in further ones when the text is longer.
  void copy_msg_text(std::string_view text);

  /// Fills the rest of the current line, if there is one, with blanks and begins the next.
  void next_msg_line();

  [[nodiscard]] std::uint16_t count() const { return count_; }
  [[nodiscard]] bool overflowed() const { return overflowed_; }

 private:
  /// The characters that still fit into the line.
  [[nodiscard]] std::size_t room() const;
  void put(std::string_view text);

  std::span<char> line_;  ///< What is left of the current line.
  std::span<char> rest_;  ///< The lines behind it.
  std::size_t columns_;
  bool terminate_;
  bool break_at_blanks_;
  std::uint16_t count_ = 0;
  bool overflowed_ = false;
};

}  // namespace kvx10::nc
