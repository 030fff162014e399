#include "core/config/module_search.hpp"

#include <string>

#include <kvx10/arithmetic.hpp>
#include <kvx10/platform/status.hpp>

#include "core/platform/binding.hpp"

namespace kvx10::nc {
namespace {

using platform::ModuleHandle;
using platform::ModuleImage;
namespace status = platform::status;

/// The old interface has only the image, so all else comes from its header.
ModuleProperties properties_of(ModuleImage image, std::size_t index) {
  ModuleHeader header;
  copy_padded(mutable_bytes_of(header), image);
  Bytes description;
  platform::MO_read(image, description_section, description);
  ModuleStamp stamp;
  copy_bytes(mutable_bytes_of(stamp), description);

  ModuleProperties module{.image = image,
                          .id = static_cast<platform::DataObjectId>(index + 1),
                          .version = stamp.version(),
                          .kind = platform::ModuleKind{header.kind},
                          .memory = platform::MEM_gettyp(image.data())};
  platform::conv_qxstr2asc(header.name, module.name);
  return module;
}

ModuleProperties get_ncmod_properties_by_handle(const NewModuleFunctions& store,
                                                ModuleHandle handle) {
  ModuleProperties module{.image = store.moGetModulePtr(handle),
                          .id = store.moHandleToDataObjId(handle),
                          .version = static_cast<std::uint16_t>(store.moGetVersion(handle) << 8 |
                                                                store.moGetRevision(handle)),
                          .kind = store.moGetType(handle),
                          .memory = store.moGetMemType(handle)};
  if (const char* name = store.moGetNameRef(handle)) set_text(module.name, name);
  return module;
}

std::optional<ModuleProperties> find_module(const OldModuleFunctions& store, const char* name) {
  platform::PackedModuleName packed{};
  std::uint16_t index = 0;
  ModuleImage image;
  if (platform::conv_asc2qxstr(name, packed) != status::ok ||
      store.MO_modul_search(packed, index, image) != status::ok) {
    return std::nullopt;
  }
  return properties_of(image, index);
}

std::optional<ModuleProperties> find_module(const NewModuleFunctions& store, const char* name) {
  const ModuleHandle handle = store.moFindByName(name);
  if (handle == ModuleHandle::None) return std::nullopt;
  return get_ncmod_properties_by_handle(store, handle);
}

std::vector<ModuleProperties> all_modules(const OldModuleFunctions& store) {
  std::vector<ModuleProperties> modules;
  std::span<const ModuleImage> table;
  if (store.SS_get_tab(table) != status::ok) return modules;
  for (const ModuleImage image : table) modules.push_back(properties_of(image, modules.size()));
  return modules;
}

std::vector<ModuleProperties> all_modules(const NewModuleFunctions& store) {
  std::vector<ModuleProperties> modules;
  for (ModuleHandle handle = store.moGetFirst(); handle != ModuleHandle::None;
       handle = store.moGetNext(handle)) {
    modules.push_back(get_ncmod_properties_by_handle(store, handle));
  }
  return modules;
}

}  // namespace

Result<Bytes> ModuleProperties::read_section(std::uint16_t number, ErrorCode unreadable) const {
  Bytes section;
  const platform::Status read = platform::MO_read(image, number, section);
  if (read != status::ok) return error_of(unreadable, read);
  return section;
}

Result<NcDescriptor> ModuleProperties::read_descriptor(ErrorCode unreadable) const {
  const auto section = read_section(description_section, unreadable);
  if (!section) return section.error();

  // Only the type and the software id are sure to be there.
  const Bytes bytes = slice(*section, offsetof(NcModuleDescription, descriptor));
  if (bytes.size() <= offsetof(NcDescriptor, software_id)) {
    return error_of(unreadable, status::damaged_module);
  }
  NcDescriptor descriptor;
  copy_padded(mutable_bytes_of(descriptor), bytes);
  return descriptor;
}

std::optional<ModuleProperties> get_ncmod_properties_by_name(const PlatformFunctionSet& functions,
                                                             std::string_view name) {
  const std::string terminated{name};
  return functions.uses_old_modules ? find_module(functions.old_modules, terminated.c_str())
                                    : find_module(functions.new_modules, terminated.c_str());
}

Result<NcDescriptor> check_nc_module_type(const ModuleProperties& module, NcModuleType type,
                                          const SearchErrors& errors) {
  if (!module.is_nc_data()) return errors.not_a_data_module;
  const auto descriptor = module.read_descriptor(errors.type_unreadable);
  if (descriptor && descriptor->type != type) {
    return error_of(errors.wrong_type, to_underlying(type) << 8 | to_underlying(descriptor->type));
  }
  return descriptor;
}

Result<NcDataModule> search_nc_mod(const PlatformFunctionSet& functions, std::string_view name,
                                   NcModuleType type, const SearchErrors& errors) {
  const auto module = get_ncmod_properties_by_name(functions, name);
  if (!module) return errors.missing;
  const auto descriptor = check_nc_module_type(*module, type, errors);
  if (!descriptor) return descriptor.error();
  const auto data = module->read_section(data_section, errors.data_unreadable);
  if (!data) return data.error();
  if (data->empty()) return error_of(errors.empty, data_section);
  return NcDataModule{*module, *descriptor, *data};
}

std::vector<NcDataModule> search_all_nc_mods(const PlatformFunctionSet& functions,
                                             NcModuleType type, std::uint8_t software_id) {
  const auto modules = functions.uses_old_modules ? all_modules(functions.old_modules)
                                                  : all_modules(functions.new_modules);
  std::vector<NcDataModule> found;
  for (const ModuleProperties& module : modules) {
    const auto descriptor = check_nc_module_type(module, type);
    if (!descriptor || !is_one_of(software_id, any_software_id, descriptor->software_id)) continue;
    const auto data = module.read_section(data_section, ErrorCode::DataModuleDataUnreadable);
    found.push_back({module, *descriptor, data ? *data : Bytes{}});
  }
  return found;
}

}  // namespace kvx10::nc
