#include "network/storage/source.hpp"

#include "core/config/module_search.hpp"
#include "core/platform/binding.hpp"

namespace kvx10::nc {

Result<LoadedData> nc_get_datobj_data(const PlatformFunctionSet& functions, DataSource source,
                                      const FileName& name, NcModuleType type) {
  if (const auto valid = check_data_source(source); !valid) return valid.error();
  if (source == DataSource::File) {
    auto contents = read_whole_file(functions.files, name);
    if (!contents) return contents.error();
    return LoadedData{.data = contents->bytes(), .file_contents = std::move(*contents)};
  }
  const auto module = search_nc_mod(functions, name.name, type);
  if (!module) return module.error();
  return LoadedData{module->data, module->properties.id,
                    known_memory_kind(module->properties.memory)};
}

Result<> check_data_source(DataSource source) {
  if (source > DataSource::File) return ErrorCode::DataObjectTypeInvalid;
  return {};
}

}  // namespace kvx10::nc
