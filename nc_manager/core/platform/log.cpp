#include "core/platform/log.hpp"

#include <cstdarg>
#include <cstdio>

#include <kvx10/arithmetic.hpp>
#include <kvx10/bytes.hpp>

namespace kvx10::nc {

FormattedText formatted(const char* format, ...) {
  FormattedText text;
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.characters.data(), text.characters.size(), format, arguments);
  va_end(arguments);
  return text;
}

void log_entry(LogNumber number, std::uint32_t info, Severity severity, std::string_view text) {
  FormattedText terminated;
  set_text(terminated.characters, text);
  platform::ER_write_string(to_underlying(number), info, severity, 0, terminated.c_str());
}

}  // namespace kvx10::nc
