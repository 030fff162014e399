/// A queue of fixed capacity.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

namespace kvx10::nc {

/// Holds its records itself, or without a `capacity` in storage that it is given. One writer and
/// one reader need no lock, as each moves only its own position.
template <class Record, std::size_t capacity = std::dynamic_extent>
class NcFifo {
 public:
  NcFifo() = default;
  explicit NcFifo(std::span<Record> storage) : records_{storage} {}

  std::size_t size() const { return write_ >= read_ ? write_ - read_ : write_ + laps() - read_; }
  bool empty() const { return write_ == read_; }
  bool full() const { return size() == records_.size(); }

  /// False when there is no room.
  bool push(const Record& record) {
    if (full()) return false;
    records_[write_ % records_.size()] = record;
    write_ = (write_ + 1) % laps();
    return true;
  }

  /// Undoes the last `push`, of which the reader must not have been told.
  void take_back() { write_ = (write_ + laps() - 1) % laps(); }

  /// The record that has `age` older ones before it.
  const Record& operator[](std::size_t age) const {
    return records_[(read_ + age) % records_.size()];
  }
  const Record& front() const { return (*this)[0]; }

  /// Walks back from the write position: the record written last has `age` 0. Records that have
  /// been taken out stay there until a write takes their slot.
  const Record& newest(std::size_t age) const {
    const std::size_t slots = records_.size();
    return records_[(write_ % slots + slots - 1 - age % slots) % slots];
  }
  static constexpr std::size_t slot_count() { return capacity; }
  void pop() { read_ = (read_ + 1) % laps(); }

 private:
  // The positions count two laps, which tells a full queue from an empty one.
  std::size_t laps() const { return 2 * records_.size(); }

  std::conditional_t<capacity == std::dynamic_extent, std::span<Record>,
                     std::array<Record, capacity == std::dynamic_extent ? 0 : capacity>>
      records_{};
  std::size_t write_ = 0;
  std::size_t read_ = 0;
};

}  // namespace kvx10::nc
