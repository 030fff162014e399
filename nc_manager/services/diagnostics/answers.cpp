#include "services/diagnostics/answers.hpp"

#include <new>
#include <string>

#include <kvx10/error_catalogue.hpp>
#include <kvx10/platform/memory.hpp>

#include "core/actions/entries.hpp"
#include "core/errors/message_text.hpp"
#include "core/errors/text_sets.hpp"
#include "core/text/text.hpp"
#include "services/diagnostics/service.hpp"
#include "services/xml_text.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint32_t error_list_length = 20;
constexpr std::size_t text_columns = error_text_columns;

/// The up to three lines of an error's texts.
struct ErrorTexts {
  std::string parameter;
  std::string number;
  std::string info;
};

ErrorTexts DgxMotion_CreateErrorText(const NcList& list, const ErrorRecord& record) {
  constexpr std::size_t max_lines = 8;
  const ErrorDescription* description = find_error_description(record.number);
  if (description == nullptr) return {};
  std::array<char, max_lines*(text_columns + 1)> buffer{};
  TextRequest request{.format = text_format::terminate_lines,
                      .columns = text_columns + 1,
                      .buffer_length = static_cast<std::uint16_t>(buffer.size()),
                      .buffer = buffer.data()};
  set_text(request.text_set, builtin_text_set_name);
  write_message(list.text_sets, *description, record, request);
  if (request.status != TextStatus::Done) return {};
  const auto line = [&](std::size_t index) -> std::string {
    if (index >= request.lines) return {};
    std::string_view text =
        text_of(std::span{buffer}.subspan(index * (text_columns + 1), text_columns + 1));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string{text};
  };
  if (record.par_id != ParId::None) return {line(0), line(1), line(2)};
  return {{}, line(0), line(1)};
}

std::string time_text(const NcList& list, std::uint32_t seconds, std::uint32_t nanoseconds) {
  if (seconds == 0 || !list.functions.DT_TO_DTStructure) return {};
  platform::DTStructure moment;
  list.functions.DT_TO_DTStructure(seconds, moment);
  std::string text;
  append_formatted(text, "%04u-%02u-%02uT%02u:%02u:%02u.%06lu", unsigned{moment.year},
                   unsigned{moment.month}, unsigned{moment.day}, unsigned{moment.hour},
                   unsigned{moment.minute}, unsigned{moment.second},
                   static_cast<unsigned long>(nanoseconds / 1000));
  return text;
}

void append_attribute(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_escaped(out, value);
  out += '"';
}

void append_error_record(std::string& out, const NcList& list, const ErrorRecord& record,
                         std::string_view acknowledged, std::string_view time) {
  const ErrorTexts texts = DgxMotion_CreateErrorText(list, record);
  append_formatted(out, "<ErrorRecord ParID=\"%u\" Number=\"%u\"",
                   unsigned{to_underlying(record.par_id)}, unsigned{to_underlying(record.number)});
  append_attribute(out, "Text_ParID", texts.parameter);
  append_attribute(out, "Text_Number", texts.number);
  append_attribute(out, "Text_Info", texts.info);
  append_attribute(out, "Acknowledged", acknowledged);
  append_attribute(out, "Time", time);
  out += " />";
}

std::string_view name_of(const DgxElement& element) { return element.deployment->name; }

const NcObj& object_of(const DgxElement& element) { return *element.deployment->object; }

std::string drive_name(const NcObj& object) {
  const NcMod& mod = object.mod();
  if (mod.cycle().kind == DriveKind::Simulated) return "KORVEX Simulation";
  if (mod.cycle().kind == DriveKind::Software) return "KORVEX GDV";
  const std::string_view name = text_of(mod.net.hardware.info.base_unit.order_text);
  return name.empty() ? "-" : std::string{name};
}

std::string interface_type(InterfaceKind kind) {
  switch (kind) {
    case InterfaceKind::Can: return "CAN";
    case InterfaceKind::Powerlink: return "POWERLINK";
    case InterfaceKind::SoftwareDrive: return "GDV";
    default: {
      std::string text;
      append_formatted(text, "InterfaceType: %u (invalid ?)", unsigned{to_underlying(kind)});
      return text;
    }
  }
}

