// The actions of the web diagnostics, in the service's task: the dispatch, the input actions that
// read an XML request, and the trace that the service runs of its own.

#include <charconv>

#include <kvx10/platform/memory.hpp>

#include "core/actions/entries.hpp"
#include "core/config/module_search.hpp"
#include "core/text/text.hpp"
#include "core/text/xml_reader.hpp"
#include "core/trace/net_trace.hpp"
#include "network/services/recordings.hpp"
#include "network/storage/dates.hpp"
#include "network/storage/sink.hpp"
#include "services/diagnostics/answers.hpp"
#include "services/diagnostics/service.hpp"
#include "services/trace/configuration_files.hpp"
#include "services/xml_text.hpp"

namespace kvx10::nc {
namespace {

constexpr std::size_t work_buffer_size = 10240;
constexpr std::size_t max_module_name = 10;
/// Ends the name of a network trace that the service saves.
constexpr std::string_view network_trace_suffix = "$h";

/// The attributes of a request's first element, an empty one counting as missing.
class Request {
 public:
  static Result<Request> read(const DgxActionRecord& record, std::string_view element) {
    if (record.request == 0) return ErrorCode::DgxInputAddressZero;
    if (record.request_length == 0) return ErrorCode::DgxInputLengthZero;
    if (!platform::MEM_readable(record.request, record.request_length)) {
      return ErrorCode::DgxInputAddressZero;
    }
    const std::string_view text{static_cast<const char*>(platform::decode_address(record.request)),
                                record.request_length};
    XmlReader xml = nc_xmlMemOpen(text);
    const auto name = nc_xmlElOpenNext(xml);
    if (!name) return ErrorCode::DgxNoElement;
    if (*name != element) return ErrorCode::DgxFirstElementInvalid;
    Request request;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
      if (request.count_ < request.attributes_.size() && !attribute->value.empty()) {
        request.attributes_[request.count_++] = *attribute;
      }
    }
    return request;
  }

  [[nodiscard]] std::optional<std::string_view> operator[](std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (attributes_[i].name == name) return attributes_[i].value;
    }
    return std::nullopt;
  }

 private:
  std::array<XmlAttribute, 8> attributes_{};
  std::size_t count_ = 0;
};

Result<std::string_view> module_name_of(const Request& request) {
  const auto name = request["QxModName"];
  if (!name) return ErrorCode::DgxModuleNameMissing;
  if (name->size() > max_module_name) return ErrorCode::DgxModuleNameTooLong;
  return *name;
}

/// Reads a number, decimal or "0x" hexadecimal, as a word of the platform's addresses. A text that
/// is not wholly such a number, or names one beyond 32 bits, counts as not defined: cut to 32 bits
/// it would name memory that the host never meant.
std::optional<std::uint32_t> word_of(const Request& request, std::string_view name) {
  const auto text = request[name];
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  std::uint32_t word = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, word, base);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return word;
}

// Actions that read a request

Result<> define_exit_function(DiagnosticsService& service, const DgxActionRecord& record) {
  const auto request = Request::read(record, "DGX_Motion_DefineExitFunction");
  if (!request) return request.error();
  service.exit_function = nullptr;
  service.exit_argument = 0;
  const auto function = word_of(*request, "PtrFunction");
  const platform::ModuleFunction code =
      function ? platform::MO_function(*function) : platform::ModuleFunction{};
  if (code == nullptr) return ErrorCode::DgxExitFunctionMissing;
  const auto argument = word_of(*request, "PtrFunctionPar");
  if (!argument || *argument == 0) return ErrorCode::DgxExitArgumentsMissing;
  service.exit_function = code;
  service.exit_argument = *argument;
  return {};
}

Result<> create_trace_configuration(NcList& list, const DgxActionRecord& record) {
  const auto request = Request::read(record, "DGX_Motion_CreateParTraceConfig");
  if (!request) return request.error();
  const auto file_name = (*request)["FileName"];
  if (!file_name) return ErrorCode::DgxFileNameMissing;
  const auto module = module_name_of(*request);
  if (!module) return module.error();
  const auto length = word_of(*request, "DataLen").value_or(0);
  if (length == 0) return ErrorCode::DgxDataLengthInvalid;
  const auto address = word_of(*request, "DataAddress").value_or(0);
  if (address == 0) return ErrorCode::DgxDataAddressInvalid;

  std::string description = " <FileDescription Name=\"";
  append_escaped(description, *file_name);
  description += "\" />";
  if (length + description.size() > work_buffer_size) return ErrorCode::DgxDataLengthInvalid;
  if (!platform::MEM_readable(address, length)) return ErrorCode::DgxDataAddressInvalid;
  const Bytes data{static_cast<const std::uint8_t*>(platform::decode_address(address)), length};
  const auto line_end = end_of_first_line(data);
  if (!line_end) return line_end.error();

  std::string document{reinterpret_cast<const char*>(data.data()), *line_end};
  document += description;
  document.append(reinterpret_cast<const char*>(data.data()) + *line_end, length - *line_end);
  const NewDataModule target{*module,
                             {.type = NcModuleType::ParameterTraceConfiguration,
                              .software_id = nc_software_id,
                              .version = written_module_version}};
  if (const auto free = check_replaceable(list.functions, target); !free) return free;
  return store(list.functions, target,
               {reinterpret_cast<const std::uint8_t*>(document.data()), document.size()})
      .error();
}

