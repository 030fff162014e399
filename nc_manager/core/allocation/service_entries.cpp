#include "core/allocation/service_entries.hpp"

#include <cstring>

#include "core/actions/immediate_actions.hpp"
#include "core/idle/messages.hpp"
#include "core/parameters/par_data.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint16_t hardware_brief_request = 1;

NcStatus describe_par_id(ParIdInfoRequest& request) {
  const ParInfo info = info_par_dat(request.par_id);
  request.data_type = info.type;
  request.length = info.length;
  return NcStatus::Ok;
}

NcStatus query_task_class(const NcList& list, std::uint8_t& task_class) {
  const platform::ProgramId program = list.functions.TcGetCurrentProgramId();
  if (program == platform::ProgramId::None) return NcStatus::InvalidRecord;
  task_class = list.functions.cypGetTcNo(program);
  return NcStatus::Ok;
}

NcStatus request_hook(NcList& list, TaskClassHookRequest& request, ErrorRecord* error) {
  if (request.task_class < 1 || request.task_class > max_task_class)
    return NcStatus::InvalidRequest;
  if (error == nullptr) return NcStatus::NullRecord;
  if (request.hook.function == nullptr || request.hook.argument == nullptr) {
    return NcStatus::InvalidRecord;
  }
  if (list.tasks.of_class(request.task_class).installed.function != nullptr) {
    request.status = TaskClassHookRequest::Status::Done;
    return NcStatus::Ok;
  }
  request.status = TaskClassHookRequest::Status::Pending;
  return NcStatus{post(list, idle::InstallTaskClassHook{&request, error})};
}

NcStatus serve(NcList& list, void* structure, void* value, NcAction action) {
  if (structure == nullptr) return NcStatus::NullRecord;
  if (action == actions::create_data_module) {
    return request_data_module(list, *static_cast<DataModuleRequest*>(structure), nullptr);
  }
  if (action == actions::describe_par_id) {
    return describe_par_id(*static_cast<ParIdInfoRequest*>(structure));
  }
  if (action == actions::query_task_class) {
    return query_task_class(list, *static_cast<std::uint8_t*>(structure));
  }
  if (action == actions::install_task_class_hook) {
    return request_hook(list, *static_cast<TaskClassHookRequest*>(structure),
                        static_cast<ErrorRecord*>(value));
  }
  return is_one_of(action.subject, Subject::DataModule, Subject::ParIdInfo, Subject::TaskClass)
             ? NcStatus::InvalidAction
             : NcStatus::InvalidSubject;
}

}  // namespace

NcStatus McNcaction_pParStruct(kvx10::NcList* nc_list, void* structure, void* value,
                               NcAction action, FbId block) {
  NcList& list = *own(nc_list);
  const bool traced = list.config.settings.trace_action_calls && block != FbId{};
  if (traced) {
    write_global_info_net_trace(
        list, nullptr, TraceInfo::BlockAction,
        {to_underlying(block), to_underlying(action.subject), to_underlying(action.action)});
  }
  const NcStatus status = serve(list, structure, value, action);
  if (traced && status != NcStatus::Ok) {
    write_global_info_net_trace(list, nullptr, TraceInfo::ActionRefused, {to_underlying(status)});
  }
  return status;
}

NcStatus KorvexHwInfoVersionIndependent(const KVX10AXIS_typ* axis, void* output, std::uint32_t size,
                                        std::uint16_t request) {
  NcObj* object = nullptr;
  if (const NcStatus found = object_of(axis, object); found != NcStatus::Ok) return found;
  if (!is_one_of(object->software_id, nc_software_id, cnc_software_id)) {
    return NcStatus::InvalidSoftwareId;
  }
  if (!object->is_axis()) return NcStatus::InvalidObjectType;
  if (request != hardware_brief_request) return NcStatus::InvalidRequest;
  if (size != sizeof(HardwareBrief)) return NcStatus::InvalidSize;
  if (output == nullptr) return NcStatus::NullRecord;

  const HardwareBrief brief{.valid = axis->hardware.valid,
                            .network_initialised = axis->network.initialised,
                            .korvex_id = axis->hardware.korvex_id,
                            .product_type = axis->hardware.product_type,
                            .system_version = axis->drive_system_version,
                            .software_word = static_cast<std::uint16_t>(object->software_id << 8)};
  std::memcpy(output, &brief, sizeof brief);
  return NcStatus::Ok;
}

}  // namespace kvx10::nc
