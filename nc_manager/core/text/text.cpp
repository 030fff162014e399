#include "core/text/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace kvx10::nc {
namespace {

constexpr char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

/// The value of a digit of any base; beyond every base for another character.
constexpr int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char letter = to_upper(c);
  return letter >= 'A' && letter <= 'F' ? letter - 'A' + 10 : std::numeric_limits<int>::max();
}

bool starts_with_digit(std::string_view text, int base) {
  return !text.empty() && digit_value(text.front()) < base;
}

/// Steps over white space and a sign; true for a minus.
bool take_sign(std::string_view& text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

}  // namespace

std::string nc_strupr(std::string_view text) {
  std::string upper{text};
  std::ranges::transform(upper, upper.begin(), to_upper);
  return upper;
}

std::string_view trim_spaces(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

std::string_view take_list_item(std::string_view& list) {
  const std::string_view item = list.substr(0, list.find(','));
  list.remove_prefix(std::min(item.size() + 1, list.size()));
  return trim_spaces(item);
}

bool take_integer(std::string_view& text, std::uint32_t& value, int base) {
  constexpr int hexadecimal = 16;
  std::string_view rest = text;
  const bool negative = take_sign(rest);
  if ((rest.starts_with("0x") || rest.starts_with("0X")) &&
      starts_with_digit(rest.substr(2), hexadecimal)) {
    rest.remove_prefix(2);
    base = hexadecimal;
  }
  if (!starts_with_digit(rest, base)) return false;

  std::uint32_t magnitude = 0;
  for (; starts_with_digit(rest, base); rest.remove_prefix(1)) {
    magnitude = magnitude * base + digit_value(rest.front());
  }
  value = negative ? 0 - magnitude : magnitude;
  text = rest;
  return true;
}

bool take_real(std::string_view& text, float& value) {
  std::string_view rest = text;
  const bool negative = take_sign(rest);
  if (!starts_with_digit(rest, 10) && !rest.starts_with('.')) return false;

  const char* const end = rest.data() + rest.size();
  float magnitude = 0;
  auto parsed = std::from_chars(rest.data(), end, magnitude);
  if (parsed.ec == std::errc::result_out_of_range) {
    double wide = 0;
    parsed = std::from_chars(rest.data(), end, wide);
    magnitude = wide < 1 ? static_cast<float>(wide) : std::numeric_limits<float>::infinity();
  }
  if (parsed.ec != std::errc{}) return false;
  value = negative ? -magnitude : magnitude;
  text = {parsed.ptr, end};
  return true;
}

std::uint32_t nc_text_to_ulong(std::string_view text, int base) {
  std::uint32_t value = 0;
  take_integer(text, value, base);
  return value;
}

std::uint16_t nc_text_to_UINT(std::string_view text) {
  return static_cast<std::uint16_t>(nc_text_to_ulong(text));
}

float nc_text_to_REAL(std::string_view text) {
  float value = 0;
  take_real(text, value);
  return value;
}

std::string nc_version_to_string(std::uint16_t version) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", version);
  char text[7];
  std::snprintf(text, sizeof text, "%c.%c%c.%c", digits[0], digits[1], digits[2], digits[3]);
  return text;
}

void append_formatted(std::string& text, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    const std::size_t start = text.size();
    text.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format, again);
    text.resize(start + static_cast<std::size_t>(length));
  }
  va_end(again);
}

}  // namespace kvx10::nc
