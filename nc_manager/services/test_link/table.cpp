// Builds the link table and the test copies, and publishes the table.

#include <memory>
#include <new>

#include <kvx10/platform/memory.hpp>

#include "core/platform/memory.hpp"
#include "services/services.hpp"
#include "services/test_link/objects.hpp"
#include "services/test_link/test_link.hpp"

namespace kvx10::nc {
namespace {

NcStatus startup_error_of(const ErrorRecord& error) {
  return error.empty() ? NcStatus::Ok : NcStatus::StartupError;
}

NcLinkEntry entry_of(const NcObj& object) {
  const NcMod& mod = object.mod();
  NcLinkEntry entry{.type = object.type,
                    .node = mod.node,
                    .channel = object.channel,
                    .interface_index = mod.interface_index,
                    .reserved = 0,
                    .interface_word = interface_word(mod.interface_kind),
                    .init_error = startup_error_of(mod.pending_error),
                    .structure = {},
                    .name = {}};
  entry.structure.set(object.structure);
  if (object.deployment != nullptr) set_text(entry.name, object.deployment->name);
  return entry;
}

/// The header and the entries in one block, as the tool reads them.
platform::Status allocate_table(NcLink& link, std::size_t count) {
  void* memory = nullptr;
  const std::size_t size = sizeof(NcLinkHeader) + count * sizeof(NcLinkEntry);
  if (const platform::Status status = platform::SM_malloc(size, memory)) return status;
  static_assert(sizeof(NcLinkHeader) % alignof(NcLinkEntry) == 0);
  link.header = ::new (memory) NcLinkHeader{};
  auto* first =
      reinterpret_cast<NcLinkEntry*>(static_cast<std::byte*>(memory) + sizeof(NcLinkHeader));
  std::uninitialized_value_construct_n(first, count);
  link.entries = {std::launder(first), count};
  return platform::status::ok;
}

platform::Status allocate_link(NcLink& link, std::size_t count) {
  if (const platform::Status status = allocate_array(link.buffers, link_buffer_count)) {
    return status;
  }
  if (const platform::Status status = allocate_array(link.areas, count)) return status;
  return allocate_table(link, count);
}

void fill(NcList& list) {
  NcLink& link = list.test_link;
  *link.header = {.error = NcStatus::Ok,
                  .fifo_status = 0,
                  .version = list.version,
                  .startup_error = startup_error_of(list.status.startup_error),
                  .count = static_cast<std::uint16_t>(link.entries.size())};
  for (std::size_t i = 0; i < link.entries.size(); ++i) {
    NcObj& object = linked_object(list, i);
    link.entries[i] = entry_of(object);
    link.areas[i] = link_area(object);
  }
}

void publish(NcList& list) {
  list.status.link_table.set(list.test_link.header);
  list.status.link_signature = nc_link_signature;
}

}  // namespace

void nclink_init(NcList& list) {
  NcPublicStatus& status = list.status;
  if (has_nc_link(list) || status.link_status != NcStatus::Ok) return;
  const std::size_t count = linked_object_count(list);
  if (list.modules.empty()) {
    status.link_status = NcStatus::NoObjects;
    return;
  }
  if (const platform::Status failed = allocate_link(list.test_link, count)) {
    list.test_link = {};
    status.link_status = NcStatus::LinkNoMemory;
    status.link_fifo_status = failed;
    return;
  }
  fill(list);
  publish(list);
}

bool has_nc_link(const NcList& list) { return list.test_link.header != nullptr; }

}  // namespace kvx10::nc
