/// The state of the lists of parameters that a channel works through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/bytes.hpp>
#include <kvx10/par_list.hpp>

namespace kvx10::nc {

/// A list that the manager builds itself: a parameter group, a setup, a coupling.
struct InternalParList {
  static constexpr std::size_t capacity = 50;

  struct Entry {
    ParId par_id{};
    ParValue value{};
    std::uint8_t length = 0;      ///< Bytes of `value` in use, or to be stored at `destination`.
    void* destination = nullptr;  ///< In a list to read: where the answer goes.
  };

  std::array<Entry, capacity> entries{};
  std::uint16_t count = 0;
  std::uint16_t index = 0;  ///< Of the entry that is being sent.
  bool success = true;      ///< Until an entry fails.

  void clear() {
    count = index = 0;
    success = true;
  }

  /// Adds a value of at most six bytes. Every builder stays below the capacity.
  void add_bytes(ParId par_id, Bytes value) {
    Entry& entry = entries.at(count++) = {.par_id = par_id};
    entry.length = static_cast<std::uint8_t>(copy_bytes(entry.value, value));
  }

  template <class T>
    requires(sizeof(T) <= sizeof(ParValue))
  void add(ParId par_id, const T& value) {
    add_bytes(par_id, bytes_of(value));
  }

  template <class T>
    requires(sizeof(T) <= sizeof(ParValue))
  void add_read(ParId par_id, T& destination) {
    entries.at(count++) = {.par_id = par_id, .length = sizeof(T), .destination = &destination};
  }
};

/// The transfer of a caller's `ParList`.
struct ListTransfer {
  ParList* list = nullptr;
  ParListFormat format{};
  MutableBytes entries;
  std::size_t count = 0;  ///< Whole entries in the list.
  std::size_t next = 0;   ///< The entry to send next, or whose answer is awaited.
  /// The entry before which NetCyc stops; those from here on are held back for the NC task.
  std::size_t fast_end = 0;
  bool movement = false;
  bool allows_reserved = false;  ///< The ParIDs of the library's drive function blocks.
  bool success = true;           ///< Until an entry fails.
};

}  // namespace kvx10::nc
