/*
 * Stores an uploaded trace under the name and type that the record's status area gives.
 * RecordingTarget::create checks that area, opens the target and writes the header with one name
 * for each recorded drive; write then appends the drives' data, and complete closes the target and
 * reports the outcome. Modules and binary files receive the bytes as they come, while a text
 * target gathers them in memory and becomes a chart once the sink has finished without an error.
 * Blocks are found again by length alone, so the data has to arrive in the order of
 * recording_drives.
 */
#include "services/trace/recording.hpp"

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "core/text/text.hpp"
#include "network/services/recordings.hpp"
#include "network/storage/dates.hpp"
#include "network/storage/sink.hpp"
#include "services/trace/configuration.hpp"
#include "services/trace/text_chart.hpp"
#include "services/trace/trace_drives.hpp"

namespace kvx10::nc {
namespace {

constexpr std::size_t block_name_size = 48;
using BlockName = char[block_name_size];

/// A module named after the time gets this behind it.
constexpr std::string_view default_name_suffix = "$j";

constexpr std::string_view extension_of(DatObjFormat format) {
  switch (format) {
    case DatObjFormat::CommaSeparated: return ".csv";
    case DatObjFormat::TabSeparated: return ".txt";
    default: return ".bin";
  }
}

bool is_text(const TraceStorage& storage) { return storage.format != DatObjFormat::Binary; }
bool is_file(const TraceStorage& storage) {
  return storage.type == DatObjType::File || storage.type == DatObjType::FileWithDate;
}

/// Checks the target, and names a module that is to be named after the time.
Result<> select_target(TraceStorage& storage) {
  switch (storage.type) {
    case DatObjType::DefaultDataModule:
      // The generated name goes into the status area itself, where the caller can read which
      // module was meant; the format check of a named module then applies as well.
      set_text(storage.DatObjName, nc_QxModDefaultNameDateTimeKey(default_name_suffix));
      [[fallthrough]];
    case DatObjType::DataModule:
      if (storage.format != DatObjFormat::Binary) return ErrorCode::DataObjectFormatInvalid;
      break;
    case DatObjType::File:
    case DatObjType::FileWithDate:
      // Relies on the order of the enumerators: a value behind TabSeparated is refused.
      if (storage.format > DatObjFormat::TabSeparated) return ErrorCode::DataObjectFormatInvalid;
      break;
    default: return ErrorCode::DataObjectTypeInvalid;
  }
  if (text_of(storage.DatObjName).empty()) return ErrorCode::DataObjectNameMissing;
  return {};
}

FileName file_of(const TraceStorage& storage, std::string_view extension) {
  return {text_of(storage.DatObjDevice), text_of(storage.DatObjName), extension,
          storage.type == DatObjType::FileWithDate};
}

/// The name of the first traced object, else one made of the drive's place in the network.
void name_block(NcList& list, const ParTraceRecord& record, const TraceDriveEntry& drive,
                std::span<char> name) {
  const ParTraceChannel& first = record.shared.configuration.Channel[drive.first_channel];
  if (const NcObj* object = find_configured_object(list, first.NcObject.get())) {
    if (const std::string_view text = object_name(*object); !text.empty()) {
      set_text(name, text);
      return;
    }
  }
  // Without an object name, a drive on interface "IF1", node 3, channel 0 becomes "IF1.ST3_Axis1":
  // channels count from 0, axes from 1.
  const NcObj& part = *own(drive.object.get());
  set_text(name, formatted("%.*s.ST%u_Axis%u", static_cast<int>(part.mod().interface().name.size()),
                           part.mod().interface().name.data(), unsigned{part.mod().node},
                           part.channel + 1U));
}

}  // namespace

RecordingTarget::RecordingTarget(NcList& list, ParTraceRecord& record)
    : list_{list}, record_{record} {}
// Defaulted here and not in the header, where Sink is only declared: destroying the unique_ptr
// needs the complete type.
RecordingTarget::RecordingTarget(RecordingTarget&&) noexcept = default;
RecordingTarget::~RecordingTarget() = default;

Result<RecordingTarget> RecordingTarget::create(NcList& list, ParTraceRecord& record) {
  TraceStorage& storage = record.shared.storage;
  if (const auto selected = select_target(storage); !selected) return selected.error();

  const TraceDrives blocks = recording_drives(record.run);
  const std::size_t header_length = sizeof(TraceDataHeader) + block_name_size * blocks.size();
  // Summed in 64 bits, as the lengths of several drives can together exceed a 32-bit length; the
  // limit is tested before the casts below.
  std::uint64_t total = header_length;
  for (const TraceDriveEntry& drive : blocks) total += drive.data_length;
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    return error_of(ErrorCode::ModuleOutOfMemory, std::numeric_limits<std::uint32_t>::max());
  }
  // Kept in the record for blocks_of, which finds the first block at this offset: for two drives,
  // sizeof(TraceDataHeader) + 96.
  record.header_length = static_cast<std::uint32_t>(header_length);
  record.data_length = static_cast<std::uint32_t>(total - header_length);

