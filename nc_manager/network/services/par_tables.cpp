/*
 * Transfers XML parameter tables between storage and a drive. A download walks through the table
 * and writes each parameter that applies to the running system. An upload walks through the same
 * kind of table, reads the current values from the drive and puts them in place of the old ones,
 * so that the rest of the text survives unchanged. The request comes either from the axis
 * structure or from a user structure, and the results go back to the one it came from.
 */
#include "network/services/par_tables.hpp"

#include <string>
#include <vector>

#include "core/records/records.hpp"
#include "network/services/drive_access.hpp"
#include "network/services/user_data.hpp"
#include "network/services/xml_par_table.hpp"
#include "network/storage/source.hpp"

namespace kvx10::nc {
namespace {

Result<> write_parameter(DriveAccess& drive, const TableParameter& parameter, bool allow_reserved) {
  const auto data = parameter.convert(allow_reserved);
  if (!data) return data.error();
  // Short values travel in a single request. Long ones go as a block with the converted length,
  // and bytes that the table's text lacks are sent as zeros.
  if (!data->is_long()) return drive.write_bytes(parameter.par_id, data->bytes());
  return drive.write_block(parameter.par_id, parameter.value_bytes(), data->length);
}

/// Returns the number of parameters written.
Result<std::uint32_t> rzt_cmd_xml_kvx_par_download_execute(NcObj& axis, Bytes table,
                                                           bool allow_reserved) {
  DriveAccess drive{axis};
  KvxParXmlReader reader{table};
  std::uint32_t count = 0;
  while (const auto parameter = reader.rd_next_xml_kvx_par()) {
    // Parameters for other system versions are skipped without an error and are not counted.
    if (!parameter->applies_to(system_version_of(axis))) continue;
    const auto written = write_parameter(drive, *parameter, allow_reserved);
    // The first failure ends the download. What was written before it stays in the drive.
    if (!written) return written.error();
    ++count;
  }
  // The reader also stops at a faulty spot in the table, so the end of the loop alone does not
  // mean that the whole table was read.
  if (!reader.outcome()) return reader.outcome().error();
  return count;
}

Result<std::string> read_long_text(DriveAccess& drive, ParId par_id) {
  const auto length = drive.open_read(par_id);
  if (!length) return length.error();
  // The buffer has the length of the ParID and starts as zeros, so a shorter block leaves zeros
  // behind its text.
  std::vector<std::uint8_t> value(len_par_dat(par_id));
  ByteWriter writer{value};
  const auto read = drive.read_segments(*length, [&writer](Bytes segment) {
    writer.bytes(segment);
    return Result<>{};
  });
  if (!read) return read.error();
  return std::string{text_of(Bytes{value})};
}

Result<std::string> read_value_text(DriveAccess& drive, const TableParameter& parameter) {
  const ParId par_id = parameter.par_id;
  // The known length of the ParID decides whether a block must be opened; the drive is not asked
  // first.
  if (len_par_dat(par_id) > max_direct_value_size) return read_long_text(drive, par_id);
  ParValue value{};
  if (const auto read = drive.read_bytes(par_id, value); !read) return read.error();
  const auto text = convert_rd_dat_to_text(par_id, value);
  if (!text) return parameter.not_convertible();
  // The text is copied, because the converted value lives only in this function.
  return std::string{text->text()};
}

/// Copies a table and replaces values on the way.
class TableRewriter {
 public:
  // The table is only viewed and must outlive the rewriter.
  explicit TableRewriter(Bytes table) : rest_{text_of(table)} {}

  /// False when the new value would not stay inside the quotes of the old one.
  bool replace(std::string_view old_value, std::string_view new_value) {
    // The old value must be a slice of this very table and lie behind the values already replaced,
    // since its position is the distance between two pointers. With ID="5" left and 12 as the new
    // value, the position is 4: ID=" and 12 are appended, and the rest starts at the closing
    // quote.
    const auto position = static_cast<std::size_t>(old_value.data() - rest_.data());
    // The character before the value shows which kind of quote encloses it; the other kind may
    // occur in the new value.
    const char quote = rest_[position - 1];
    if (!is_one_of(quote, '"', '\'') || new_value.find(quote) != std::string_view::npos)
      return false;
    text_.append(rest_.substr(0, position)).append(new_value);
    rest_.remove_prefix(position + old_value.size());
    return true;
  }

  // Appends what follows the last replaced value and gives the text away, so it comes last and
  // only once.
  std::string finish() { return std::move(text_.append(rest_)); }

