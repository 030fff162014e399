/// The application structure of a drive channel's module part, through which the drive's own trace
/// is run.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/traces.hpp>

namespace kvx10 {

enum class ErrorCode : std::uint16_t;

/// One of the two buffers through which the recorded data reach their reader in turn.
struct TraceBuffer {
  enum class State : std::uint8_t { Free = 0, Full = 1, Last = 2 };
  static constexpr std::uint8_t failed = 0x80;
  static constexpr std::uint16_t header_size = 4;

  State state = State::Free;  ///< The reader frees the buffer when it has taken the data.
  std::uint8_t error = 0;
  std::uint16_t length = 0;
  std::array<std::uint8_t, 504> data{};
};

/// The upload of a drive's recording.
struct TraceUpload {
  std::uint8_t owner = 0;  ///< The drive's node number, until the reader clears it.
  bool lock = false;
  std::array<std::uint8_t, 4> total_length{};  ///< Little-endian.
  ErrorCode error{};
  std::uint16_t buffer_capacity = sizeof(TraceBuffer);  ///< Header included.
  std::array<TraceBuffer, 2> buffers{};
};
KVX10_ASSERT_OFFSET(TraceUpload, error, 6);

/// A value that is given by its place in the drive's memory. It is in use when both are set.
struct TraceAddress {
  std::uint8_t data_type;
  std::uint8_t reserved[3];
  std::uint32_t address;
};

struct DriveTrace {
  static constexpr std::size_t channels = 10;

  TraceState state;
  std::uint8_t reserved[3];
  std::uint32_t max_data_length;  ///< [bytes] that the drive can record.
  Ptr32<TraceUpload> upload;
  float tracing_time;   ///< [s]
  float sampling_time;  ///< [s]
  float delay;          ///< [s]
  ParId trigger_par_id;
  TraceEvent trigger_event;
  std::uint8_t reserved_2;
  float trigger_threshold;
  float trigger_window;
  std::array<ParId, channels> par_ids;
  TraceAddress trigger_address;                  ///< Takes the place of `trigger_par_id`.
  std::array<TraceAddress, channels> addresses;  ///< Each takes the place of its ParID.
};

struct ModuleStructure {
  ObjectHeader header;
  Bool8 network_initialised;
  NetPhase phase;
  std::uint16_t download_progress;  ///< Of the drive's system software.
  DriveTrace trace;
  MessageBlock message;
  std::uint32_t reserved;
  NcLinkArea link;
  std::uint8_t reserved_2[36];
};
KVX10_ASSERT_SIZE(ModuleStructure, 336);
KVX10_ASSERT_OFFSET(ModuleStructure, trace.state, 96);
KVX10_ASSERT_OFFSET(ModuleStructure, trace.upload, 104);
KVX10_ASSERT_OFFSET(ModuleStructure, trace.par_ids, 132);
KVX10_ASSERT_OFFSET(ModuleStructure, message, 240);
KVX10_ASSERT_OFFSET(ModuleStructure, link, 288);

}  // namespace kvx10
