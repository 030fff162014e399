/// Small conversions between numbers and the texts of configuration modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvx10::nc {

[[nodiscard]] std::string nc_strupr(std::string_view text);

[[nodiscard]] constexpr bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/// Removes spaces, and only these, from both ends.
[[nodiscard]] std::string_view trim_spaces(std::string_view text);

/// Returns the text up to the next comma without the spaces around it, and leaves `list` behind
/// that comma, or empty when there is none.
std::string_view take_list_item(std::string_view& list);

/// Reads a number from the start of `text` and steps over it. Leading white space is skipped. An
/// integer may have a sign, is hexadecimal after "0x" or "0X", and wraps to 32 bits. False, with
/// nothing changed, when no number stands there.
bool take_integer(std::string_view& text, std::uint32_t& value, int base = 10);
bool take_real(std::string_view& text, float& value);

/// The number at the start of a text, or 0.
[[nodiscard]] std::uint32_t nc_text_to_ulong(std::string_view text, int base = 10);
[[nodiscard]] std::uint16_t nc_text_to_UINT(std::string_view text);
[[nodiscard]] float nc_text_to_REAL(std::string_view text);

/// 0x3140 becomes "3.14.0".
[[nodiscard]] std::string nc_version_to_string(std::uint16_t version);

/// Appends a printed text of any length. For slow paths only: it may allocate.
[[gnu::format(printf, 2, 3)]] void append_formatted(std::string& text, const char* format, ...);

}  // namespace kvx10::nc
