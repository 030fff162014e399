// Who uses the library's instances of a drive channel's function blocks.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/fb_id.hpp>

namespace kvx10::mc {

struct McObj;

/// The classes that the library hands out. Types 1 to `dfb_type_count` have a pool.
enum class DfbType : std::uint16_t {
  Arith = 2,
  Camcon = 3,
  Cmp = 4,
  Curve = 5,
  Delay = 6,
  Evwr = 9,
  Latch = 12,
  Logic = 13,
  Mpgen = 14,
  Mux = 15,
  Pid = 16,
  Var = 17,
  Bit = 19,
  Count = 20,
};
inline constexpr unsigned dfb_type_count = 20;

struct DfbSlot {
  const McObj* axis = nullptr;
  FbId user{};             ///< `FbId::None` while the slot is free.
  std::uint8_t owner = 0;  ///< Tells blocks of one type apart; 0 when they share.
  bool created = false;    ///< The drive has confirmed the creation of the instance.
};

/// Slots are handed out from the last downwards and come free only when the drive restarts.
struct DfbPool {
  static constexpr unsigned size = 8;

  std::uint16_t in_use = 0;
  std::array<DfbSlot, size> slots{};
};

struct DfbResources {
  std::uint8_t last_owner = 0;
  std::array<DfbPool, dfb_type_count> pools{};
};

}  // namespace kvx10::mc
