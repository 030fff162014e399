#include "core/trace/net_trace.hpp"

#include <kvx10/par_id.hpp>

#include "core/platform/memory.hpp"
#include "core/records/records.hpp"
#include "network/transport.hpp"

namespace kvx10::nc {
namespace {

/// The identifier of node n is `first + step × (n − 1)`.
struct IdentifierRule {
  TraceId id;
  std::uint16_t first;
  std::uint16_t step;
};

constexpr IdentifierRule identifier_rules[] = {
    {TraceId::Status, 254, 1},
    {TraceId::BroadcastRequest, 130, 1},
    {TraceId::BroadcastResponse, 140, 1},
    {TraceId::CyclicWriteRequest, 1286, 4},
    {TraceId::CyclicWriteResponse, 1287, 4},
    {TraceId::CyclicReadRequest, 1288, 4},
    {TraceId::CyclicReadResponse, 1289, 4},
    {TraceId::AcyclicWriteRequest, 2414, 4},
    {TraceId::AcyclicWriteResponse, 2415, 4},
    {TraceId::AcyclicReadRequest, 2416, 4},
    {TraceId::AcyclicReadResponse, 2417, 4},
    {TraceId::GlobalInfo, 6000, 0},
    {TraceId::ModuleInfo, 6001, 1},
    {TraceId::ManagerError, 6255, 1},
    {TraceId::SequenceEntry, 6509, 1},
    {TraceId::Interface, 180, 0},
};
static_assert([] {
  std::size_t position = 0;
  for (const IdentifierRule& rule : identifier_rules) {
    if (to_underlying(rule.id) != position++) return false;
  }
  return true;
}());

constexpr std::size_t descriptors_per_node = to_underlying(TraceId::Interface);
constexpr std::array manager_descriptors{TraceId::Interface, TraceId::GlobalInfo};

constexpr std::uint32_t identifier(TraceId id, unsigned node) {
  const IdentifierRule& rule = identifier_rules[to_underlying(id)];
  return rule.first + rule.step * (node - 1);
}

constexpr std::uint32_t code_base(InterfaceKind kind, unsigned interface_index) {
  return kind == InterfaceKind::SoftwareDrive ? 2'000'000 : 1'000'000 + 10'000 * interface_index;
}

std::uint32_t record_code(const NcMod& mod, TraceId id) {
  return code_base(mod.interface_kind, mod.interface_index) + identifier(id, mod.node);
}

std::uint32_t record_code(const NcMod& mod, TraceScope scope) {
  if (scope == TraceScope::Global) return identifier(TraceId::GlobalInfo, 1);
  return record_code(mod,
                     scope == TraceScope::Interface ? TraceId::GlobalInfo : TraceId::ModuleInfo);
}

/// Calls `visit` with each descriptor in the order of the table.
template <class Visit>
void for_each_descriptor(const NcConfig& config, Visit visit) {
  const auto describe = [&visit](std::uint32_t base, TraceId id, std::uint16_t node) {
    visit(TraceDescriptor{.code = base + identifier(id, node), .node = node, .kind = id});
  };
  for (const TraceId id : manager_descriptors)
    describe(code_base(InterfaceKind::Powerlink, 0), id, 0);
  for (const auto interfaces : {config.powerlink, config.software}) {
    for (const InterfaceConfig& interface : interfaces) {
      const std::uint32_t base = code_base(interface.kind, interface.index);
      describe(base, TraceId::Interface, 0);
      for (const std::uint8_t node : interface.nodes()) {
        for (std::uint8_t id = 0; id < descriptors_per_node; ++id)
          describe(base, TraceId{id}, node);
      }
    }
  }
}

void append(NcList& list, std::uint32_t record_code, TraceCode code, Bytes value, TraceTag tag) {
  const CriticalSection section{list.locks.net_trace};
  if (!list.net_trace.running()) return;
  NetTraceRecord record{.time_us = list.functions.time_stamp_us(),
                        .code = record_code,
                        .frame = tag.frame,
                        .object_type = static_cast<std::uint8_t>(tag.type),
                        .channel = static_cast<std::uint8_t>(tag.channel)};
  ByteWriter{record.data}.le(code.word).bytes(value);
  list.net_trace.append(record);
}

/// As a drive reports an error.
ParValue number_and_info(const ErrorRecord& record) {
  ParValue value{};
  ByteWriter{value}.le(record.number).le(record.info);
  return value;
}

/// So that the error also shows in a recording of the bus.
void send_to_drive(NcMod& mod, const ErrorRecord& record, unsigned channel) {
  if (!is_route_open(mod, AcycRoute::Errors)) return;
  AcycFrame frame{.sequence = static_cast<std::uint8_t>(mod.acyclic.sequence - 1),
                  .par_id = error_answer_par_id};
  ByteWriter data{frame.data};
  data.bytes(number_and_info(record)).byte(mod.node).byte(static_cast<std::uint8_t>(channel));
  send_acyclic_frame(mod, AcycRoute::Errors, frame, AcycFrame::header_size + data.position());
}

}  // namespace

bool init_net_trace(NcList& list) {
  std::size_t descriptors = 0;
  for_each_descriptor(list.config, [&](const TraceDescriptor&) { ++descriptors; });
  const std::uint32_t records = list.config.trace_record_count();
  MutableBytes buffer;
  if (allocate_array(buffer, TraceRing::buffer_size(descriptors, records)) !=
      platform::status::ok) {
    return false;
  }

  TraceRing& ring = list.net_trace;
  ring.lay_out(buffer, descriptors, records, list.version);
  auto next = ring.descriptors().begin();
  for_each_descriptor(list.config,
                      [&](const TraceDescriptor& descriptor) { *next++ = descriptor; });
  ring.set_running(list.config.settings.trace_at_start);
  list.status.network_trace = buffer.data();
  return true;
}

void set_net_trace_start_index(NcList& list, std::uint32_t index) {
  const CriticalSection section{list.locks.net_trace};
  list.net_trace.set_start_index(index);
  trace_global_info(list, TraceInfo::StartIndex, list.net_trace.start_index());
}

void wr_net_trace(NcMod& mod, TraceId id, TraceCode code, Bytes value, TraceTag tag) {
  append(*mod.list, record_code(mod, id), code, value, tag);
}

void write_info_net_trace(NcMod& mod, NcObjectType type, unsigned channel, TraceCode code,
                          TraceWords words) {
  write_info_net_trace_pardat6B(mod, TraceScope::Object, type, channel, code, bytes_of(words));
}

void write_info_net_trace(NcObj& object, TraceCode code, TraceWords words) {
  write_info_net_trace(object.mod(), object.type, object.channel, code, words);
}

void write_info_net_trace_pardat1B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, std::uint8_t value) {
  write_info_net_trace_pardat6B(mod, scope, type, channel, code, bytes_of(value));
}

