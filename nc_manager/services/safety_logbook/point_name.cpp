/*
 * Parses a safety point's name from left to right, each step cutting what it recognised off the
 * front of a view, so the steps must run in the order of the name's parts.
 */
#include "services/safety_logbook/point_name.hpp"

namespace kvx10::nc {
namespace {

// Keeps a number within 999; a fourth digit stays in the text and fails the next match, as
// "1234.SS1:" gives 123 and leaves "4.SS1:".
constexpr std::size_t max_digits = 3;

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

/// One to three decimal digits.
std::optional<unsigned> consume_number(std::string_view& text) {
  unsigned number = 0;
  std::size_t digits = 0;
  for (; digits < max_digits && digits < text.size(); ++digits) {
    const char digit = text[digits];
    if (digit < '0' || digit > '9') break;
    number = 10 * number + static_cast<unsigned>(digit - '0');
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return number;
}

/// What follows the interface's name.
std::optional<SafetyPointName> parse_station(std::string_view text,
                                             const InterfaceConfig& interface) {
  SafetyPointName point{.interface = &interface};
  const auto node = consume_number(text);
  if (!node) return std::nullopt;
  point.node = *node;
  if (consume(text, ".SS")) {
    point.axis = consume_number(text);
    // An empty axis would pass for the module that serves all channels, so ".SS" without a digit
    // is refused.
    if (!point.axis) return std::nullopt;
  } else if (!consume(text, ".TutaMOTION1")) {
    return std::nullopt;
  }
  return text.starts_with(':') ? std::optional{point} : std::nullopt;
}

}  // namespace

std::optional<SafetyPointName> parse_safety_point(std::string_view text,
                                                  std::span<const InterfaceConfig> interfaces) {
  // One interface's name may begin another's, as "If1" begins "If10".
  for (const InterfaceConfig& interface : interfaces) {
    // A fresh view for each interface, since a failed try may have cut it: "If1" leaves "0.ST5" of
    // "If10.ST5".
    std::string_view rest = text;
    if (consume(rest, interface.name) && consume(rest, ".ST"))
      return parse_station(rest, interface);
  }
  return std::nullopt;
}

}  // namespace kvx10::nc
