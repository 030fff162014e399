// The layout and the state of the values that a drive channel exchanges with the library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <kvx10/bytes.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::mc {

/// How much fits into the cyclic data of one kind of interface.
struct CycSizeTable {
  std::uint8_t records;        ///< From the drive; it sends one of them in each frame.
  std::uint8_t record_stride;  ///< In the receive buffer [bytes].
  std::uint8_t record_slots;
  std::uint8_t record_one_byte_slots;
  std::uint8_t record_two_byte_slots;
  std::uint8_t write_slots;
};

inline constexpr CycSizeTable powerlink_sizes{8, 20, 6, 4, 2, 6};
inline constexpr CycSizeTable software_drive_sizes{8, 40, 12, 8, 4, 10};
inline constexpr CycSizeTable can_sizes{4, 8, 6, 4, 2, 6};
/// The largest of them, by which the tables are sized.
inline constexpr CycSizeTable largest_sizes = software_drive_sizes;

/// One value in the cyclic data.
struct CycSlot {
  ParId par_id{};
  std::uint8_t size = 0;    ///< 1, 2 or 4 bytes.
  std::uint8_t offset = 0;  ///< In the frame's data, where the values lie without gaps.
  bool valid = false;       ///< The drive has been told and, for reading, has delivered.
};

struct ReadSlot : CycSlot {
  std::uint16_t position = 0;   ///< In the receive buffer, where the values are aligned.
  bool repeated = false;        ///< The value lies in every record, and this is not the first.
  void* destination = nullptr;  ///< A variable that gets the value too.
};

struct WriteSlot : CycSlot {
  std::array<std::uint8_t, 4> value{};  ///< What is sent while there is no `source`.
  const void* source = nullptr;
};

/// Slots in the order of their values in a frame.
template <class Slot, std::size_t capacity>
struct SlotList {
  std::uint8_t count = 0;
  std::array<Slot, capacity> slots{};

  [[nodiscard]] std::span<Slot> in_use() { return {slots.data(), count}; }
  [[nodiscard]] std::span<const Slot> in_use() const { return {slots.data(), count}; }

  [[nodiscard]] Slot* find(ParId par_id) {
    for (Slot& slot : in_use()) {
      if (slot.par_id == par_id) return &slot;
    }
    return nullptr;
  }

  [[nodiscard]] std::uint8_t index_of(const Slot& slot) const {
    return static_cast<std::uint8_t>(&slot - slots.data());
  }

  [[nodiscard]] unsigned count_of_size(unsigned size) const {
    unsigned found = 0;
    for (const Slot& slot : in_use()) found += slot.size == size ? 1 : 0;
    return found;
  }

  [[nodiscard]] unsigned bytes_used() const {
    return count == 0 ? 0 : slots[count - 1].offset + slots[count - 1].size;
  }
};

using ReadRecord = SlotList<ReadSlot, largest_sizes.record_slots>;
using WriteSlots = SlotList<WriteSlot, largest_sizes.write_slots>;

struct CyclicReads {
  std::uint8_t records_in_use = 0;
  std::uint8_t slots_in_use = 0;  ///< A value that lies in every record counts once.
  std::array<ReadRecord, largest_sizes.records> records{};
  std::array<std::uint8_t, largest_sizes.records * largest_sizes.record_stride> buffer{};
};

/// The frames that were sent last, so that an answer can be matched with the record it carries.
/// Each frame's counter is one more than that of the frame before it, so the ring keeps only the
/// records: a place's counter follows from its distance to the newest frame. That keeps the ring on
/// the line of the channel's record that every cycle reads.
struct FrameRing {
  static constexpr unsigned size = 16;

  std::uint8_t newest = 0;
  std::uint8_t oldest = 0;  ///< The frame that was answered last, or the oldest still known.
  /// The places that a frame has taken since the ring was cleared, up to `size`.
  std::uint8_t taken = 0;
  std::array<std::uint8_t, size> records{};  ///< The record that each place's frame asked for.

  /// The counter of the frame at `place` while the newest frame has `newest_counter`; 0 for a place
  /// that no frame has taken, as for a ring that kept the counters.
  [[nodiscard]] constexpr std::uint8_t counter_at(unsigned place,
                                                  std::uint8_t newest_counter) const {
    const unsigned distance = (newest + size - place) % size;
    return distance < taken ? static_cast<std::uint8_t>(newest_counter - distance) : 0;
  }

  /// Gives the next place to the frame that has just been sent, asking for `record`.
  constexpr void add(std::uint8_t record) {
    newest = next(newest);
    records[newest] = record;
    if (taken < size) ++taken;
    if (oldest == newest) oldest = next(oldest);
  }

  [[nodiscard]] static constexpr std::uint8_t next(unsigned place) {
    return static_cast<std::uint8_t>((place + 1) % size);
  }
};

/// The two frames of a channel's exchange; an empty one stands for no frame.
struct ExchangeFrames {
  MutableBytes to_drive;
  MutableBytes from_drive;
};

struct CyclicExchange {
  std::uint8_t reload = 0;     ///< Task cycles from one frame to the next.
  std::uint8_t countdown = 0;  ///< Task cycles until the next.
  std::uint8_t sent_counter = 0;
  std::uint8_t received_counter = 0;  ///< Of the frame that the drive answered last.
  std::uint8_t current_record = 0;
  std::uint8_t received_record = 0;
  std::uint8_t selector_offset = 0;  ///< Where a frame names the record that it asks for.
  FrameRing ring;
};

enum class CyclicState : std::uint16_t {
  AwaitNetwork = 0,
  Restore = 4,
  AwaitRestore = 5,
  CheckDataPoints = 6,
  PlaceSelector = 7,
  AwaitSelector = 8,
  Running = 9,
  Failed = 255,
};

/// Whether the drive knows where a frame names the record that it asks for.
enum class ReadReady : std::uint8_t { No = 0, Yes = 1, BeingConfigured = 2 };

/// How far the holder of the cyclic-data lock has come with its new slots.
struct SlotSetup {
  enum class Phase : std::uint8_t { AwaitList, AwaitFirstData };

  Phase phase{};
  std::uint8_t fresh_from = 0;
};

/// Every frame reads the members up to the ring, so they lead; the read records and the write slots
/// it reads only once the marks say that they may matter. The read records come first: every
/// coupling reads its automat's state cyclically, and a frame of a channel that reads then finds
/// the count of the records in use and the first record's count and first slots on the line of the
/// ring's last frames. Fewer channels write values of their own.
struct CyclicData {
  CyclicState state{};
  /// A read slot has been added since the exchange began. Until then every record is empty and none
  /// is in use, so a frame need not look at `reads`. Set before the slot is counted, and cleared
  /// only with the records.
  bool read_slots_added = false;
  /// A write slot has been given a source or made valid since the exchange began. Until then no
  /// slot carries a value (the selector's never does), so a frame need not look at `writes`. Set
  /// before the slot carries one, and cleared only with the slots.
  bool write_values_given = false;
  CyclicExchange exchange;
  ReadReady read_ready{};
  std::uint8_t to_drive_length = 0;    ///< Of a frame's data, without its header [bytes].
  std::uint8_t from_drive_length = 0;  ///< Likewise; 0 when nothing can be read.
  CyclicReads reads;
  WriteSlots writes;
  SlotSetup setup;  ///< Only while slots are added, so behind them.
};

}  // namespace kvx10::mc
