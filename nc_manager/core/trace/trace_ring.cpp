/*
 * Lays a network trace out in one block of bytes and keeps a ring of records in it. `lay_out` cuts
 * the block into its parts, and `append` then writes at the stored write index and moves it on.
 * The indexes and the size lie in the ring header, in 16 or 32 bits depending on the number of
 * records, and go through `load` and `store`. `wrapped_` and `last_time_us_` are kept in the
 * object, outside the buffer.
 */
#include "core/trace/trace_ring.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <kvx10/ptr32.hpp>

namespace kvx10::nc {
namespace {

struct BufferHeader {
  Ptr32<void> ring_header;
  std::uint32_t descriptor_count = 0;  ///< In the short form only its low half counts.
  std::array<std::uint8_t, 4> mark{0xBD, 0x37, 0x86, 0x35};
  std::array<std::uint8_t, 8> reserved{};
  std::uint16_t format = 0x8000;
  std::uint16_t manager_version = 0;
};
KVX10_ASSERT_SIZE(BufferHeader, 24);

constexpr std::size_t run_byte = 4;

// 65535 records still give the short form, 65536 the long one. The run byte lies at the same place
// in both.
constexpr bool needs_long_form(std::size_t records) { return records > 0xFFFF; }
constexpr std::size_t ring_header_size(std::size_t records) {
  return needs_long_form(records) ? 28 : 16;
}

template <class T>
std::span<T> take_array(ByteWriter& buffer, std::size_t count) {
  auto* first = reinterpret_cast<T*>(buffer.take(count * sizeof(T)).data());
  std::uninitialized_value_construct_n(first, count);
  return {first, count};
}

}  // namespace

std::size_t TraceRing::buffer_size(std::size_t descriptors, std::uint32_t records) {
  return sizeof(BufferHeader) + descriptors * sizeof(TraceDescriptor) + ring_header_size(records) +
         records * sizeof(NetTraceRecord);
}

void TraceRing::lay_out(MutableBytes buffer, std::size_t descriptors, std::uint32_t records,
                        std::uint16_t manager_version) {
  buffer_ = buffer;
  ByteWriter parts{buffer};
  parts.skip(sizeof(BufferHeader));
  descriptors_ = take_array<TraceDescriptor>(parts, descriptors);
  ring_header_ = parts.take(ring_header_size(records));
  records_ = take_array<NetTraceRecord>(parts, records);

  const BufferHeader header{.ring_header = ring_header_.data(),
                            .descriptor_count = static_cast<std::uint32_t>(descriptors),
                            .manager_version = manager_version};
  copy_bytes(buffer, bytes_of(header));
  // Must follow the assignment of `records_`, because `store` picks the field width by `size()`.
  store(size_field, records);
}

bool TraceRing::running() const { return load_le<std::uint8_t>(ring_header_, run_byte) != 0; }

void TraceRing::set_running(bool running) {
  store_le<std::uint8_t>(ring_header_, run_byte, running ? 1 : 0);
}

std::uint32_t TraceRing::write_index() const { return load(write_index_field); }

std::uint32_t TraceRing::start_index() const { return load(start_index_field); }

void TraceRing::set_start_index(std::uint32_t index) {
  // An empty ring is handled apart, since `size() - 1` would wrap round to the largest value.
  store(start_index_field, records_.empty() ? 0 : std::min(index, size() - 1));
}

void TraceRing::append(const NetTraceRecord& record) {
  const std::uint32_t index = write_index();
  // Also covers a ring without records, where index 0 is already out of range.
  if (index >= size()) return;
  records_[index] = record;
  last_time_us_ = record.time_us;

  // With 4 records and start index 1 the slots are written as 0, 1, 2, 3, 1, 2, 3, so slot 0 is
  // kept. `wrapped_` turns true once slot 3 is filled, before anything is overwritten.
  const bool at_end = index + 1 == size();
  wrapped_ = wrapped_ || at_end;
  store(write_index_field, at_end ? start_index() : index + 1);
}

void TraceRing::clear() {
  store(write_index_field, 0);
  store(start_index_field, 0);
  std::ranges::fill(records_, NetTraceRecord{});
  wrapped_ = false;
  last_time_us_ = 0;
}

std::uint32_t TraceRing::load(IndexField field) const {
  return needs_long_form(size()) ? load_le<std::uint32_t>(ring_header_, field.long_offset)
                                 : load_le<std::uint16_t>(ring_header_, field.short_offset);
}

void TraceRing::store(IndexField field, std::uint32_t value) {
  if (needs_long_form(size())) {
    store_le(ring_header_, field.long_offset, value);
  } else {
    // Nothing is cut off: in the short form the size, and so each index below it, is at most
    // 0xFFFF.
    store_le(ring_header_, field.short_offset, static_cast<std::uint16_t>(value));
  }
}

}  // namespace kvx10::nc
