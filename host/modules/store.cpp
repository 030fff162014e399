#include "modules/store.hpp"

#include <algorithm>
#include <stdexcept>

#include "modules/image.hpp"

namespace kvx10::host {

using namespace platform;

DataObjectId ModuleStore::put(Buffer image, MemoryKind memory) {
  const std::string name = ModuleView{image}.name();
  if (name.empty()) throw std::invalid_argument{"a module has no valid name in its header"};
  StoredModule* place = find(name);
  if (place == nullptr) {
    place = &modules_.emplace_back();
  } else {
    replaced_.push_back(std::move(place->image));
  }
  *place = {name, std::move(image), memory};
  update_table();
  return id_of(name);
}

void ModuleStore::remove(std::string_view name) {
  std::erase_if(modules_, [&](const StoredModule& module) { return module.name == name; });
  update_table();
}

void ModuleStore::update_table() {
  table_.clear();
  for (const StoredModule& module : modules_) table_.emplace_back(module.image);
}

DataObjectId ModuleStore::id_of(std::string_view name) const {
  const auto module = std::ranges::find(modules_, name, &StoredModule::name);
  return module != modules_.end() ? static_cast<DataObjectId>(module - modules_.begin() + 1) : 0;
}

StoredModule* ModuleStore::find(DataObjectId id) {
  return id != 0 && id <= modules_.size() ? &modules_[id - 1] : nullptr;
}

const StoredModule* ModuleStore::find_image(const void* image) const {
  const auto module = std::ranges::find_if(
      modules_, [&](const StoredModule& candidate) { return candidate.image.data() == image; });
  return module != modules_.end() ? &*module : nullptr;
}

void* ModuleStore::allocate(std::size_t size, MemoryKind kind) {
  return allocations_.emplace_back(Allocation{Buffer(std::max<std::size_t>(size, 1)), kind})
      .bytes.data();
}

auto ModuleStore::allocation_at(const void* memory) const -> std::list<Allocation>::const_iterator {
  return std::ranges::find_if(
      allocations_, [&](const Allocation& block) { return block.bytes.data() == memory; });
}

bool ModuleStore::is_allocated(const void* memory) const {
  return allocation_at(memory) != allocations_.end();
}

Status ModuleStore::free(const void* memory) {
  if (!is_allocated(memory)) return status::not_found;
  allocations_.erase(allocation_at(memory));
  return status::ok;
}

Status ModuleStore::install(const void* memory, DataObjectId& id) {
  const auto block = allocation_at(memory);
  if (block == allocations_.end()) return status::not_found;
  const auto header = header_of(block->bytes);
  if (!header || header->length < sizeof *header || header->length > block->bytes.size() ||
      !check_words_hold(slice(Bytes{block->bytes}, 0, header->length))) {
    return status::damaged_module;
  }
  const auto name = unpack_name(header->name);
  if (!name) return status::invalid_name;
  const StoredModule* old = find(*name);
  if (old != nullptr && (old->attachments != 0 || old->view().kind() == ModuleKind::Library)) {
    return status::already_exists;
  }

  // The bytes stay where they are: the caller keeps pointers into them.
  std::list<Allocation> taken;
  taken.splice(taken.end(), allocations_, block);
  taken.front().bytes.resize(header->length);
  id = put(std::move(taken.front().bytes), taken.front().kind);
  return status::ok;
}

void ModuleStore::power_off() {
  allocations_.clear();
  replaced_.clear();
  for (StoredModule& module : modules_) {
    module.code = {};
    module.attachments = 0;
  }
}

}  // namespace kvx10::host