// Action 2 and 11

std::string object_element(const NcList& list, const DgxElement& element) {
  const DeploymentRecord& record = *element.deployment;
  const NcObj& object = object_of(element);
  std::string out = "<NcObject";
  append_attribute(out, "Name", record.name);
  append_attribute(out, "InterfaceName",
                   list.config.interfaces(record.interface_kind)[record.interface_index].name);
  append_attribute(out, "InterfaceType", interface_type(record.interface_kind));
  append_attribute(out, "Type", object.is_real_axis() ? "ncAXIS" : "ncV_AXIS");
  append_formatted(out, " NodeNumber=\"%u\" Channel=\"%u\" NcSwId=\"KVX10\" Ident=\"0x%08lX\"",
                   unsigned{record.node}, record.channel + 1U,
                   static_cast<unsigned long>(platform::encode_address(&element)));
  append_attribute(out, "HwNameDrive", drive_name(object));
  out += " />";
  return out;
}

Result<> build_object_list(NcList& list, DiagnosticsService& service) {
  for (DgxElement& element : service.elements) {
    if (const auto released = element.axis_info.release(); !released) return released;
    if (const auto released = element.error_list.release(); !released) return released;
  }
  if (!service.elements.empty()) {
    if (platform::SM_free(service.element_array_size, service.elements.data()) !=
        platform::status::ok) {
      return ErrorCode::DgxFreeFailed;
    }
  }
  service.elements = {};
  service.element_array_size = 0;

  std::size_t count = 0;
  for (const DeploymentRecord& record : list.config.deployment) {
    count += DgxMotion_Axis(record) && record.object != nullptr;
  }
  if (count == 0) return {};
  void* memory = nullptr;
  const std::size_t size = count * sizeof(DgxElement);
  if (platform::SM_malloc(size, memory) != platform::status::ok) return ErrorCode::DgxAllocFailed;
  auto* elements = static_cast<DgxElement*>(memory);
  std::size_t next = 0;
  for (const DeploymentRecord& record : list.config.deployment) {
    if (DgxMotion_Axis(record) && record.object != nullptr) {
      new (&elements[next++]) DgxElement{.deployment = &record};
    }
  }
  service.elements = {elements, count};
  service.element_array_size = static_cast<std::uint32_t>(size);
  return {};
}

std::string object_list(const NcList& list, const DiagnosticsService& service) {
  std::string out;
  append_formatted(out,
                   "<DGX_Motion_NcObjList NcSwId=\"KVX10\" NcSwVersionString=\"%s\" "
                   "NcObjNum=\"%ld\" NcObjErrorListLen=\"%u\">",
                   nc_version_to_string(list.version).c_str(),
                   static_cast<long>(service.elements.size()), unsigned{error_list_length});
  for (const DgxElement& element : service.elements) out += object_element(list, element);
  out += "</DGX_Motion_NcObjList>";
  return out;
}

// Action 3

std::string axis_info(const DgxElement& element) {
  const NcObj& object = object_of(element);
  const KVX10AXIS_typ& axis = object.axis();
  const DigitalInputGroup& inputs = axis.inputs;
  std::string out = "<DGX_Motion_AxisInfo";
  append_attribute(out, "Name", text_of(axis.identity.name));
  append_attribute(out, "Drive", drive_name(object));
  append_formatted(
      out,
      "> <Status HomingOK=\"%u\" ControllerON=\"%u\" SimulationON=\"%u\" "
      "MovementActive=\"%u\" Position=\"%ld\" Speed=\"%.8g\" DigInEnable=\"%u\" "
      "DigInTrigger1=\"%u\" DigInTrigger2=\"%u\" DigInPosHwLimit=\"%u\" "
      "DigInNegHwLimit=\"%u\" DigInRefSwitch=\"%u\" Alarm=\"%u\" /> "
      "</DGX_Motion_AxisInfo>",
      unsigned{axis.homing.homed}, unsigned{axis.controller.on}, unsigned{axis.simulation.on},
      to_underlying(axis.movement.state) != 0 ? 1U : 0U, static_cast<long>(axis.monitor.position),
      double{axis.monitor.speed}, unsigned{inputs.enable_active}, unsigned{inputs.active.trigger_1},
      unsigned{inputs.active.trigger_2}, unsigned{inputs.active.positive_end_switch},
      unsigned{inputs.active.negative_end_switch}, unsigned{inputs.active.reference_switch},
      axis.message.current.number != ErrorCode::None ? 1U : 0U);
  return out;
}

