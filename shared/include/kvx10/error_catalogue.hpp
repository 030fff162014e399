/// The English text of every error number, and what its information word means.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <kvx10/error_code.hpp>

namespace kvx10 {

/// How the information word of an error record is to be read.
enum class InfoType : std::uint8_t {
  None = 0,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  UInt8 = 5,
  UInt16 = 6,
  UInt32 = 7,
  Real = 8,
  ParameterValue = 15,  ///< A value of the ParID that the record names.
  ParId = 16,
};

struct ErrorDescription {
  ErrorCode code = ErrorCode::None;
  InfoType info_type = InfoType::None;
  std::string_view text;   ///< Empty for a number that only foreign software raises.
  std::string_view label;  ///< Of the information; empty when there is none.
};

/// All rows in ascending order. Error-text modules have the same rows in the same order.
[[nodiscard]] std::span<const ErrorDescription> error_catalogue();

/// The row of an error number, or null.
[[nodiscard]] const ErrorDescription* find_error_description(ErrorCode code);

}  // namespace kvx10
