/// The target of a multi-axis trace's upload: a data module, a binary file or a text chart, named
/// by the status area of the trace record. For the idle task.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "network/storage/data_modules.hpp"
#include "services/trace/text_chart.hpp"

namespace kvx10::nc {

struct NcList;
struct ParTraceRecord;
class Sink;

/// Bytes that a block header of a drive's recording takes.
inline constexpr std::size_t trace_block_header_size = 60;

class RecordingTarget {
 public:
  RecordingTarget(const RecordingTarget&) = delete;
  RecordingTarget& operator=(const RecordingTarget&) = delete;
  RecordingTarget(RecordingTarget&&) noexcept;
  RecordingTarget& operator=(RecordingTarget&&) = delete;
  ~RecordingTarget();

  /// `mutrc_create_datobj`: checks the status area, creates the target with room for the header
  /// and the drives' `data_length` and writes the header.
  static Result<RecordingTarget> create(NcList& list, ParTraceRecord& record);

  /// `mutrc_write_into_datobj`
  Result<> write(Bytes data);

  /// `rzt_cmd_mutrc_upload_completion`: converts a text chart, closes the target and reports in
  /// the record how the whole upload went.
  void complete(Result<> upload);

 private:
  RecordingTarget(NcList& list, ParTraceRecord& record);

  Result<> open(std::uint32_t length);
  Result<> finish(Result<> upload);
  TraceBlocks blocks_of(Bytes recording);

  NcList& list_;
  ParTraceRecord& record_;
  std::unique_ptr<Sink> sink_;
  ModuleMemory text_memory_;  ///< Of a text chart: the recording, converted only at the end.
  std::uint32_t ident_ = 0;   ///< Of the data module written.
  std::vector<Bytes> blocks_;
  std::vector<std::string_view> names_;
};

/// Ends a save, an upload or a configuration file in the record: with `DatObjDone` and the ident
/// of a data module, or with the error, which `DatObjError` shows once it has been entered.
void report_storage(ParTraceRecord& record, const Result<>& outcome, std::uint32_t ident = 0);

/// Sets the command's error, or the further one when the first is taken.
void set_command_error(ParTraceRecord& record, const ErrorRecord& error);

}  // namespace kvx10::nc
