/// Sends an XML parameter table to a drive, or refreshes its values from the drive.
/// For the idle task.
#pragma once

#include <cstdint>
#include <string_view>

#include <kvx10/bytes.hpp>

#include "core/errors/result.hpp"
#include "network/storage/sink.hpp"

namespace kvx10::nc {

struct NcObj;
struct TransferRecord;

/// Success sets the count and the `done` of the request. The first error or warning ends them.
Result<> rzt_cmd_xml_kvx_par_download(NcObj& axis, const TransferRecord& transfer);
Result<> rzt_cmd_xml_kvx_par_upload(NcObj& axis, const TransferRecord& transfer);

struct UploadedTable {
  Stored stored;
  std::uint32_t parameter_count = 0;
};

/// Stores a copy of `table` with the drive's values in place of its own.
Result<UploadedTable> rzt_cmd_xml_kvx_par_upload_execute(NcObj& axis, Bytes table,
                                                         bool allow_reserved,
                                                         const Destination& destination);

[[nodiscard]] NewDataModule par_table_module(std::string_view name, platform::MemoryKind memory);

/// The NC-system version of the object's drive.
[[nodiscard]] std::uint16_t system_version_of(const NcObj& object);

}  // namespace kvx10::nc
