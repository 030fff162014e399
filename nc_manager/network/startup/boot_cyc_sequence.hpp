/// A list of requests that the idle task sends over a drive's cyclic parameter slots. Unlike
/// acyclic requests, those of many drives can run at the same time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <kvx10/par_id.hpp>
#include <kvx10/par_list.hpp>

#include "core/channels/cyclic.hpp"

namespace kvx10::nc {

class BootCycSequence {
 public:
  struct Entry {
    RequestKind kind = RequestKind::Read;
    ParId par_id{};
    Addressee to;
    ParValue value{};
    std::size_t length = 0;    ///< Of `value`.
    MutableBytes destination;  ///< Of the answer to a read.
    std::optional<std::uint32_t> expected;

    Bytes data() const { return slice(Bytes{value}, 0, length); }
  };

  explicit BootCycSequence(NcMod& mod) : mod_{mod} {}

  /// Forgets the entries and the error.
  void clear();

  void write(ParId par_id, Bytes value = {}, Addressee to = {});

  template <Scalar T>
  void write(ParId par_id, T value, Addressee to = {}) {
    write(par_id, bytes_of(value), to);
  }

  /// `destination` must stay where it is until the sequence has ended.
  template <class T>
    requires(sizeof(T) <= sizeof(ParValue))
  void read(ParId par_id, T& destination, Addressee to = {}) {
    entries_.push_back({.par_id = par_id, .to = to, .destination = mutable_bytes_of(destination)});
  }

  /// Any other answer than the expected one ends the sequence there, without an error.
  void read_expecting(ParId par_id, std::uint32_t& destination, std::uint32_t expected);

  /// Reads the beginning of a block, which must be longer than `destination`, and closes it.
  void read_block_start(ParId par_id, MutableBytes destination, Addressee to = {});

  /// Collects the answer that has come, if any, and sends the next request. The first error, the
  /// drive's or a time-out, ends the sequence.
  Progress BootCycParTransfer();

  const ErrorRecord& error() const { return error_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  bool take_answer(const Entry& entry);

  NcMod& mod_;
  std::vector<Entry> entries_;
  std::size_t index_ = 0;
  bool waiting_ = false;
  ErrorRecord error_;
};

}  // namespace kvx10::nc
