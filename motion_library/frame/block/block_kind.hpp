// How one type of block differs from the others, and what its instance keeps beside the members
// that the skeleton knows by name: the locks that it may hold (held_locks.hpp) and latches of its
// own.
//
//     constexpr BlockKind<ListLock, OwnLatch<"ReadyLatch">> kind{.id = FbId::Example};
//
// `FitsKind` holds an instance to that at compile time, so that a misspelt or a new member cannot
// silently lose its behaviour:
//   - every lock that the kind names has its key member in the instance;
//   - every `…Key` member of the instance is the key of a lock that the kind names;
//   - every `…Latch` member is one that the skeleton keeps (`skeleton_latches`), holds the output
//     of its name (`InTorqueLatch` beside `InTorque`), or is named by the kind as an `OwnLatch`.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/block/held_locks.hpp"
#include "frame/block/member_names.hpp"
#include "frame/block/step.hpp"

namespace kvx10::mc {

/// When a busy block looks whether its drives are still there.
enum class NetworkCheck : std::uint8_t { Before, After, Never };

/// How one type of block differs from the others. `Kept` are the locks and own latches of its
/// instance. A kind that keeps nothing is a `BlockKind<>`: the skeleton is inlined into the block's
/// call so that the kind's members fold into it, and GCC does not fold them from a kind whose type
/// is deduced from its initialiser (`BlockKind kind{...}`); each call would read them from memory.
template <class... Kept>
struct BlockKind {
  static constexpr std::uint8_t until_settled = 16;

  FbId id;
  StateNumber finished = CommonState::None;  ///< Where `done()` leads.
  StateNumber aborted = finished;            ///< Where `aborted()` leads.
  std::uint8_t passes = until_settled;       ///< How many states may run in one call.
  NetworkCheck network = NetworkCheck::After;
  bool awaits_init = false;       ///< It starts only when the axis has been initialised.
  bool ends_with_enable = false;  ///< It has nothing to undo: without `Enable` it is idle at once.
  bool watches_axis = false;      ///< It fails in any state as soon as its axis input changes.
  bool edge_ends_error = false;   ///< A new edge restarts it even while it shows an error.
  bool traces_owner = false;      ///< Its error events name the owner of the axis beside the error.
};

namespace contract {

template <class Kept>
concept IsLock = requires { Kept::key; };

template <class Kept>
concept IsOwnLatch = requires { Kept::latch; };

template <class Fb, class Lock>
consteval bool has_key_of() {
  if constexpr (IsLock<Lock>) {
    return reflection::has_member<Fb>(Lock::key);
  } else {
    return true;
  }
}

template <class Kept>
consteval bool keeps_key(std::string_view name) {
  if constexpr (IsLock<Kept>) {
    return Kept::key == name;
  } else {
    return false;
  }
}

template <class Kept>
consteval bool keeps_latch(std::string_view name) {
  if constexpr (IsOwnLatch<Kept>) {
    return Kept::latch == name;
  } else {
    return false;
  }
}

template <class... Kept>
consteval bool is_key_of_a_lock([[maybe_unused]] std::string_view name) {
  return (keeps_key<Kept>(name) || ...);
}

template <class... Kept>
consteval bool is_own_latch([[maybe_unused]] std::string_view name) {
  return (keeps_latch<Kept>(name) || ...);
}

template <class Fb>
consteval bool holds_output_of(std::string_view latch) {
  latch.remove_suffix(std::string_view{"Latch"}.size());
  return reflection::has_member<Fb>(latch);
}

template <class Fb, class... Kept>
consteval bool every_key_is_of_a_named_lock() {
  for (const std::string_view name : reflection::member_names<Fb>) {
    if (name.ends_with("Key") && !is_key_of_a_lock<Kept...>(name)) return false;
  }
  return true;
}

template <class Fb, class... Kept>
consteval bool every_latch_is_known() {
  for (const std::string_view name : reflection::member_names<Fb>) {
    if (!name.ends_with("Latch")) continue;
    if (!skeleton::is_skeleton_latch(name) && !holds_output_of<Fb>(name) &&
        !is_own_latch<Kept...>(name)) {
      return false;
    }
  }
  return true;
}

template <class... Kept>
consteval bool kept_are_locks_or_latches() {
  return ((IsLock<Kept> || IsOwnLatch<Kept>)&&...);
}

}  // namespace contract

/// The instance has what its kind names, and its kind knows its keys and latches.
template <class Fb, class... Kept>
concept FitsKindOf =
    contract::kept_are_locks_or_latches<Kept...>() && (contract::has_key_of<Fb, Kept>() && ...) &&
    contract::every_key_is_of_a_named_lock<Fb, Kept...>() &&
    contract::every_latch_is_known<Fb, Kept...>();

template <class Fb, class Kind>
inline constexpr bool fits_kind = false;
template <class Fb, class... Kept>
inline constexpr bool fits_kind<Fb, BlockKind<Kept...>> = FitsKindOf<Fb, Kept...>;

/// `Fb` may run with a `Kind`.
template <class Fb, class Kind>
concept FitsKind = fits_kind<Fb, Kind>;

/// Gives back every lock that the kind names and that the instance holds.
/// A lock that depends on the type of block, as a shift does, takes its id too.
template <class Fb, class... Kept>
void release_locks(Fb& fb, const BlockKind<Kept...>& kind) {
  [[maybe_unused]] const auto release = [&fb, &kind]<class Lock>() {
    if constexpr (contract::IsLock<Lock>) {
      constexpr std::size_t index = reflection::index_of<Fb>(Lock::key);
      std::uint8_t& key = reflection::member_at<index>(fb);
      if constexpr (requires { Lock::unlock(fb, key, kind.id); }) {
        Lock::unlock(fb, key, kind.id);
      } else {
        Lock::unlock(fb, key);
      }
      key = 0;
    }
  };
  (release.template operator()<Kept>(), ...);
}

}  // namespace kvx10::mc
