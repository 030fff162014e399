#include "services/xml_text.hpp"

#include <string_view>

namespace kvx10::nc {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
/// The entities that every XML reader knows without a declaration.
constexpr std::string_view predefined_entities[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};

/// Whether `rest`, which follows an `&`, is a character or entity reference up to its ";".
bool begins_entity(std::string_view rest) {
  std::size_t length = 0;
  if (rest.starts_with("#x")) {
    for (length = 2; length < rest.size() && is_hex_digit(rest[length]);) ++length;
    return length > 2 && length < rest.size() && rest[length] == ';';
  }
  if (rest.starts_with('#')) {
    for (length = 1; length < rest.size() && is_digit(rest[length]);) ++length;
    return length > 1 && length < rest.size() && rest[length] == ';';
  }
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