Result<> load_trace_configuration(NcList& list, DiagnosticsService& service,
                                  const DgxActionRecord& record) {
  const auto request = Request::read(record, "DGX_Motion_LoadParTraceConfig");
  if (!request) return request.error();
  const auto module = module_name_of(*request);
  if (!module) return module.error();
  ParTraceGlobal& trace = service.trace_record.shared;
  if (is_recording(trace.State)) return ErrorCode::DgxTraceAlreadyStarted;
  const auto found =
      search_nc_mod(list.functions, *module, NcModuleType::ParameterTraceConfiguration);
  if (!found) return found.error();
  const auto config = read_mtc(list, found->data);
  if (!config) return config.error();

  const CriticalSection section{list.locks.variables};
  trace.State = TraceState::Idle;
  trace.configuration = *config;
  trace.storage = {};
  set_text(service.loaded_configuration, *module);
  return {};
}

// Actions that send NC actions

Result<> send_trace_action(NcList& list, DiagnosticsService& service, NcAction action) {
  const NcStatus sent = DgxMotion_ncaction_hw(service.trace_object, action);
  if (sent != NcStatus::Ok) return error_of(ErrorCode::DgxActionRefused, to_underlying(sent));
  static_cast<void>(list);
  return {};
}

Result<> start_trace(NcList& list, DiagnosticsService& service) {
  if (service.loaded_configuration[0] == '\0') return ErrorCode::DgxNoTraceConfiguration;
  switch (list.trace_control.owner) {
    case 0: break;
    case 1: return ErrorCode::DgxTraceStartedByApplication;
    default: return ErrorCode::DgxTraceAlreadyStarted;
  }
  service.trace_record.shared.storage.type = DatObjType::DefaultDataModule;
  service.trace_record.shared.storage.format = DatObjFormat::Binary;
  return send_trace_action(list, service, actions::start_and_save_trace);
}

/// Into a record of its own, so that `NetTraceGlobal`, which the library watches, stays as it was.
Result<> save_network_trace(NcList& list) {
  TraceStorage target{};
  set_text(target.DatObjName, nc_QxModDefaultNameDateTimeKey(network_trace_suffix));
  return rzt_cmd_save_network_trace(list, target);
}

/// The ident of every input action is 0.
Result<> input_action(NcList& list, DiagnosticsService& service, std::uint32_t ident,
                      DgxAction action, const DgxActionRecord& record) {
  if (ident != 0) return ErrorCode::DgxObjectIdentNotZero;
  switch (action) {
    case DgxAction::DefineExitFunction: return define_exit_function(service, record);
    case DgxAction::SaveNetworkTrace: return save_network_trace(list);
    case DgxAction::CreateTraceConfiguration: return create_trace_configuration(list, record);
    case DgxAction::LoadTraceConfiguration: return load_trace_configuration(list, service, record);
    case DgxAction::StartTrace: return start_trace(list, service);
    case DgxAction::StopTrace: return send_trace_action(list, service, actions::stop_trace);
    default: return ErrorCode::DgxActionIdInvalid;
  }
}

bool is_input_action(DgxAction action) {
  return is_one_of(action, DgxAction::DefineExitFunction, DgxAction::SaveNetworkTrace,
                   DgxAction::CreateTraceConfiguration, DgxAction::LoadTraceConfiguration,
                   DgxAction::StartTrace, DgxAction::StopTrace);
}

}  // namespace

DgxElement* find_element(DiagnosticsService& service, std::uint32_t ident) {
  if (ident == 0) return nullptr;
  for (DgxElement& element : service.elements) {
    if (platform::encode_address(&element) == ident) return &element;
  }
  return nullptr;
}

void DgxMotionAction_NetTrace(NcList& list, DgxElement* element, TraceInfo code,
                              std::uint32_t action, const ErrorRecord& error) {
  std::array<std::uint8_t, 6> data{};
  store_le(data, 0, action);
  store_le(data, 4, to_underlying(error.number));
  const NcObj* object = element != nullptr ? element->deployment->object : nullptr;
  NcMod& mod = object != nullptr ? object->mod() : list.pseudo_module;
  const TraceScope scope = object != nullptr ? TraceScope::Object : TraceScope::Global;
  const NcObjectType type = object != nullptr ? object->type : NcObjectType::None;
  const unsigned channel = object != nullptr ? object->channel : 0;
  write_info_net_trace_pardat6B(mod, scope, type, channel, code, data);
  if (error.empty()) return;
  store_le(data, 0, to_underlying(error.number));
  store_le(data, 2, error.info);
  write_info_net_trace_pardat6B(mod, scope, type, channel, TraceCode{ParId{183}}, data);
}

void DgxMotionAction_Execute(NcList& list, std::uint32_t ident, std::uint32_t action,
                             DgxActionRecord& record) {
  DiagnosticsService& service = *service_of(list);
  const auto number = DgxAction{action & ~release_answer};
  const bool releases = (action & release_answer) != 0;
  Result<> outcome;
  if (is_input_action(number)) {
    if (!releases) outcome = input_action(list, service, ident, number, record);
  } else {
    outcome = answer_information(list, service, ident, number, releases, record);
  }
  DgxElement* element = find_element(service, ident);
  if (outcome) {
    if (list.flags.has(ManagerFlag::TraceDiagnosticsActions)) {
      DgxMotionAction_NetTrace(list, element, TraceInfo::DiagnosticsActionDone, action);
    }
    record.status = DgxStatus::Done;
    return;
  }
  DgxMotionAction_NetTrace(list, element, TraceInfo::DiagnosticsActionFailed, action,
                           outcome.error());
  answer_error(list, outcome.error(), action, record);
}

}  // namespace kvx10::nc
