#include "core/text/xml_reader.hpp"

#include <kvx10/arithmetic.hpp>

#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool at_end(const XmlReader& xml) { return xml.position >= xml.text.size(); }

/// The character at a distance from the position; NUL outside the text.
char peek(const XmlReader& xml, std::ptrdiff_t distance = 0) {
  const std::size_t index = xml.position + distance;
  return index < xml.text.size() ? xml.text[index] : '\0';
}

bool nc_xmlEleBegin(const XmlReader& xml) {
  return peek(xml) == '<' && (is_letter(peek(xml, 1)) || is_one_of(peek(xml, 1), ':', '_', '`'));
}

bool at_empty_element_end(const XmlReader& xml) { return peek(xml) == '/' && peek(xml, 1) == '>'; }

/// On the "/" of "</" or "/>".
bool at_element_end(const XmlReader& xml) {
  return at_empty_element_end(xml) || (peek(xml) == '/' && peek(xml, -1) == '<');
}

void skip_white_space(XmlReader& xml) {
  while (is_white_space(peek(xml))) ++xml.position;
}

/// Steps up to the first character at which `ends` holds; nothing when the text ends first.
template <class Predicate>
std::optional<std::string_view> take_until(XmlReader& xml, Predicate ends) {
  const std::size_t start = xml.position;
  while (!at_end(xml) && !ends(peek(xml))) ++xml.position;
  if (at_end(xml)) return std::nullopt;
  return xml.text.substr(start, xml.position - start);
}

std::optional<std::string_view> nc_xmlAttrNext(XmlReader& xml) {
  skip_white_space(xml);
  if (is_one_of(peek(xml), '>', '=') || at_empty_element_end(xml)) return std::nullopt;
  return take_until(xml, [](char c) { return is_white_space(c) || c == '='; });
}

std::optional<std::string_view> nc_xmlAttrText(XmlReader& xml) {
  skip_white_space(xml);
  if (peek(xml) != '=') return std::nullopt;
  ++xml.position;
  skip_white_space(xml);
  const char quote = peek(xml);
  if (!is_one_of(quote, '"', '\'')) return std::nullopt;
  ++xml.position;
  const auto value = take_until(xml, [quote](char c) { return c == quote; });
  if (value) ++xml.position;
  return value;
}

}  // namespace

XmlReader nc_xmlMemOpen(std::string_view text) { return {.text = text}; }

XmlReader nc_xmlMemOpen(Bytes bytes) { return nc_xmlMemOpen(text_of(bytes)); }

std::optional<std::string_view> nc_xmlElOpenNext(XmlReader& xml) {
  for (; !nc_xmlEleBegin(xml); ++xml.position) {
    if (at_end(xml) || at_element_end(xml)) return std::nullopt;
  }
  ++xml.position;
  const auto name = take_until(
      xml, [&xml](char c) { return is_white_space(c) || c == '>' || at_empty_element_end(xml); });
  if (name) ++xml.depth;
  return name;
}

bool nc_xmlElClose(XmlReader& xml) {
  if (xml.depth == 0) return false;
  for (unsigned nested = 0; !at_end(xml); ++xml.position) {
    if (nc_xmlEleBegin(xml)) {
      ++nested;
    } else if (at_element_end(xml) && nested-- == 0) {
      ++xml.position;
      --xml.depth;
      return true;
    }
  }
  return false;
}

std::optional<XmlAttribute> nc_xmlAttrNext_GetData(XmlReader& xml) {
  const auto name = nc_xmlAttrNext(xml);
  if (!name) return std::nullopt;
  const auto value = nc_xmlAttrText(xml);
  return XmlAttribute{*name, value.value_or(xml.text.substr(xml.position, 0))};
}

std::optional<std::size_t> nc_xmlElAct_PtrAfterLineEnd(XmlReader& xml) {
  for (; peek(xml, -1) != '>'; ++xml.position) {
    if (at_end(xml)) return std::nullopt;
  }
  return xml.position;
}

}  // namespace kvx10::nc
