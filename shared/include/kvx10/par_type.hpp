// The data types of drive parameters: they fix a value's length on the wire and its text form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvx10 {

enum class ParType : std::uint8_t {
  None = 0,  ///< A command without a value.
  Bool = 1,
  I1 = 2,
  I2 = 3,
  I4 = 4,
  UI1 = 5,
  UI2 = 6,
  UI4 = 7,
  R4 = 8,
  DateTime = 9,         ///< A packed date and time of 5 bytes.
  Bytes = 10,           ///< A byte string; its length belongs to the parameter.
  Segment = 11,         ///< A piece of a data block; its length belongs to the parameter.
  Structure = 12,       ///< The values of up to four other parameters, one after the other.
  DataBlock = 13,       ///< A 32-bit length; the data follow in segments.
  OtherDataBlock = 14,  ///< Like DataBlock, but never starts a transfer from inside a structure.
  Unknown = 255,        ///< The parameter has no description.
};

/// The length in bytes of a value, or 0 where the type alone does not tell it.
constexpr std::size_t size_of(ParType type) {
  using enum ParType;
  switch (type) {
    case Bool:
    case I1:
    case UI1: return 1;
    case I2:
    case UI2: return 2;
    case I4:
    case UI4:
    case R4:
    case DataBlock:
    case OtherDataBlock: return 4;
    case DateTime: return 5;
    default: return 0;
  }
}

/// True for the types that hold one number: Bool to R4.
constexpr bool is_number(ParType type) { return type >= ParType::Bool && type <= ParType::R4; }

constexpr bool is_signed_integer(ParType type) {
  return type >= ParType::I1 && type <= ParType::I4;
}

constexpr bool is_unsigned_integer(ParType type) {
  return type == ParType::Bool || (type >= ParType::UI1 && type <= ParType::UI4);
}

}  // namespace kvx10
