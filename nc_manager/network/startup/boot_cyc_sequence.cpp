#include "network/startup/boot_cyc_sequence.hpp"

#include "core/parameters/segmenter.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

void BootCycSequence::clear() {
  entries_.clear();
  index_ = 0;
  waiting_ = false;
  error_ = {};
}

void BootCycSequence::write(ParId par_id, Bytes value, Addressee to) {
  Entry& entry = entries_.emplace_back(Entry{RequestKind::Write, par_id, to});
  entry.length = copy_bytes(entry.value, value);
}

void BootCycSequence::read_expecting(ParId par_id, std::uint32_t& destination,
                                     std::uint32_t expected) {
  read(par_id, destination);
  entries_.back().expected = expected;
}

void BootCycSequence::read_block_start(ParId par_id, MutableBytes destination, Addressee to) {
  entries_.push_back({.par_id = par_id, .to = to});
  auto block = BlockSegmenter::for_read(destination.size(), cyclic_segment_size);
  for (; !block.done(); block.advance()) {
    entries_.push_back(
        {.par_id = ParId::ReadSegment, .to = to, .destination = block.part_of(destination)});
  }
  write(ParId::AbortBlockRead, {}, to);
}

Progress BootCycSequence::BootCycParTransfer() {
  if (waiting_) {
    const Entry& sent = entries_[index_];
    if (cyc_par_resp(mod_, error_, sent.to.channel) == Progress::Busy) return Progress::Busy;
    waiting_ = false;
    index_ = take_answer(sent) ? index_ + 1 : entries_.size();
  }
  if (index_ == entries_.size()) return Progress::Ended;

  const Entry& next = entries_[index_];
  waiting_ = cyc_par_requ(mod_, error_, {next.kind, next.par_id, next.data(), next.to});
  return waiting_ ? Progress::Busy : Progress::Ended;
}

/// Returns whether the sequence goes on.
bool BootCycSequence::take_answer(const Entry& entry) {
  if (!error_.empty()) return false;
  const Bytes answer = mod_.channels[entry.to.channel].from_drive.response.data;
  copy_bytes(entry.destination, answer);
  return !entry.expected || load_le<std::uint32_t>(answer) == *entry.expected;
}

}  // namespace kvx10::nc
