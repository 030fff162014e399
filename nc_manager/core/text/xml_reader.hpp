/// A forward-only reader for XML in memory. It hands out slices of the text and never allocates.
/// Entities, comments, text content and namespaces are not interpreted, so an element inside a
/// comment is read like any other.
///
///     XmlReader xml = nc_xmlMemOpen(text);
///     while (const auto name = nc_xmlElOpenNext(xml)) {
///       while (const auto attribute = nc_xmlAttrNext_GetData(xml)) use(*name, *attribute);
///       nc_xmlElClose(xml);
///     }
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <kvx10/bytes.hpp>

namespace kvx10::nc {

struct XmlReader {
  std::string_view text;
  std::size_t position = 0;
  unsigned depth = 0;  ///< The number of open elements.
};

struct XmlAttribute {
  std::string_view name;
  std::string_view value;  ///< Always a slice of the reader's text, also when it is empty.
};

[[nodiscard]] XmlReader nc_xmlMemOpen(std::string_view text);

/// The text ends with the bytes, or at a NUL before that.
[[nodiscard]] XmlReader nc_xmlMemOpen(Bytes bytes);

/// Opens the next element of the current level and returns its name; nothing when the level ends.
std::optional<std::string_view> nc_xmlElOpenNext(XmlReader& xml);

/// Skips the rest of the open element. False when none is open or the text ends first.
bool nc_xmlElClose(XmlReader& xml);

/// The next attribute of the element just opened. One with a malformed value has an empty value.
std::optional<XmlAttribute> nc_xmlAttrNext_GetData(XmlReader& xml);

/// Moves behind the ">" of the current tag and returns that position; nothing when the text ends.
std::optional<std::size_t> nc_xmlElAct_PtrAfterLineEnd(XmlReader& xml);

}  // namespace kvx10::nc
