/// The buffer of the network trace: header, descriptor table, ring header and ring of records.
/// Tools read it in place and recordings hold it as it is, so all its state lies in its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/bytes.hpp>
#include <kvx10/net_trace_record.hpp>

namespace kvx10::nc {

/// What a record is about. Together with the node number it gives the record's identifier.
enum class TraceId : std::uint8_t {
  Status,
  BroadcastRequest,
  BroadcastResponse,
  CyclicWriteRequest,
  CyclicWriteResponse,
  CyclicReadRequest,
  CyclicReadResponse,
  AcyclicWriteRequest,
  AcyclicWriteResponse,
  AcyclicReadRequest,
  AcyclicReadResponse,
  GlobalInfo,
  ModuleInfo,
  ManagerError,
  SequenceEntry,
  Interface,  ///< Has a descriptor for each interface, not for each node.
};

/// Tells the offline analysis what the records of one code are.
struct TraceDescriptor {
  std::uint32_t code = 0;
  std::uint16_t node = 0;
  TraceId kind{};
  std::uint8_t enabled = 0;  ///< Set for a commissioning tool by the NC link.
  std::uint32_t reserved = 0;
};
KVX10_ASSERT_SIZE(TraceDescriptor, 12);

/// Not locked: its users hold the trace's critical section. Before `lay_out` it never runs.
class TraceRing {
 public:
  [[nodiscard]] static std::size_t buffer_size(std::size_t descriptors, std::uint32_t records);

  /// `buffer` has `buffer_size` zero bytes, aligned to 4.
  void lay_out(MutableBytes buffer, std::size_t descriptors, std::uint32_t records,
               std::uint16_t manager_version);

  [[nodiscard]] MutableBytes buffer() const { return buffer_; }
  [[nodiscard]] std::span<TraceDescriptor> descriptors() const { return descriptors_; }
  [[nodiscard]] std::span<const NetTraceRecord> records() const { return records_; }
  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(records_.size()); }

  [[nodiscard]] bool running() const;
  void set_running(bool running);

  [[nodiscard]] std::uint32_t write_index() const;
  [[nodiscard]] bool wrapped() const { return wrapped_; }
  [[nodiscard]] std::uint32_t last_time_us() const { return last_time_us_; }

  /// Where writing goes on after the last record; the records before it are kept.
  [[nodiscard]] std::uint32_t start_index() const;
  void set_start_index(std::uint32_t index);  ///< Limited to the last record.

  void append(const NetTraceRecord& record);

  /// Forgets every record and the start index.
  void clear();

 private:
  struct IndexField {
    std::size_t short_offset;
    std::size_t long_offset;
  };
  static constexpr IndexField write_index_field{0, 16};
  static constexpr IndexField size_field{2, 20};
  static constexpr IndexField start_index_field{6, 24};

  [[nodiscard]] std::uint32_t load(IndexField field) const;
  void store(IndexField field, std::uint32_t value);

  MutableBytes buffer_;
  std::span<TraceDescriptor> descriptors_;
  MutableBytes ring_header_;
  std::span<NetTraceRecord> records_;
  bool wrapped_ = false;
  std::uint32_t last_time_us_ = 0;
};

}  // namespace kvx10::nc