  RecordingTarget target{list, record};
  if (const auto opened = target.open(static_cast<std::uint32_t>(total)); !opened) {
    return opened.error();
  }
  auto header = ModuleMemory::allocate(header_length);
  if (!header) return header.error();
  ByteWriter writer{header->bytes()};
  const TraceDataHeader start{.length = static_cast<std::uint16_t>(header_length),
                              .manager_version = list.version,
                              .type = TraceDataType::Parameters,
                              .blocks = static_cast<std::uint32_t>(blocks.size())};
  writer.bytes(bytes_of(start));
  // The names follow the same drive order as the data, which lets blocks_of pair them by position.
  for (const TraceDriveEntry& drive : blocks) {
    const MutableBytes name = writer.take(block_name_size);
    name_block(list, record, drive, {reinterpret_cast<char*>(name.data()), name.size()});
  }
  if (const auto written = target.write(header->bytes()); !written) {
    target.complete(written);
    return written.error();
  }
  return target;
}

Result<> RecordingTarget::open(std::uint32_t length) {
  const TraceStorage& storage = record_.shared.storage;
  Destination destination;
  // A chart row takes a sample from each drive, but the drives arrive one after another, so the
  // whole recording is gathered in memory first.
  if (is_file(storage) && is_text(storage)) {
    auto memory = ModuleMemory::allocate(length);
    if (!memory) return memory.error();
    text_memory_ = std::move(*memory);
    destination = text_memory_.bytes();
  } else if (is_file(storage)) {
    destination = file_of(storage, extension_of(DatObjFormat::Binary));
  } else {
    const NewDataModule module{text_of(storage.DatObjName),
                               {.type = NcModuleType::ParameterTraceData,
                                .software_id = nc_software_id,
                                .version = list_.version}};
    // Tested before open_sink, so that a module that may not be replaced ends the upload before
    // anything is written.
    if (const auto free = check_replaceable(list_.functions, module); !free) return free;
    destination = module;
  }
  auto sink = open_sink(list_.functions, destination, length);
  if (!sink) return sink.error();
  sink_ = std::move(*sink);
  return {};
}

Result<> RecordingTarget::write(Bytes data) { return sink_->write(data); }

void RecordingTarget::complete(Result<> upload) {
  const Result<> finished = finish(upload);
  report_storage(record_, finished, ident_);
}

Result<> RecordingTarget::finish(Result<> upload) {
  // The sink is finished first and is told how the upload went; the ident and the conversion below
  // are reached only when it reports success.
  const auto stored = sink_->finish(upload);
  if (!stored) return stored.error();
  const TraceStorage& storage = record_.shared.storage;
  if (!is_file(storage)) {
    ident_ = stored->ident;
    return {};
  }
  if (!is_text(storage)) return {};
  // Moved into a local, so the memory is freed on return whatever the conversion yields. The spans
  // from blocks_of point into it and are used up before that.
  const ModuleMemory recording = std::move(text_memory_);
  return mutrc_convert_bin_to_text_file(list_.functions, storage, blocks_of(recording.bytes()));
}

// Rebuilds the borders from the lengths: with drives of 1000 and 500 bytes, the blocks start at
// header_length and header_length + 1000, and their names lie 48 bytes apart behind the fixed
// header. The result views blocks_ and names_, so it holds until the next call.
TraceBlocks RecordingTarget::blocks_of(Bytes recording) {
  const TraceDrives drives = recording_drives(record_.run);
  blocks_.clear();
  names_.clear();
  std::size_t offset = record_.header_length;
  std::size_t name_offset = sizeof(TraceDataHeader);
  for (const TraceDriveEntry& drive : drives) {
    blocks_.push_back(slice(recording, offset, drive.data_length));
    names_.push_back(text_of(slice(recording, name_offset, block_name_size)));
    offset += drive.data_length;
    name_offset += block_name_size;
  }
  // The trigger drive, when it records, makes the last block.
  const bool trigger_records =
      has_trigger_drive(record_.run) && record_.run.trigger_drive.channel_count > 0;
  return {blocks_, names_, trigger_records ? blocks_.size() - 1 : 0};
}

void report_storage(ParTraceRecord& record, const Result<>& outcome, std::uint32_t ident) {
  TraceStorage& storage = record.shared.storage;
  // On failure DatObjIdent and DatObjDone stay untouched, and storage_failed carries the outcome.
  if (!outcome) {
    set_command_error(record, outcome.error());
    record.storage_failed = true;
    return;
  }
  // Set before DatObjDone, so that the ident is in place when the storage is marked as done; for a
  // file it is 0.
  storage.DatObjIdent = ident;
  storage.DatObjDone = true;
}

void set_command_error(ParTraceRecord& record, const ErrorRecord& error) {
  if (error.empty()) return;
  // Two errors are kept: the first in error, the second in next_error. A third finds neither empty
  // and is dropped.
  ErrorRecord& free = record.run.error.empty() ? record.run.error : record.run.next_error;
  if (free.empty()) free = error;
}

}  // namespace kvx10::nc
