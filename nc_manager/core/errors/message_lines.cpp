#include "core/errors/message_lines.hpp"

#include <algorithm>

#include <kvx10/bytes.hpp>
#include <kvx10/error_record.hpp>

namespace kvx10::nc {

MessageLines::MessageLines(std::span<char> buffer, std::size_t columns, std::uint16_t format)
    : rest_{buffer},
      columns_{columns},
      terminate_{(format & text_format::terminate_lines) != 0},
      break_at_blanks_{(format & text_format::break_at_blanks) != 0} {}

void MessageLines::copy_msg_text(std::string_view text) {
  while (!overflowed_ && text.size() > room()) {
    const std::size_t blank =
        break_at_blanks_ ? text.substr(0, line_.size()).rfind(' ') : std::string_view::npos;
    const bool at_blank = blank != std::string_view::npos;
    const std::size_t length = at_blank ? blank : room();
    put(text.substr(0, length));
    text.remove_prefix(at_blank ? length + 1 : length);
    if (text.empty()) return;
    next_msg_line();
  }
  if (!overflowed_) put(text);
}

void MessageLines::next_msg_line() {
  std::ranges::fill(slice(line_, terminate_ ? 1 : 0), ' ');
  overflowed_ = overflowed_ || rest_.empty();
  line_ = slice(rest_, 0, columns_);
  rest_ = slice(rest_, columns_);
  ++count_;
}

std::size_t MessageLines::room() const {
  return terminate_ && !line_.empty() ? line_.size() - 1 : line_.size();
}

// The zero behind the text is its terminator, until the next text takes its place.
void MessageLines::put(std::string_view text) {
  std::ranges::copy(text, line_.begin());
  line_ = line_.subspan(text.size());
}

}  // namespace kvx10::nc