// Action 4

std::string error_list(const NcList& list, const DgxElement& element) {
  const NcObj& object = object_of(element);
  MessageBlock message{};
  std::array<ErrorFifoEntry, ErrorFifo::length> entries{};
  std::size_t count = 0;
  {
    const CriticalSection section{list.locks.variables};
    if (object.message != nullptr) message = *object.message;
    count = object.errors.history(entries);
  }
  std::string out = "<DGX_Motion_ErrorList";
  append_attribute(out, "Name", name_of(element));
  out += ">";
  if (count == 0) return out + " </DGX_Motion_ErrorList>";
  const std::size_t unacknowledged = message.count();
  for (std::size_t i = 0; i < count; ++i) {
    const ErrorFifoEntry& entry = entries[i];
    if (DgxMotion_CreateErrorText(list, entry.record).number.empty()) continue;
    append_error_record(out, list, entry.record, i < unacknowledged ? "0" : "1",
                        time_text(list, entry.seconds, entry.nanoseconds));
  }
  return out + "</DGX_Motion_ErrorList>";
}

// Action 10 and 12

unsigned trace_status(const NcList& list) {
  if (list.trace_control.stop_requested) return 3;
  switch (list.trace_control.owner) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

std::string_view loaded_configuration(const DiagnosticsService& service) {
  const std::string_view name = text_of(service.loaded_configuration);
  return name.empty() ? "-" : name;
}

std::string trace_info(NcList& list, DiagnosticsService& service) {
  MessageBlock& message = service.trace_record.shared.message;
  const bool has_error = message.current.number != ErrorCode::None;
  std::string out = "<DGX_Motion_ParTraceInfo";
  append_attribute(out, "QxModName", loaded_configuration(service));
  append_formatted(out, " TraceStatus=\"%u\" TraceError=\"%u\">", trace_status(list),
                   has_error ? 1U : 0U);
  while (message.current.number != ErrorCode::None) {
    append_error_record(out, list, message.current, "", "");
    if (DgxMotion_ncaction_hw(service.trace_object, actions::acknowledge) != NcStatus::Ok) break;
  }
  return out + "</DGX_Motion_ParTraceInfo>";
}

std::string basic_info(const NcList& list, const DiagnosticsService& service) {
  unsigned long in_error = 0;
  for (const DgxElement& element : service.elements) {
    in_error += object_of(element).axis().message.current.number != ErrorCode::None;
  }
  std::string out;
  append_formatted(out, "<DGX_Motion_BasicInfo ParTraceStatus=\"%u\"", trace_status(list));
  append_attribute(out, "ParTraceQxModName", loaded_configuration(service));
  append_formatted(out, " AxesConfigured=\"%ld\" AxesInError=\"%lu\" />",
                   static_cast<long>(service.elements.size()), in_error);
  return out;
}

// Dispatch

Result<> answer(AnswerMemory& memory, const std::string& text, DgxActionRecord& record) {
  if (const auto held = memory.hold(text); !held) return held;
  memory.show_in(record);
  return {};
}

/// Actions 3 and 4: one element, or all of them in one answer.
template <class Compose>
Result<> per_axis(DiagnosticsService& service, std::uint32_t ident, bool release,
                  AnswerMemory DgxElement::*own, AnswerMemory& all, DgxActionRecord& record,
                  Compose compose) {
  if (service.elements.empty()) return ErrorCode::DgxObjectListMissing;
  if (ident == 0) {
    if (release) return all.release();
    std::string text;
    for (const DgxElement& element : service.elements) text += compose(element);
    return answer(all, text, record);
  }
  DgxElement* element = find_element(service, ident);
  if (element == nullptr) return ErrorCode::DgxObjectIdentInvalid;
  if (!element->deployment->is_axis()) return ErrorCode::DgxObjectTypeInvalid;
  if (release) return (element->*own).release();
  return answer(element->*own, compose(*element), record);
}

}  // namespace

