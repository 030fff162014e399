// Shares the library's instances of the drive function blocks among its own blocks. A block claims
// its instances once and creates each on the drive until the drive has confirmed it:
//
//     ListTransaction list{axis, fb.ListKey};
//     if (!list) return retry();
//     const DfbClaim claim{DfbType::Bit, kind.id};
//     if (const auto obstacle = claim_dfb(axis, claim, fb.BitInstance)) return *obstacle;
//     const Dfb bit{fb.BitInstance};
//     if (list.create_once(bit[DfbPar::BitMode])) list.add(bit[DfbPar::BitInput1], source);
#pragma once

#include <cstdint>
#include <span>

#include <kvx10/dfb.hpp>

#include "frame/block/step.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// An instance by its index in the pool of its class.
struct Dfb {
  std::uint16_t index;

  [[nodiscard]] constexpr ParId operator[](DfbPar par) const {
    return dfb_par_id(par, first_library_dfb_instance + index);
  }
  /// A further one of those that were claimed together.
  [[nodiscard]] constexpr Dfb operator+(unsigned offset) const {
    return {static_cast<std::uint16_t>(index + offset)};
  }
};

struct DfbClaim {
  DfbType type;
  FbId user;
  std::uint16_t count = 1;  ///< They lie side by side.
  /// A byte of the block's instance, 0 at first, to give it instances of its own. Without it all
  /// blocks of the type share theirs on an axis.
  std::uint8_t* owner = nullptr;
  /// Types whose instances serve this block too, looked through in order before `user`.
  std::span<const FbId> shared_with;
};

/// Finds the instances that were claimed before, or claims them. `index` becomes the lowest.
[[nodiscard]] Obstacle claim_dfb(McObj& axis, const DfbClaim& claim, std::uint16_t& index);

/// The slot of the instance that a ParID belongs to; null unless it is one of the library's.
[[nodiscard]] DfbSlot* dfb_slot_of(McAxisData& channel, ParId par_id);

// The parts of `claim_dfb`, for the holder of the `DfbLock`.

/// What `DfbFind` answers when the caller holds nothing.
inline constexpr ErrorCode dfb_not_found{0xFFFF};

/// Null for a type that has no pool.
[[nodiscard]] DfbPool* SelectDfbResource(McAxisData& channel, DfbType type);
[[nodiscard]] ErrorCode DfbFind(McObj& axis, const DfbClaim& claim, std::uint16_t& index);
[[nodiscard]] ErrorCode DfbAlloc(McObj& axis, const DfbClaim& claim, std::uint16_t& index);
[[nodiscard]] ErrorCode DfbFindAlloc(McObj& axis, const DfbClaim& claim, std::uint16_t& index);

/// Gives `owner` a number unless it has one. False when the channel has none left.
[[nodiscard]] bool draw_dfb_owner(McAxisData& channel, std::uint8_t& owner);

}  // namespace kvx10::mc
