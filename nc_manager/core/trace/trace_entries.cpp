// The two entries through which other modules write into the network trace.
#include "core/lifecycle/list_element.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {

void NetTraceInfo_pardat6B(const void* handle, TraceScope scope, NcObjectType type,
                           std::uint8_t channel, std::uint16_t code,
                           const std::uint8_t* six_bytes) {
  const Bytes value{six_bytes, six_bytes != nullptr ? sizeof(ParValue) : 0};
  NcObj* object = nullptr;
  if (scope != TraceScope::Global && object_of(handle, object) == NcStatus::Ok &&
      object->software_id == nc_software_id) {
    write_info_net_trace_pardat6B(object->mod(), scope, object->type, object->channel,
                                  TraceInfo{code}, value);
  } else if (NcList* list = nullptr; get_p_nc_list(list) == NcStatus::Ok) {
    write_info_net_trace_pardat6B(list->pseudo_module, TraceScope::Global, type, channel,
                                  TraceInfo{code}, value);
  }
}

void NetTraceInfo_MC_FB(kvx10::NcList* list, const void* handle, TraceScope scope,
                        std::uint16_t event, std::uint16_t word_1, std::uint16_t word_2,
                        std::uint16_t word_3) {
  if (list == nullptr || !own(list)->config.settings.trace_action_calls) return;
  const TraceInfo code{event};
  const TraceWords words{word_1, word_2, word_3};
  if (scope == TraceScope::Global)
    return write_global_info_net_trace(*own(list), nullptr, code, words);

  NcObj* object = nullptr;
  if (object_of(handle, object) != NcStatus::Ok) return;
  if (scope == TraceScope::Object) write_info_net_trace(*object, code, words);
  if (scope == TraceScope::Interface) {
    write_global_info_net_trace(*own(list), &object->mod(), code, words);
  }
}

}  // namespace kvx10::nc
