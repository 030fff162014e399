// Module memory and the old and the new interface, all on top of the one store.

#include "modules/image.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

using namespace platform;

ModuleStore& store() { return runtime().cabinet.modules; }

// The old interface ------------------------------------------------------------------------------

Status SS_get_tab(std::span<const ModuleImage>& table) {
  if (const Status fault = injected_fault(__func__)) return fault;
  table = store().table();
  return status::ok;
}

Status MO_modul_search(const PackedModuleName& name, std::uint16_t& index, ModuleImage& image) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const DataObjectId id = store().id_of(unpack_name(name).value_or(""));
  if (id == 0) return status::not_found;
  index = static_cast<std::uint16_t>(id - 1);
  image = store().table()[index];
  return status::ok;
}

Status QX_install(void* image, std::uint8_t /*mode*/, std::uint16_t& index) {
  if (const Status fault = injected_fault(__func__)) return fault;
  DataObjectId id = 0;
  if (const Status refusal = store().install(image, id)) return refusal;
  index = static_cast<std::uint16_t>(id - 1);
  return status::ok;
}

// The new interface: a handle is the module's id -------------------------------------------------

StoredModule* module_of(ModuleHandle handle) { return store().find(to_underlying(handle)); }

ModuleView view_of(ModuleHandle handle) {
  const StoredModule* module = module_of(handle);
  return module != nullptr ? module->view() : ModuleView{};
}

ModuleHandle moGetNext(ModuleHandle previous) {
  const ModuleHandle next{to_underlying(previous) + 1};
  return module_of(next) != nullptr ? next : ModuleHandle::None;
}

ModuleHandle moGetFirst() { return moGetNext(ModuleHandle::None); }

ModuleHandle moFindByName(const char* name) {
  if (injected_fault(__func__) || name == nullptr) return ModuleHandle::None;
  return ModuleHandle{store().id_of(name)};
}

DataObjectId moHandleToDataObjId(ModuleHandle handle) {
  return module_of(handle) != nullptr ? to_underlying(handle) : 0;
}

const char* moGetNameRef(ModuleHandle handle) {
  const StoredModule* module = module_of(handle);
  return module != nullptr ? module->name.c_str() : "";
}

ModuleImage moGetModulePtr(ModuleHandle handle) { return view_of(handle).image; }
ModuleKind moGetType(ModuleHandle handle) { return view_of(handle).kind(); }
MemoryKind moGetMemType(ModuleHandle handle) { return view_of(handle).memory; }
std::uint8_t moGetVersion(ModuleHandle handle) { return view_of(handle).stamp().version_high; }
std::uint8_t moGetRevision(ModuleHandle handle) { return view_of(handle).stamp().version_low; }

Status moAttach(ModuleHandle handle) {
  if (const Status fault = injected_fault(__func__)) return fault;
  StoredModule* module = module_of(handle);
  if (module == nullptr) return status::not_found;
  ++module->attachments;
  return status::ok;
}

Status moDetach(ModuleHandle handle) {
  if (const Status fault = injected_fault(__func__)) return fault;
  StoredModule* module = module_of(handle);
  if (module == nullptr || module->attachments == 0) return status::not_found;
  --module->attachments;
  return status::ok;
}

Status moOffset(ModuleHandle handle, std::uint16_t section, std::uint32_t& offset) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const Bytes image = view_of(handle).image;
  const auto contents = find_section(image, section);
  if (!contents) return status::damaged_module;
  offset = static_cast<std::uint32_t>(contents->data() - image.data());
  return status::ok;
}

Status moReadS(ModuleHandle handle, std::uint16_t section, std::uint32_t offset,
               MutableBytes destination) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto contents = find_section(view_of(handle).image, section);
  if (!contents || !contains(*contents, offset, destination.size())) return status::damaged_module;
  copy_bytes(destination, contents->subspan(offset));
  return status::ok;
}

Status QX_installEx(void* image, std::uint8_t /*mode*/, std::uint32_t /*flags*/,
                    ModuleHandle& handle) {
  if (const Status fault = injected_fault(__func__)) return fault;
  DataObjectId id = 0;
  const Status result = store().install(image, id);
  handle = ModuleHandle{id};
  return result;
}

}  // namespace

void ModuleStore::offer(SymbolRegistry& registry) {
  registry.add(symbols::SS_get_tab, SS_get_tab);
  registry.add(symbols::MO_modul_search, MO_modul_search);
  registry.add(symbols::QX_install, QX_install);
  registry.add(symbols::moGetFirst, moGetFirst);
  registry.add(symbols::moGetNext, moGetNext);
  registry.add(symbols::moFindByName, moFindByName);
  registry.add(symbols::moHandleToDataObjId, moHandleToDataObjId);
  registry.add(symbols::moGetNameRef, moGetNameRef);
  registry.add(symbols::moGetModulePtr, moGetModulePtr);
  registry.add(symbols::moGetType, moGetType);
  registry.add(symbols::moGetMemType, moGetMemType);
  registry.add(symbols::moGetVersion, moGetVersion);
  registry.add(symbols::moGetRevision, moGetRevision);
  registry.add(symbols::moAttach, moAttach);
  registry.add(symbols::moDetach, moDetach);
  registry.add(symbols::moOffset, moOffset);
  registry.add(symbols::moReadS, moReadS);
  registry.add(symbols::QX_installEx, QX_installEx);
}

}  // namespace kvx10::host

namespace kvx10::platform {

using host::injected_fault;
using host::store;

MemoryKind MEM_gettyp(const void* image) {
  const host::StoredModule* module = store().find_image(image);
  return module != nullptr ? module->memory : MemoryKind::Unknown;
}

Status QxmAllocModuleMemory(std::size_t size, MemoryKind kind, void*& memory) {
  memory = nullptr;
  if (const Status fault = injected_fault(__func__)) return fault;
  if (kind == MemoryKind::Unknown) return status::invalid_argument;
  if (size > host::MemoryPool::largest_block) return status::out_of_memory;
  memory = store().allocate(size, kind);
  return status::ok;
}

Status QxmFlushModuleMemory(void* memory) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return store().is_allocated(memory) ? status::ok : status::not_found;
}

Status QxmFreeModuleMemory(void* memory) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return store().free(memory);
}

}  // namespace kvx10::platform
