#include "core/allocation/allocation.hpp"

#include "core/actions/entries.hpp"
#include "core/allocation/service_entries.hpp"
#include "core/allocation/user_data.hpp"
#include "core/errors/error_records.hpp"
#include "core/errors/message_text.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

namespace requests = ncalloc_requests;

constexpr std::uint8_t look_up_only = 64;

struct ServiceRow {
  NcallocRequest request;
  void* (*result)(NcList&);
};

/// Names the type as which the caller will use the function, so that the compiler checks it.
template <class Entry, Entry function>
void* entry(NcList&) {
  return reinterpret_cast<void*>(function);
}

constexpr ServiceRow services[] = {
    {requests::nc_list, [](NcList& list) -> void* { return static_cast<kvx10::NcList*>(&list); }},
    {requests::configuration, [](NcList& list) -> void* { return list.config.data.data(); }},
    {requests::public_status, [](NcList& list) -> void* { return &list.status; }},
    {requests::cnc_objects, [](NcList& list) -> void* { return &list.cnc_objects; }},
    {requests::network_coupling, [](NcList& list) -> void* { return &list.net.coupling; }},
    {requests::software_drive, [](NcList& list) -> void* { return &list.net.software.first; }},
    {requests::second_software_drive,
     [](NcList& list) -> void* { return &list.net.software.second; }},
    {requests::simulation, [](NcList& list) -> void* { return &list.net.software.simulation; }},
    {requests::cnc_action, entry<HandleActionEntry, CNC_ncaction_hw>},
    {requests::framework_action, entry<HandleActionEntry, WMC_ncaction_hw>},
    {requests::structure_action, entry<StructureActionEntry, McNcaction_pParStruct>},
    {requests::message_text, entry<MessageTextEntry, message_text_export>},
    {requests::enter_error, entry<EnterErrorEntry, EnterErrorRecord>},
    {requests::trace_block_event, entry<TraceBlockEventEntry, NetTraceInfo_MC_FB>},
    {requests::trace_value, entry<TraceValueEntry, NetTraceInfo_pardat6B>},
    {requests::hardware_info, entry<HardwareInfoEntry, KorvexHwInfoVersionIndependent>},
};

NcObj* find_manager_object(NcList& list, NcallocRequest request) {
  if (request == requests::parameter_trace) return &list.parameter_trace;
  if (request == requests::diagnostics_parameter_trace)
    return list.trace_control.diagnostics_object;
  return request == requests::network_trace ? &list.network_trace : nullptr;
}

NcStatus allocate_manager_object(NcObj& object, void*& result) {
  result = object.structure;
  if (!object.list().status.startup_error.empty()) return NcStatus::StartupError;
  object.allocated = true;
  if (!object.blocked) object.enabled = true;
  return NcStatus::Ok;
}

NcStatus ncalloc_standard_nc_obj(NcObj& object) {
  if (!object.deployed) set_nc_object_in_use_without_nc_mapping(object);
  if (!object.mod().pending_error.empty()) return NcStatus::StartupError;
  const Channel& channel = object.drive_channel();
  if (!channel.present) return NcStatus::ChannelNotPresent;
  object.allocated = channel.module_part->allocated = true;
  return NcStatus::Ok;
}

NcStatus allocate_drive_object(NcMod& mod, NcallocRequest request, void*& result) {
  NcObj* object = mod.find_object(NcObjectType{request.type}, request.code - 1U);
  if (object == nullptr ||
      (object->is_virtual_axis() && !object->drive_channel().has_virtual_axis)) {
    return NcStatus::NotFound;
  }
  result = object->structure;
  return ncalloc_standard_nc_obj(*object);
}

NcStatus allocate_from_drive(NcList& list, NcallocRequest request, void*& result) {
  if (request.interface_word >> 8 != nc_software_id) return NcStatus::NotFound;
  NcMod* mod = list.find_module(static_cast<InterfaceKind>(request.interface_word & 0xFF),
                                request.node_word >> 8, request.node_word & 0xFF);
  if (mod == nullptr) return NcStatus::NotFound;

  switch (const DriveDataType type{request.type}) {
    case DriveDataType::ToDriveNow:
    case DriveDataType::FromDriveNow:
    case DriveDataType::ToDrive:
    case DriveDataType::FromDrive: return allocate_user_data(*mod, type, request.code, result);
    case DriveDataType::ModuleData: result = &mod->net_time_us; return NcStatus::Ok;
  }
  return allocate_drive_object(*mod, request, result);
}

NcStatus allocate(NcList& list, NcallocRequest request, void*& result) {
  for (const ServiceRow& service : services) {
    if (service.request != request) continue;
    result = service.result(list);
    return NcStatus::Ok;
  }
  if (request == requests::diagnostics) return find_diagnostics_entry(list, result);
  if (NcObj* object = find_manager_object(list, request)) {
    return allocate_manager_object(*object, result);
  }
  return allocate_from_drive(list, request, result);
}

NcStatus access(NcList& list, std::uint8_t mode, std::string_view name, void*& result) {
  for (const DeploymentRecord& record : list.config.deployment) {
    if (record.name != name) continue;
    if (record.object == nullptr) return NcStatus::InvalidHandle;
    result = record.object->structure;
    return mode == look_up_only ? NcStatus::Ok : ncalloc_standard_nc_obj(*record.object);
  }
  return NcStatus::NotFound;
}

NcList& list_of(void* nc_list) { return *own(static_cast<kvx10::NcList*>(nc_list)); }

}  // namespace

platform::Status ncalloc_hw(std::uint16_t interface_word, std::uint16_t node_word,
                            std::uint16_t object_type, std::uint16_t code, void*& result,
                            void* nc_list) {
  result = nullptr;
  return to_underlying(
      allocate(list_of(nc_list), {interface_word, node_word, object_type, code}, result));
}

platform::Status ncaccess_hw(std::uint8_t mode, const char* name, void*& result, void* nc_list) {
  result = nullptr;
  return to_underlying(name != nullptr ? access(list_of(nc_list), mode, name, result)
                                       : NcStatus::NotFound);
}

void set_nc_object_in_use_without_nc_mapping(NcObj& object) {
  const CriticalSection section{object.list().locks.variables};
  if (object.use != NcObj::Use::Unused) return;
  object.use = NcObj::Use::Allocated;
  ++object.mod().cycle().unchecked_objects;
}

}  // namespace kvx10::nc