void write_info_net_trace_pardat4B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, std::uint32_t value) {
  write_info_net_trace_pardat6B(mod, scope, type, channel, code, bytes_of(value));
}

void write_info_net_trace_pardat6B(NcMod& mod, TraceScope scope, NcObjectType type,
                                   unsigned channel, TraceCode code, Bytes value) {
  if (type == untraced_object) return;
  append(*mod.list, record_code(mod, scope), code, value, {type, channel});
}

void trace_module_info(NcMod& mod, TraceCode code, std::uint32_t value) {
  write_info_net_trace_pardat4B(mod, TraceScope::Object, NcObjectType::None, 0, code, value);
}

void trace_global_info(NcList& list, TraceCode code, std::uint32_t value) {
  append(list, identifier(TraceId::GlobalInfo, 1), code, bytes_of(value), {});
}

void write_status4B_net_trace(NcMod& mod, NcObjectType type, unsigned channel, TraceCode code,
                              std::uint32_t value) {
  wr_net_trace(mod, TraceId::Status, code, bytes_of(value), {type, channel});
}

void write_global_info_net_trace(NcList& list, NcMod* mod, TraceCode code, TraceWords words) {
  const std::uint32_t filed_under =
      mod != nullptr ? record_code(*mod, TraceId::GlobalInfo) : identifier(TraceId::GlobalInfo, 1);
  append(list, filed_under, code, bytes_of(words), {});
}

void write_error_net_trace(NcMod& mod, const ErrorRecord& record, NcObjectType type,
                           unsigned channel) {
  wr_net_trace(mod, TraceId::ManagerError, ParId::ErrorRecord, number_and_info(record),
               {type, channel});
}

void write_ncman_err_net_trace(NcMod& mod, const ErrorRecord& record, NcObjectType type,
                               unsigned channel) {
  if (!is_manager_error(record.number)) return;
  write_error_net_trace(mod, record, type, channel);
  send_to_drive(mod, record, channel);
}

void write_global_ncman_err_net_trace(NcList& list, const ErrorRecord& record) {
  if (!is_manager_error(record.number)) return;
  append(list, identifier(TraceId::ManagerError, list.pseudo_module.node), ParId::ErrorRecord,
         number_and_info(record), {});
}

void write_last_requ_resp_net_trace(NcMod& mod, RequestKind kind, NcObjectType type,
                                    unsigned channel) {
  const auto trace = [&](TraceId id, const CycParSlot& slot) {
    wr_net_trace(mod, id, slot.par_id, slot.data, {type, channel, {slot.code, slot.counter}});
  };
  const bool write = kind == RequestKind::Write;
  const Channel& slots = mod.channels[channel];
  trace(write ? TraceId::CyclicWriteRequest : TraceId::CyclicReadRequest, slots.to_drive.request);
  trace(write ? TraceId::CyclicWriteResponse : TraceId::CyclicReadResponse,
        slots.from_drive.response);
}

}  // namespace kvx10::nc
