// What the instances of all function blocks are made of.
//
// Applications are compiled apart from the library, so an instance's layout is fixed. Its members
// stand in this order: inputs, outputs and internals that are not `bool`, then the `bool` inputs,
// outputs and internals. These members mean the same everywhere:
//
//   Axis            The axis to work on. It must not change while the block is busy.
//   Execute         A rising edge starts the block. `Done`, `CommandAborted` and `Error` then stay
//                   for as long as it is true, and for one call if it has fallen before.
//   Enable          The block works while it is true.
//   Busy            The block is at work and must go on being called.
//   Done            The work has ended well.
//   Valid           The values shown are current.
//   Active          The block has control of the axis.
//   CommandAborted  Another block has taken the axis.
//   Error, ErrorID  The block has failed, and why. The error also goes into the axis's records.
#pragma once

#include <cstdint>

#include <kvx10/axis.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/export.hpp>
#include <kvx10/layout.hpp>
#include <kvx10/par_id.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

/// How a block is told its axis: `block.Axis = &axis;`
using AxisRef = Ptr32<KVX10AXIS_typ>;

/// The data type of a drive parameter as blocks take and show it: `block.DataType = ParType::I4;`
class ParTypeWord {
 public:
  constexpr ParTypeWord() = default;
  constexpr ParTypeWord(ParType type) : word_{to_underlying(type)} {}

  [[nodiscard]] static constexpr ParTypeWord from_word(std::uint16_t word) {
    ParTypeWord type;
    type.word_ = word;
    return type;
  }

  /// Accepts whatever type the parameter has. The variable must be large enough for it.
  [[nodiscard]] static constexpr ParTypeWord any() { return from_word(0xFFFF); }

  [[nodiscard]] static constexpr ParTypeWord byte_string(std::uint8_t length) {
    return from_word(static_cast<std::uint16_t>(length << 8 | to_underlying(ParType::Bytes)));
  }

  [[nodiscard]] constexpr std::uint16_t word() const { return word_; }
  [[nodiscard]] constexpr ParType type() const { return static_cast<ParType>(word_ & 0xFF); }
  /// Of a byte string [bytes].
  [[nodiscard]] constexpr unsigned length() const { return word_ >> 8; }

  friend constexpr bool operator==(ParTypeWord, ParTypeWord) = default;

 private:
  std::uint16_t word_ = 0;
};

}  // namespace kvx10
