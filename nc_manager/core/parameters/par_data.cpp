/*
 * Finds the type and length behind a ParID and uses them to convert values between little-endian
 * bytes and text. The public lookups and both conversions start from ptr_par_desc(), so a ParID
 * without a description is handled in one place. Parsing and printing share one loop over the
 * numbers of a value, which keeps the component order of structures the same in both directions. A
 * value too long for a ParValue is not converted here: for a byte string only the length is
 * returned, and other types are refused.
 */
#include "core/parameters/par_data.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include <kvx10/arithmetic.hpp>
#include <kvx10/date_time.hpp>
#include <kvx10/dfb_catalogue.hpp>
#include <kvx10/par_catalogue.hpp>

#include "core/platform/log.hpp"
#include "core/text/text.hpp"

namespace kvx10::nc {
namespace {

/// The value of a data block's ParID is its length.
constexpr bool reads_as_number(ParType type) {
  return is_number(type) || is_one_of(type, ParType::DataBlock, ParType::OtherDataBlock);
}

constexpr bool is_byte_string(ParType type) {
  return is_one_of(type, ParType::Bytes, ParType::Segment);
}

/// Calls `convert` with the type of each number in the value, for as long as it succeeds.
template <class Convert>
bool for_each_number(const ParDataDescription& description, Convert convert) {
  // A component that is neither a number nor a data block, such as a byte string or a nested
  // structure, ends the loop with a failure. A structure with no components succeeds without
  // calling `convert`.
  const auto step = [&](ParType type) { return reads_as_number(type) && convert(type); };
  if (description.type != ParType::Structure) return step(description.type);
  return std::ranges::all_of(description.components, step, par_type);
}

bool take_number(ParType type, std::string_view& text, std::uint32_t& bits) {
  if (type != ParType::R4) return take_integer(text, bits);
  float real = 0;
  if (!take_real(text, real)) return false;
  // The bit pattern of the real goes into the same 32-bit word as an integer, so the caller stores
  // both kinds alike.
  bits = std::bit_cast<std::uint32_t>(real);
  return true;
}

bool parse_numbers(const ParDataDescription& description, std::string_view text, ParValue& value) {
  ByteWriter writer{value};
  return for_each_number(description, [&](ParType type) {
    std::uint32_t bits = 0;
    if (!take_number(type, text, bits)) return false;
    // Each number takes just the bytes of its type, so components are packed without padding: an
    // I2 followed by an I4 fills bytes 0 to 1 and 2 to 5.
    store_le(writer.take(size_of(type)), 0, bits);
    // Skips one separator, whatever character it is. If the text runs out early, the next number
    // fails to parse; text after the last number is ignored.
    if (!text.empty()) text.remove_prefix(1);
    return true;
  });
}

/// Builds a text that stays terminated; what does not fit is cut.
class TextWriter {
 public:
  explicit TextWriter(std::span<char> field) : rest_{field} {}

  void append(std::string_view text) {
    set_text(rest_, text);
    // Stops one short of the end, so the next append overwrites the terminator and there is still
    // room for a new one. In a field of 64, a text of 70 characters moves on by 63 and leaves one.
    // The field must not be empty, or size() - 1 would wrap round.
    rest_ = rest_.subspan(std::min(text.size(), rest_.size() - 1));
  }

