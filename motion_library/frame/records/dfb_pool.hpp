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

/// The cam-switch tracks of a drive, which share up to three BITs: the first packs the tracks into
/// one byte, the others gate them onto a drive ParID and a digital output.
struct CamSwitchTable {
  static constexpr std::uint8_t track_count = 8;
  static constexpr std::uint8_t bit_count = 3;

  struct Track {
    bool in_use = false;
    std::uint16_t camcon = 0;  ///< Its index + 1; 0 for none yet. It stays with the slot.
  };
  struct SharedBit {
    std::uint16_t index = 0;
    std::uint8_t inputs_used = 0;
    /// The input, 1 to 8, that each CAMCON has on this BIT; 0 for none. It stays assigned.
    std::array<std::uint8_t, DfbPool::size> input_of{};
  };

  std::array<Track, track_count> tracks{};
  std::uint8_t bits_allocated = 0;
  std::array<SharedBit, bit_count> bits{};
};

struct DfbResources {
  std::uint8_t last_owner = 0;
  std::array<DfbPool, dfb_type_count> pools{};
  CamSwitchTable cam_switches;  ///< Comes free with the pools when the drive restarts.
};

}  // namespace kvx10::mc
