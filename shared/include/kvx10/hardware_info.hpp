/// What a drive is made of, as read from its identification EPROMs during the network start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/drive_frames.hpp>

namespace kvx10 {

/// The name plate of a base unit, a plug-in module or a motor. All texts are terminated.
struct KvxNamePlate {
  std::array<char, 20> order_text{};
  std::array<char, 20> serial_text{};  ///< Product code and serial number; "-" when there is none.
  std::array<char, 4> revision_text{};
};

struct KvxHwInfo {
  static constexpr std::size_t max_slots = 4;

  KvxNamePlate base_unit;
  std::uint32_t mission_end_date = 0;  ///< The decimal number YYYYMMDD; 0 when there is none.
  std::array<KvxNamePlate, max_slots> slots{};
  std::array<KvxNamePlate, max_drive_channels> motors{};
};
static_assert(sizeof(KvxHwInfo) == 356 && offsetof(KvxHwInfo, slots) == 48);

/// What `actions::copy_hardware_info` writes to the address in the service block.
struct DriveInformation {
  bool valid = false;
  std::array<std::uint8_t, 3> reserved{};
  KvxHwInfo hardware;
};
static_assert(sizeof(DriveInformation) == 360);

}  // namespace kvx10
