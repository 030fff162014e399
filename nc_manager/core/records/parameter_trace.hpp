/// The multi-axis parameter trace as the manager keeps it: the structure that it shares with the
/// library, and its working data behind that.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/flags.hpp>
#include <kvx10/traces.hpp>

namespace kvx10::nc {

/// A drive channel that takes part in the trace.
struct TraceDriveEntry {
  Ptr32<kvx10::NcObj> object;  ///< Its module part.
  std::uint8_t first_channel;  ///< Index of its first value in the configuration.
  std::uint8_t channel_count;
  std::uint16_t reserved;
  std::uint32_t data_length;  ///< [bytes] that it has recorded.
};
KVX10_ASSERT_SIZE(TraceDriveEntry, 12);

/// What the NC task is to do with the trace bits of the drives' cyclic requests.
enum class TraceNetworkCommand : std::uint8_t { None, ResetBits, SetStartBit, SetTriggerBit };

enum class TracePending : std::uint8_t { PollStatus = 0x01, Stop = 0x02 };

/// Cleared at every check of the configuration.
struct TraceRun {
  TraceNetworkCommand network_command;
  Flags<TracePending> pending;
  std::uint8_t started_count;  ///< Drives that had been started when a start failed.
  std::uint8_t drive_count;
  TraceDriveEntry trigger_drive;
  std::array<TraceDriveEntry, 100> drives;  ///< All the others.
  ErrorRecord error;                        ///< Of the running command.
  ErrorRecord next_error;                   ///< Takes the place of `error` once that is entered.
  std::uint32_t poll_countdown;
};

struct ParTraceRecord {
  ParTraceGlobal shared;
  TraceRun run;
  std::uint32_t poll_period;  ///< In NC cycles.
  Ptr32<kvx10::NcObj> error_target;
  std::uint32_t header_length;  ///< Of the recording that is being written.
  std::uint32_t data_length;
  /// The command's save or load has failed. `shared.storage.DatObjError` shows it once `run.error`,
  /// which says why, has been entered into the error target.
  bool storage_failed;
  std::array<std::uint8_t, 83> reserved;
};
KVX10_ASSERT_SIZE(ParTraceRecord, 2436);
KVX10_ASSERT_OFFSET(ParTraceRecord, run.drives, 1116);
KVX10_ASSERT_OFFSET(ParTraceRecord, run.error, 2316);
KVX10_ASSERT_OFFSET(ParTraceRecord, poll_period, 2336);

}  // namespace kvx10::nc