 private:
  std::span<char> rest_;
};

/// As "%.8g", but with a point whatever locale the application has chosen.
FormattedText real_to_text(float value) {
  constexpr int digits = 8;
  FormattedText text;
  // General format drops trailing zeros, and eight digits hide the rounding of a float: 0.1f is
  // stored as 0.10000000149 and prints as 0.1.
  std::to_chars(text.characters.begin(), text.characters.end(), value, std::chars_format::general,
                digits);
  return text;
}

FormattedText date_to_text(Bytes data) {
  DateTimeT5 packed;
  copy_bytes(packed.bytes, data);
  const NcDateTime time = packed.unpack();
  return formatted("%u/%02u/%02u,%02u:%02u:%02u.%02u", time.year, time.month, time.day, time.hour,
                   time.minute, time.second, time.hundredths);
}

bool print_value(const ParDataDescription& description, Bytes data, TextWriter writer) {
  if (description.type == ParType::DateTime) {
    writer.append(date_to_text(data));
    return true;
  }
  if (is_byte_string(description.type)) {
    writer.append(text_of(slice(data, 0, description.length)));
    return true;
  }
  ByteReader reader{data};
  std::string_view separator;
  return for_each_number(description, [&](ParType type) {
    // The first exchange yields the empty start value and later ones a blank, so the numbers 1, 2
    // and 3 become "1 2 3" with no blank in front.
    writer.append(std::exchange(separator, " "));
    writer.append(number_to_text(type, reader.take(size_of(type))));
    return true;
  });
}

}  // namespace

std::optional<ParDataDescription> ptr_par_desc(ParId par_id) {
  if (const auto address = decode_dfb_par_id(par_id)) {
    const DfbParInfo* row = find_dfb_parameter(address->par);
    // A row of type Unknown counts as no row at all, so callers have a single case to test.
    if (row == nullptr || row->type == ParType::Unknown) return std::nullopt;
    return ParDataDescription{.type = row->type, .length = size_of(row->type)};
  }
  const ParDescription* row = find_par(par_id);
  if (row == nullptr || row->type == ParType::Unknown) return std::nullopt;
  return ParDataDescription{row->type, row->length, row->components()};
}

std::size_t len_par_dat(ParId par_id) {
  const auto description = ptr_par_desc(par_id);
  return description ? description->length : max_direct_value_size;
}

ParInfo info_par_dat(ParId par_id) {
  const auto description = ptr_par_desc(par_id);
  if (!description) return {};
  return {to_underlying(description->type), static_cast<std::uint16_t>(description->length)};
}

std::size_t copy_service_par_dat(ParId par_id, const void* source, void* destination) {
  const std::size_t length = len_par_dat(par_id);
  // For a ParID without a description, `max_direct_value_size` bytes are copied, so both buffers
  // must reach that far. With length 0 or a long value neither pointer is touched; the caller
  // recognises a long value by the returned length.
  if (length != 0 && length <= max_direct_value_size) std::memcpy(destination, source, length);
  return length;
}

FormattedText number_to_text(ParType type, Bytes data) {
  switch (type) {
    // Signed types are loaded at their own width to keep the sign: the byte FF prints as -1 for an
    // I1. The default branch reads the remaining types as unsigned.
    case ParType::I1: return formatted("%ld", long{load_le<std::int8_t>(data)});
    case ParType::I2: return formatted("%ld", long{load_le<std::int16_t>(data)});
    case ParType::I4: return formatted("%ld", long{load_le<std::int32_t>(data)});
    case ParType::R4: return real_to_text(load_le<float>(data));
    default: {
      const unsigned long value = load_le<std::uint32_t>(slice(data, 0, size_of(type)));
      return formatted("%lu", value);
    }
  }
}

Result<ParData> convert_text_to_wr_dat(ParId par_id, std::string_view text) {
  const auto description = ptr_par_desc(par_id);
  if (!description) return error_of(ErrorCode::ServiceParIdInvalid, 0, par_id);

  ParData data{.length = description->length};
  // A parameter without a value accepts any text, even an empty one, and ignores it.
  if (description->type == ParType::None) return data;
  if (is_byte_string(description->type)) {
    if (!data.is_long()) copy_bytes(std::span{data.value}.first(data.length), bytes_of_text(text));
    return data;
  }
  // The length test must come first, because parsing writes into `data.value`, which has no room
  // for a longer value.
  if (!data.is_long() && parse_numbers(*description, text, data.value)) return data;
  return error_of(ErrorCode::TextNotConvertible, 0, par_id);
}

Result<ParText> convert_rd_dat_to_text(ParId par_id, Bytes data) {
  const auto description = ptr_par_desc(par_id);
  if (!description) return error_of(ErrorCode::ServiceParIdInvalid, 0, par_id);

  ParText text{.value_length = description->length};
  if (description->type == ParType::None) return text;
  // A long byte string succeeds with empty characters, and the caller fetches it in segments; a
  // long value of another type is an error. Only short values reach print_value().
  if (text.is_long() ? is_byte_string(description->type)
                     : print_value(*description, data, TextWriter{text.characters})) {
    return text;
  }
  return error_of(ErrorCode::DataNotConvertible, 0, par_id);
}

}  // namespace kvx10::nc
