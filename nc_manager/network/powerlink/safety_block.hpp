/// The cyclic data of a drive channel's integrated safety controller. An application's safety
/// blocks are given this record's address, so its layout is fixed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/platform/powerlink.hpp>

namespace kvx10::nc {

template <std::size_t Capacity>
struct SafetyRecord {
  static constexpr std::uint8_t shared_point_format = 2;

  bool valid = false;        ///< The data point exists.
  std::uint8_t format = 0;   ///< `shared_point_format` when one point serves all channels, else 0.
  std::uint16_t status = 0;  ///< Why there is no data point; 0 when nothing was found.
  std::array<std::uint8_t, Capacity> data{};
  std::uint16_t length = 0;  ///< Bytes of `data` in use.
  std::uint16_t offset = 0;  ///< In the node's frame.
  char direction = 0;        ///< The letter of the data point's name.
  platform::PlDataPoint point{};
  std::uint32_t reserved = 0;
};

struct SafetyBlock {
  std::array<char, 48> axis_name{};
  SafetyRecord<4> output;  ///< To the drive.
  SafetyRecord<12> input;  ///< From the drive.
};
static_assert(offsetof(SafetyBlock, output.data) == 52 &&
              offsetof(SafetyBlock, output.length) == 56);
static_assert(offsetof(SafetyBlock, input.data) == 76 && offsetof(SafetyBlock, input.length) == 88);

}  // namespace kvx10::nc
