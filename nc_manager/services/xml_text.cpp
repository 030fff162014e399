#include "services/xml_text.hpp"

#include <cstdint>
#include <string_view>

namespace kvx10::nc {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
/// The entities that every XML reader knows without a declaration.
constexpr std::string_view predefined_entities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};

/// Whether `code` names a character that an XML document may hold.
constexpr bool is_xml_character(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

/// Whether `rest`, which follows "&#", is a character reference up to its ";". A reference to a
/// code that no document may hold, "&#0;" for one, would make the whole answer unreadable.
bool begins_character_reference(std::string_view rest) {
  const bool hexadecimal = rest.starts_with('x');
  const std::uint32_t base = hexadecimal ? 16 : 10;
  std::uint32_t code = 0;
  std::size_t length = hexadecimal ? 1 : 0;
  const std::size_t first_digit = length;
  for (;
       length < rest.size() && (hexadecimal ? is_hex_digit(rest[length]) : is_digit(rest[length]));
       ++length) {
    const char c = rest[length];
    const std::uint32_t digit = is_digit(c) ? static_cast<std::uint32_t>(c - '0')
                                            : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
    code = code > 0x10FFFF ? code : code * base + digit;
  }
  return length > first_digit && length < rest.size() && rest[length] == ';' &&
         is_xml_character(code);
}

/// Whether `rest`, which follows an `&`, is a character or entity reference up to its ";".
bool begins_entity(std::string_view rest) {
  if (rest.starts_with('#')) return begins_character_reference(rest.substr(1));
  for (const std::string_view entity : predefined_entities) {
    if (rest.starts_with(entity)) return true;
  }
  return false;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '&': out += begins_entity(text.substr(i + 1)) ? "&" : "&amp;"; break;
      default: out += text[i];
    }
  }
}

}  // namespace kvx10::nc
