#include "network/services/recordings.hpp"

#include <array>

#include "core/records/records.hpp"
#include "network/storage/sink.hpp"

namespace kvx10::nc {
namespace {

Result<Destination> destination_of(const NcList& list, const TraceStorage& request) {
  if (request.type > DatObjType::FileWithDate) return ErrorCode::DataObjectTypeInvalid;
  if (request.format != DatObjFormat::Binary) return ErrorCode::DataObjectFormatInvalid;
  const std::string_view name = text_of(request.DatObjName);
  if (name.empty()) return ErrorCode::DataObjectNameMissing;
  if (request.type != DatObjType::DataModule) {
    return Destination{FileName{text_of(request.DatObjDevice), name, ".bin",
                                request.type == DatObjType::FileWithDate}};
  }
  const NewDataModule module{
      name,
      {.type = NcModuleType::NetworkTrace, .software_id = nc_software_id, .version = list.version}};
  if (const auto free = check_replaceable(list.functions, module); !free) return free.error();
  return Destination{module};
}

void set_running(NcList& list, bool running) {
  const CriticalSection section{list.locks.net_trace};
  list.net_trace.set_running(running);
}

/// The application may have switched the trace on or off meanwhile.
void resume(NcList& list) { set_running(list, list.network_trace_structure.trace_on != 0); }

}  // namespace

Result<> rzt_cmd_create_datmo(NcList& list, DataModuleRequest* request) {
  if (request == nullptr) return ErrorCode::CreateStructureAddressZero;
  const std::string_view name = text_of(request->name);
  if (name.empty()) return ErrorCode::CreateNameMissing;
  if (!request->data) return ErrorCode::CreateDataAddressZero;
  if (request->length == 0) return ErrorCode::CreateDataLengthZero;

  const auto software_id = static_cast<std::uint8_t>(request->software_word >> 8);
  const NewDataModule module{
      .name = name,
      .descriptor = {.type = NcModuleType{request->module_type},
                     .software_id = software_id != 0 ? software_id : nc_software_id,
                     .version = written_module_version},
      .version = request->version};
  if (const auto free = check_replaceable(list.functions, module); !free) return free;
  const auto stored =
      store(list.functions, module, {request->data.as<const std::uint8_t>(), request->length});
  if (!stored) return stored.error();
  request->data_object_id = stored->ident;
  request->done = true;
  return {};
}

Result<> rzt_cmd_save_network_trace(NcList& list, TraceStorage& request) {
  const auto destination = destination_of(list, request);
  if (!destination) return destination.error();

  const TraceDataHeader header{.manager_version = list.version, .type = TraceDataType::Network};
  set_running(list, false);
  const auto stored =
      store(list.functions, *destination, bytes_of(header), list.net_trace.buffer());
  resume(list);
  if (!stored) return stored.error();

  if (request.type == DatObjType::DataModule) request.DatObjIdent = stored->ident;
  request.DatObjDone = 1;
  return {};
}

void rzt_cmd_reset_network_trace(NcList& list) {
  // Clearing takes long, so the writers are kept out by the pause and not by the lock.
  set_running(list, false);
  list.net_trace.clear();
  NetTraceGlobal& structure = list.network_trace_structure;
  structure.start_index_set = structure.reserved_3 = structure.reset_pending = 0;
  resume(list);
}

}  // namespace kvx10::nc
