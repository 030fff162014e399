#include "network/services/user_data.hpp"

#include "core/records/records.hpp"

namespace kvx10::nc {

Result<MutableBytes> user_memory_of(const DatBlockUser& request) {
  if (!request.data) return ErrorCode::BlockDataAddressZero;
  if (request.length == 0) return ErrorCode::BlockDataLengthZero;
  return MutableBytes{request.data.as<std::uint8_t>(), request.length};
}

Result<LoadedData> load_user_data(const NcList& list, const DatBlockUser& request,
                                  NcModuleType type) {
  const std::string_view name = text_of(request.name);
  if (name.empty()) {
    const auto memory = user_memory_of(request);
    if (!memory) return memory.error();
    return LoadedData{.data = *memory};
  }
  auto module = nc_get_datobj_data(list.functions, DataSource::DataObject, {.name = name}, type);
  if (module && request.data) return ErrorCode::BlockNameAndAddress;
  return module;
}

FileName stored_name_of(const DataBlockService& request) {
  return {.device = text_of(request.device), .name = text_of(request.name)};
}

void report_done(DataBlockService& service, const Stored& where, std::size_t length) {
  service.ident = where.ident;
  service.data = where.data;
  service.length = static_cast<std::uint32_t>(length);
  service.done = 1;
}

}  // namespace kvx10::nc
