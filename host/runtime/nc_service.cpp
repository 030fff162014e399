/*
 * Gives access to the NC manager's objects and to the NC data modules in the store. `ncalloc` and
 * `ncaccess` look up the manager in the anchor's list on every call and pass the request on to its
 * entries. The `ncda` functions work on the stored modules themselves: `ncda_id` turns a name into
 * an ident, which `ncda_inf` and `ncda_wr` take.
 */
#include <kvx10/platform/nc_service.hpp>

#include "modules/image.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::platform {
namespace {

using host::injected_fault;
using host::runtime;

/// Null unless an NC manager has published itself.
const RpsListElement* find_manager() {
  const RpsListElement* element = runtime().anchor.first_list_element;
  // The revision is checked before any other field of the element is read; a list of another
  // revision counts as having no manager.
  if (element != nullptr && element->revision != RpsListElement::current_revision) return nullptr;
  while (element != nullptr && element->software_id != RpsListElement::nc_manager_id) {
    element = element->next;
  }
  // A manager without its `nc_list` counts as absent, because both callers hand that list to its
  // entries.
  return element != nullptr && element->nc_list != nullptr ? element : nullptr;
}

host::StoredModule* find_data_module(DataObjectId ident) {
  host::StoredModule* module = runtime().cabinet.modules.find(ident);
  // The ident of a module of another kind is treated like an unknown one.
  return module != nullptr && module->view().kind() == ModuleKind::NcData ? module : nullptr;
}

Status ncda_wr(DataObjectId ident, const void* data, std::uint32_t length, std::uint32_t offset) {
  if (const Status fault = injected_fault(__func__)) return fault;
  host::StoredModule* module = find_data_module(ident);
  if (module == nullptr) return status::not_found;
  const Bytes section = module->view().data();
  if (section.empty() || !contains(section, offset, length)) return status::invalid_argument;
  // The view is only for reading, so the place is worked out again as an index into the image: a
  // section that begins at byte 96 and an offset of 4 give 100.
  const auto start = static_cast<std::size_t>(section.data() - module->image.data()) + offset;
  copy_bytes(slice(MutableBytes{module->image}, start, length),
             {static_cast<const std::uint8_t*>(data), length});
  // Follows the copy, so that the check words are renewed for the bytes just written.
  host::write_check_words(module->image, start, length);
  return status::ok;
}

}  // namespace

Status ncalloc(std::uint16_t interface_word, std::uint16_t node_word, std::uint16_t object_type,
               std::uint16_t code, void*& result) {
  // Cleared ahead of every early return, so that a failed call leaves no old pointer behind.
  result = nullptr;
  if (const Status fault = injected_fault(__func__)) return fault;
  const RpsListElement* manager = find_manager();
  if (manager == nullptr || manager->ncalloc_hw == nullptr) return status::no_nc_manager;
  return manager->ncalloc_hw(interface_word, node_word, object_type, code, result,
                             manager->nc_list);
}

Status ncaccess(std::uint8_t mode, const char* name, void*& result) {
  result = nullptr;
  if (const Status fault = injected_fault(__func__)) return fault;
  const RpsListElement* manager = find_manager();
  if (manager == nullptr || manager->ncaccess_hw == nullptr) return status::no_nc_manager;
  if (name == nullptr) return status::invalid_name;
  return manager->ncaccess_hw(mode, name, result, manager->nc_list);
}

Status ncda_id(std::uint8_t nc_module_type, const char* name, DataObjectId& ident) {
  ident = 0;
  if (const Status fault = injected_fault(__func__)) return fault;
  if (name == nullptr) return status::invalid_name;
  const DataObjectId id = runtime().cabinet.modules.id_of(name);
  const host::StoredModule* module = find_data_module(id);
  // The type has to match as well: a data module of the right name but another type is not found.
  if (module == nullptr || module->view().descriptor().type != NcModuleType{nc_module_type}) {
    return status::not_found;
  }
  ident = id;
  return status::ok;
}

Status ncda_inf(DataObjectId ident, const std::uint8_t*& data, std::uint32_t& length,
                MemoryKind& memory) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const host::StoredModule* module = find_data_module(ident);
  if (module == nullptr) return status::not_found;
  const auto section = host::find_section(module->image, data_section);
  if (!section) return status::damaged_module;
  // Points to the stored data, not to a copy. On failure the outputs keep their old values, unlike
  // in `ncda_id`.
  data = section->data();
  length = static_cast<std::uint32_t>(section->size());
  memory = module->memory;
  return status::ok;
}

}  // namespace kvx10::platform

namespace kvx10::host {

// `ncda_wr` is local to this file, so callers elsewhere reach it only by its registered name.
void offer_nc_service(SymbolRegistry& registry) {
  registry.add(platform::symbols::ncalloc, platform::ncalloc);
  registry.add(platform::symbols::ncda_wr, platform::ncda_wr);
}

}  // namespace kvx10::host
