/// Texts that the services write into XML attribute values.
#pragma once

#include <string>
#include <string_view>

namespace kvx10::nc {

/// Appends `text` as an attribute value may hold it: `"` as "&quot;", `<` as "&lt;" and an `&`
/// that begins no entity that XML predefines, nor a character reference, as "&amp;". An entity
/// stays as it is, as the manager's XML reader decodes none: a name read as "A&amp;B" is written
/// back unchanged.
void append_escaped(std::string& out, std::string_view text);

[[nodiscard]] inline std::string escaped(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

}  // namespace kvx10::nc
