/// What a ParID's data type means for its value: how long it is, and how it reads as text.
/// These functions are pure and allocate nothing, so any task may call them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/par_list.hpp>
#include <kvx10/par_type.hpp>

#include "core/errors/result.hpp"
#include "core/platform/log.hpp"

namespace kvx10::nc {

/// The most that one request or answer of the cyclic channel carries.
inline constexpr std::size_t max_direct_value_size = sizeof(ParValue);

struct ParDataDescription {
  ParType type = ParType::None;
  std::size_t length = 0;             ///< Of the value [bytes].
  std::span<const ParId> components;  ///< Of a structure.
};

/// An instance of a drive function block has the description of its class.
[[nodiscard]] std::optional<ParDataDescription> ptr_par_desc(ParId par_id);

/// Instances 8 to 15 of the drive function blocks belong to the motion library.
[[nodiscard]] constexpr bool is_reserved_for_library(ParId par_id) {
  return par_id >= ParId{0x8000} && par_id <= ParId{0xF7FF};
}

/// Where a reserved ParID was met: the information of `ErrorCode::ParIdReserved`.
enum class ParIdUser : std::uint8_t { Service, List, Sequence, Table };

/// Refuses a reserved ParID unless those are `allowed`.
constexpr Result<> check_not_reserved(ParId par_id, ParIdUser user, bool allowed = false) {
  if (allowed || !is_reserved_for_library(par_id)) return {};
  return error_of(ErrorCode::ParIdReserved, static_cast<std::uint32_t>(user), par_id);
}

/// The length of a value; `max_direct_value_size` for a ParID without a description.
[[nodiscard]] std::size_t len_par_dat(ParId par_id);

struct ParInfo {
  static constexpr std::uint16_t unknown = 0xFFFF;

  std::uint16_t type = unknown;  ///< A `ParType`.
  std::uint16_t length = unknown;
};
[[nodiscard]] ParInfo info_par_dat(ParId par_id);

/// Copies a value with the length of its type and returns that length. A value that is longer than
/// `max_direct_value_size` travels in segments, and nothing of it is copied.
std::size_t copy_service_par_dat(ParId par_id, const void* source, void* destination);

/// A value ready to be written.
struct ParData {
  ParValue value{};  ///< Zeros behind `length`; all zeros when the value `is_long`.
  std::size_t length = 0;

  /// A byte string that travels in segments, which are taken from its text.
  [[nodiscard]] constexpr bool is_long() const { return length > max_direct_value_size; }
  [[nodiscard]] Bytes bytes() const { return slice(Bytes{value}, 0, length); }
};

/// A value as text.
struct ParText {
  std::array<char, 64> characters{};  ///< Empty when the value `is_long`.
  std::size_t value_length = 0;

  [[nodiscard]] constexpr bool is_long() const { return value_length > max_direct_value_size; }
  [[nodiscard]] constexpr std::string_view text() const { return text_of(characters); }
};

/// A value of a type that holds one number.
[[nodiscard]] FormattedText number_to_text(ParType type, Bytes data);

/// The errors of both conversions carry the ParID.
Result<ParData> convert_text_to_wr_dat(ParId par_id, std::string_view text);
Result<ParText> convert_rd_dat_to_text(ParId par_id, Bytes data);

}  // namespace kvx10::nc
