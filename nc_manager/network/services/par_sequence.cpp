/*
 * Converts the entries of an application's parameter sequence into a flat series of fixed-size
 * records. The request's memory is first read as a parameter list, then each entry is checked and
 * converted by the list code and appended as one or two records. Errors of the list code are
 * renumbered on the way out. The first bad entry ends the conversion, and the caller gets its
 * error and no partial records.
 */
#include "network/services/par_sequence.hpp"

#include <utility>

#include <kvx10/dfb.hpp>

#include "core/commands/list_entries.hpp"
#include "core/parameters/par_data.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/services/user_data.hpp"

namespace kvx10::nc {
namespace {

constexpr std::size_t record_data_size = 4;
constexpr std::size_t record_size = sizeof(ParId) + record_data_size;

/// A sequence has the entries of a parameter list, but error numbers of its own.
constexpr std::pair<ErrorCode, ErrorCode> sequence_errors[] = {
    {ErrorCode::ListValueAddressZero, ErrorCode::SequenceDataAddressZero},
    {ErrorCode::ListTextTooLong, ErrorCode::SequenceTextTooLong},
    {ErrorCode::ListTextNotConvertible, ErrorCode::SequenceTextNotConvertible},
    {ErrorCode::ListDataTooLong, ErrorCode::SequenceDataTooLong}};

ErrorRecord as_sequence_error(ErrorRecord error) {
  // The additional information says who used the reserved ParID, so it must name the sequence and
  // not the list.
  if (error.number == ErrorCode::ParIdReserved) error.info = to_underlying(ParIdUser::Sequence);
  // Numbers that are not in the table pass through unchanged.
  for (const auto& [of_list, of_sequence] : sequence_errors) {
    if (error.number == of_list) error.number = of_sequence;
  }
  return error;
}

void append_record(std::vector<std::uint8_t>& records, ParId par_id, Bytes data) {
  // The new bytes are zeros, so a value shorter than four bytes is padded. A two-byte value 0x1234
  // is stored as 34 12 00 00 behind its ParID.
  records.resize(records.size() + record_size);
  ByteWriter{std::span{records}.last(record_size)}.le(par_id).bytes(data);
}

void append_entry(std::vector<std::uint8_t>& records, const EntryToWrite& entry) {
  append_record(records, entry.par_id, entry.value);
  // The length of the ParID decides, not the contents, so a long value gets its second record even
  // if the further bytes are zero. ParIDs that decode as function block parameters stay with one
  // record.
  if (len_par_dat(entry.par_id) > record_data_size && !decode_dfb_par_id(entry.par_id)) {
    append_record(records, ParId::None, slice(Bytes{entry.value}, record_data_size));
  }
}

Result<ListTransfer> entries_of(const DatBlockUser& request, bool allow_reserved) {
  const auto memory = user_memory_of(request);
  if (!memory) return memory.error();
  const auto format = static_cast<ParListFormat>(request.format);
  // The raw number is tested as well, because the cast can drop its upper bits and make an invalid
  // format look like a known one. An entry size of 0 marks an unknown format.
  if (request.format > 0xFF || entry_size(format) == 0) {
    // No entry can be located without a format, so the error names index 0 and the ParID at the
    // start of the memory.
    return error_of(ErrorCode::SequenceFormatInvalid, 0, load_le<ParId>(*memory));
  }
  // The division rounds down: 20 bytes of 8-byte entries give two entries, and the last 4 bytes
  // are not looked at.
  return ListTransfer{.format = format,
                      .entries = *memory,
                      .count = memory->size() / entry_size(format),
                      .allows_reserved = allow_reserved};
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_par_sequence(NcObj& axis, const DatBlockUser& request,
                                                      bool allow_reserved) {
  const auto entries = entries_of(request, allow_reserved);
  if (!entries) return entries.error();

  std::vector<std::uint8_t> records;
  for (std::size_t index = 0; index < entries->count; ++index) {
    ErrorRecord error;
    const auto entry = entry_to_write(*entries, index, error);
    if (!entry) return as_sequence_error(error);
    append_entry(records, *entry);
    // With this setting on, each entry that was converted is also written to the network trace,
    // under the type and channel of the axis.
    if (axis.list().config.settings.trace_action_calls) {
      wr_net_trace(axis.mod(), TraceId::SequenceEntry, entry->par_id, entry->value,
                   {axis.type, axis.channel});
    }
  }
  return records;
}

}  // namespace kvx10::nc