 private:
  std::string_view rest_;
  std::string text_;
};

Result<> refresh(DriveAccess& drive, const TableParameter& parameter, TableRewriter& table) {
  // This one chooses what the parameters behind it refer to, so it goes the other way.
  if (parameter.par_id == ParId::TableUploadSelector)
    return write_parameter(drive, parameter, false);
  const auto value = read_value_text(drive, parameter);
  if (!value) return value.error();
  if (!table.replace(parameter.value, *value)) return parameter.not_convertible();
  return {};
}

/// Where a table lies. The texts are slices of the caller's request.
struct TableName {
  DataSource source = DataSource::DataObject;
  FileName name;
};

TableName name_of(const TransferRecord& transfer) {
  // The axis structure takes precedence. A user request always names a data object here, never a
  // file.
  if (transfer.axis != nullptr) {
    return {transfer.axis->data_block.source, stored_name_of(transfer.axis->data_block)};
  }
  return {.name = {.name = text_of(transfer.user->name)}};
}

Result<LoadedData> load_table(const NcList& list, const TransferRecord& transfer) {
  if (transfer.axis == nullptr && transfer.user == nullptr) {
    return ErrorCode::BlockStructureAddressZero;
  }
  const auto [source, name] = name_of(transfer);
  // A download for a user can take its table straight from memory and needs no name. An upload has
  // to store its result under one.
  const bool may_be_in_memory =
      transfer.axis == nullptr && transfer.kind == TransferKind::TableDownload;
  if (name.name.empty() && !may_be_in_memory) return ErrorCode::ParTableNameMissing;
  if (transfer.axis == nullptr) {
    return load_user_data(list, *transfer.user, NcModuleType::ParameterTable);
  }
  return nc_get_datobj_data(list.functions, source, name, NcModuleType::ParameterTable);
}

void report_done(const TransferRecord& transfer, const Stored& table, std::uint32_t count) {
  if (transfer.axis != nullptr) return nc::report_done(transfer.axis->data_block, table, count);
  // The id is entered only for an upload, which has created a new object; a download leaves the
  // field alone.
  if (transfer.kind == TransferKind::TableUpload) transfer.user->data_object_id = table.ident;
  transfer.user->transferred = count;
  // The flag comes last, after the values that it announces.
  transfer.user->done = true;
}

}  // namespace

Result<> rzt_cmd_xml_kvx_par_download(NcObj& axis, const TransferRecord& transfer) {
  const auto table = load_table(axis.list(), transfer);
  if (!table) return table.error();
  const auto count =
      rzt_cmd_xml_kvx_par_download_execute(axis, table->data, transfer.allows_reserved);
  // After an error nothing is reported as done, not even the number of parameters written up to
  // then.
  if (count) report_done(transfer, {table->id, table->lasting_address()}, *count);
  return count.error();
}

Result<> rzt_cmd_xml_kvx_par_upload(NcObj& axis, const TransferRecord& transfer) {
  const auto table = load_table(axis.list(), transfer);
  if (!table) return table.error();
  // The name is taken apart only after loading, which has already refused a transfer without any
  // structure.
  const auto [source, name] = name_of(transfer);
  const bool to_file = source == DataSource::File;
  // The result goes back under the name of the table it was read from, and a module also keeps its
  // kind of memory.
  const Destination destination =
      to_file ? Destination{name} : par_table_module(name.name, table->memory);

  const auto uploaded =
      rzt_cmd_xml_kvx_par_upload_execute(axis, table->data, transfer.allows_reserved, destination);
  if (!uploaded) return uploaded.error();
  // A file has no data-object id or address to report, so an empty record stands for it.
  report_done(transfer, to_file ? Stored{} : uploaded->stored, uploaded->parameter_count);
  return {};
}

Result<UploadedTable> rzt_cmd_xml_kvx_par_upload_execute(NcObj& axis, Bytes table,
                                                         bool allow_reserved,
                                                         const Destination& destination) {
  DriveAccess drive{axis};
  KvxParXmlReader reader{table};
  // Reader and rewriter must work on the same bytes, because the values found by the one are
  // located by address in the other.
  TableRewriter rewriter{table};
  while (const auto parameter = reader.rd_next_xml_kvx_par()) {
    // The check for reserved ParIDs covers parameters of other system versions too; only the
    // reading from the drive is left out for those, and their old values remain.
    auto step = check_not_reserved(parameter->par_id, ParIdUser::Table, allow_reserved);
    if (step && parameter->applies_to(system_version_of(axis))) {
      step = refresh(drive, *parameter, rewriter);
    }
    if (!step) return step.error();
  }
  if (!reader.outcome()) return reader.outcome().error();

  // Storing waits until every value has been read, so a failed upload leaves the old table
  // untouched.
  const auto stored = store(axis.list().functions, destination, bytes_of_text(rewriter.finish()));
  if (!stored) return stored.error();
  // This number is the reader's own count, whereas a download counts what it has written.
  return UploadedTable{*stored, reader.count()};
}

NewDataModule par_table_module(std::string_view name, platform::MemoryKind memory) {
  return {.name = name,
          .descriptor = {.type = NcModuleType::ParameterTable, .version = written_module_version},
          .memory = known_memory_kind(memory)};
}

// Both directions compare a parameter with this version to decide whether it applies.
std::uint16_t system_version_of(const NcObj& object) {
  return object.mod().net.startup.operating_system.version;
}

}  // namespace kvx10::nc