Result<> answer_information(NcList& list, DiagnosticsService& service, std::uint32_t ident,
                            DgxAction action, bool release, DgxActionRecord& record) {
  switch (action) {
    case DgxAction::AxisInfo:
      return per_axis(service, ident, release, &DgxElement::axis_info, service.all_axis_info,
                      record, axis_info);
    case DgxAction::ErrorList:
      return per_axis(service, ident, release, &DgxElement::error_list, service.all_error_lists,
                      record, [&](const DgxElement& element) { return error_list(list, element); });
    default: break;
  }
  if (ident != 0) return ErrorCode::DgxObjectIdentNotZero;
  switch (action) {
    case DgxAction::BuildObjectList:
      if (release) return service.object_list.release();
      if (const auto built = build_object_list(list, service); !built) return built;
      return answer(service.object_list, object_list(list, service), record);
    case DgxAction::ObjectList:
      if (service.elements.empty()) return ErrorCode::DgxObjectListMissing;
      if (release) return service.object_list.release();
      return answer(service.object_list, object_list(list, service), record);
    case DgxAction::TraceInfo:
      if (release) return service.trace_info.release();
      return answer(service.trace_info, trace_info(list, service), record);
    case DgxAction::BasicInfo:
      if (service.elements.empty()) return ErrorCode::DgxObjectListMissing;
      if (release) return service.basic_info.release();
      return answer(service.basic_info, basic_info(list, service), record);
    default: return ErrorCode::DgxActionIdInvalid;
  }
}

Result<> AnswerMemory::release() {
  if (text_ == nullptr) return {};
  if (platform::SM_free(size_, text_) != platform::status::ok) return ErrorCode::DgxFreeFailed;
  text_ = nullptr;
  size_ = length_ = 0;
  return {};
}

Result<> AnswerMemory::hold(std::string_view text) {
  if (const auto released = release(); !released) return released;
  const auto size = static_cast<std::uint32_t>((text.size() + 4) & ~std::size_t{3});
  void* memory = nullptr;
  if (platform::SM_malloc(size, memory) != platform::status::ok) return ErrorCode::DgxAllocFailed;
  text_ = static_cast<char*>(memory);
  size_ = size;
  length_ = static_cast<std::uint32_t>(text.size());
  text.copy(text_, text.size());
  text_[text.size()] = '\0';
  return {};
}

void AnswerMemory::show_in(DgxActionRecord& record) const {
  record.answer = text_;
  record.answer_length = length_;
}

void answer_error(NcList& list, const ErrorRecord& error, std::uint32_t action,
                  DgxActionRecord& record, bool stamped) {
  DiagnosticsService& service = *service_of(list);
  ErrorTexts texts = DgxMotion_CreateErrorText(list, error);
  std::string time;
  if (stamped && list.functions.siosClockGetTime) {
    platform::ClockTime now;
    list.functions.siosClockGetTime(now);
    time = time_text(list, now.seconds, now.nanoseconds);
  }
  std::string out = "<DGX_Motion_ErrorList Name=\"\"> ";
  append_formatted(out, "<ErrorRecord ParID=\"%u\" Number=\"%u\"",
                   unsigned{to_underlying(error.par_id)}, unsigned{to_underlying(error.number)});
  append_attribute(out, "Text_ParID", texts.parameter);
  append_attribute(out, "Text_Number", texts.number);
  if (texts.info.empty())
    append_formatted(texts.info, "actionID: 0x%08lX", static_cast<unsigned long>(action));
  append_attribute(out, "Text_Info", texts.info);
  out += " Acknowledged=\"\"";
  append_attribute(out, "Time", time);
  out += " /> </DGX_Motion_ErrorList>";
  set_text(service.error_answer, out);
  record.error_list = service.error_answer.data();
  record.error_list_length = static_cast<std::uint32_t>(text_of(service.error_answer).size());
  record.status = DgxStatus::Error;
}

}  // namespace kvx10::nc
