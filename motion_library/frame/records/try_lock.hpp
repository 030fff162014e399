// Locks that are tried and never waited for: who finds one taken tries again in its next call.
#pragma once

#include <atomic>
#include <cstdint>

namespace kvx10::mc {

/// Takes a lock byte if it is free, indivisibly.
[[nodiscard]] inline bool try_take(std::uint8_t& count) {
  std::uint8_t free = 0;
  return std::atomic_ref{count}.compare_exchange_strong(free, 1, std::memory_order_acquire);
}

/// Frees a lock byte and tells whether it was taken.
inline bool give_back(std::uint8_t& count) {
  const std::atomic_ref shared{count};
  const bool was_taken = shared.load(std::memory_order_relaxed) != 0;
  shared.store(0, std::memory_order_release);
  return was_taken;
}

/// A lock that a block keeps from one call to the next. Taking it gives the block a key, which is
/// never 0; a block whose key is 0 holds nothing, so it may unlock on any exit without knowing.
class KeyedLock {
 public:
  [[nodiscard]] bool lock(std::uint8_t& key) {
    if (!try_take(count_)) return false;
    key = next_key();
    return true;
  }

  /// Also succeeds for the holder, who gets a new key.
  [[nodiscard]] bool lock_again(std::uint8_t& key) {
    if (!is_held_with(key)) return lock(key);
    key = next_key();
    return true;
  }

  /// Frees the lock if `key` is the holder's. The key is used up in any case.
  bool unlock(std::uint8_t& key) {
    const bool is_holder = is_held_with(key);
    key = 0;
    return is_holder && give_back(count_);
  }

  /// Takes the lock from its holder, whose key stays stale.
  void clear() { give_back(count_); }

  [[nodiscard]] bool is_held() const { return count_ != 0; }
  [[nodiscard]] bool is_held_with(std::uint8_t key) const {
    return key != 0 && key == key_ && is_held();
  }

 private:
  std::uint8_t next_key() {
    if (++key_ == 0) key_ = 1;
    return key_;
  }

  std::uint8_t count_ = 0;
  std::uint8_t key_ = 0;
};

}  // namespace kvx10::mc
