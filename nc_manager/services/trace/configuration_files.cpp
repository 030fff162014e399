#include "services/trace/configuration_files.hpp"

#include <array>

#include "core/records/records.hpp"
#include "core/text/text.hpp"
#include "core/text/xml_reader.hpp"
#include "network/storage/sink.hpp"
#include "network/storage/source.hpp"
#include "services/trace/configuration.hpp"
#include "services/trace/recording.hpp"
#include "services/xml_text.hpp"

namespace kvx10::nc {
namespace {

constexpr std::string_view mtc_extension = ".mtc";
constexpr std::size_t max_points = 100;

struct Condition {
  TraceEvent event;
  std::string_view text;
};

/// Read both ways: by a save, which writes the text, and by a load.
constexpr std::array<Condition, 9> conditions{{
    {TraceEvent::Off, "ncOFF"},
    {TraceEvent::InWindow, "ncIN_WINDOW"},
    {TraceEvent::EnteringWindow, "ncIN_WINDOW+ncENTRY"},
    {TraceEvent::OutOfWindow, "ncOUT_WINDOW"},
    {TraceEvent::LeavingWindow, "ncOUT_WINDOW+ncENTRY"},
    {TraceEvent::AboveWindow, "ncABOVE_WINDOW"},
    {TraceEvent::EnteringAbove, "ncABOVE_WINDOW+ncENTRY"},
    {TraceEvent::BelowWindow, "ncBELOW_WINDOW"},
    {TraceEvent::EnteringBelow, "ncBELOW_WINDOW+ncENTRY"},
}};

constexpr std::string_view entry_word = "ncENTRY";
/// What "ncENTRY" adds to the code of a window.
constexpr std::uint8_t on_entry = 4;

std::optional<TraceEvent> event_of_word(std::string_view word) {
  for (const Condition& condition : conditions) {
    if (condition.text == word) return condition.event;
  }
  return std::nullopt;
}

bool is_window(std::optional<TraceEvent> event) {
  return event && *event != TraceEvent::Off && to_underlying(*event) % 10 == 0;
}

// Saving

/// Only axes and virtual axes appear in a document, by name.
const NcObj* named_axis(NcList& list, const void* structure) {
  const NcObj* object = find_configured_object(list, structure);
  return object != nullptr && object->is_axis() ? object : nullptr;
}

void append_channel(std::string& document, bool traced, const NcObj& object, ParId par_id) {
  document +=
      traced ? "<Channel Traced=\"True\" NcObject=\"" : "<Channel Traced=\"False\" NcObject=\"";
  append_escaped(document, object_name(object));
  append_formatted(document, "\" ID=\"%u\" />\n", unsigned{to_underlying(par_id)});
}

Result<> check_storage(const TraceStorage& storage) {
  if (storage.type != DatObjType::DataModule && storage.type != DatObjType::File) {
    return ErrorCode::DataObjectTypeInvalid;
  }
  if (text_of(storage.DatObjName).empty()) return ErrorCode::DataObjectNameMissing;
  return {};
}

NewDataModule module_of(const TraceStorage& storage) {
  return {text_of(storage.DatObjName),
          {.type = NcModuleType::ParameterTraceConfiguration,
           .software_id = nc_software_id,
           .version = written_module_version}};
}

FileName file_of(const TraceStorage& storage) {
  return {text_of(storage.DatObjDevice), text_of(storage.DatObjName), mtc_extension};
}

// Loading

class MtcReader {
 public:
  MtcReader(NcList& list, Bytes document) : list_{list}, xml_{nc_xmlMemOpen(document)} {}

  Result<ParTraceConfiguration> read() {
    const auto root = nc_xmlElOpenNext(xml_);
    if (!root) return ErrorCode::MtcNoElements;
    if (*root != "Trace") return ErrorCode::MtcElementsInvalid;
    bool found = false;
    while (const auto element = nc_xmlElOpenNext(xml_)) {
      if (*element == "Configuration") {
        const auto active = is_active_configuration();
        if (!active) return active.error();
        if (*active) {
          if (found) return ErrorCode::MtcSeveralConfigurations;
          found = true;
          if (const auto read = read_configuration(); !read) return read.error();
        }
      }
      nc_xmlElClose(xml_);
    }
    if (!found) return ErrorCode::MtcNoConfiguration;
    return config_;
  }

 private:
  Result<bool> is_active_configuration() {
    std::optional<std::string> type;
    std::optional<std::string> active;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml_)) {
      if (attribute->name == "Type") type = nc_strupr(attribute->value);
      if (attribute->name == "Active") active = nc_strupr(attribute->value);
    }
    if (!type || !active || type->empty() || active->empty()) {
      return Result<bool>{ErrorCode::MtcConfigurationInvalid};
    }
    return *type == "PARID" && *active == "TRUE";
  }

  Result<> read_configuration() {
    const auto sampling = nc_xmlElOpenNext(xml_);
    if (!sampling || *sampling != "Sampling") return ErrorCode::MtcElementsInvalid;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml_)) {
      if (attribute->name == "SamplingTime")
        config_.SamplingTime = nc_text_to_REAL(attribute->value);
      if (attribute->name == "TracingTime") config_.TracingTime = nc_text_to_REAL(attribute->value);
    }
    if (const auto trigger = nc_xmlElOpenNext(xml_)) {
      if (*trigger == "Trigger") {
        if (const auto read = read_trigger(); !read) return read;
      }
      nc_xmlElClose(xml_);
    }
    nc_xmlElClose(xml_);

    const auto channels = nc_xmlElOpenNext(xml_);
    if (!channels || *channels != "Channels") return ErrorCode::MtcElementsInvalid;
    while (const auto channel = nc_xmlElOpenNext(xml_)) {
      if (*channel != "Channel") return ErrorCode::MtcElementsInvalid;
      if (const auto read = read_channel(); !read) return read;
      nc_xmlElClose(xml_);
    }
    nc_xmlElClose(xml_);
    return {};
  }

  Result<> read_trigger() {
    ParTraceTrigger& trigger = config_.Trigger;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml_)) {
      const std::string_view name = attribute->name;
      const std::string_view value = attribute->value;
      if (name == "Delay") config_.Delay = nc_text_to_REAL(value);
      if (name == "NetTriggerDelay") config_.NetTriggerDelay = nc_text_to_REAL(value);
      if (name == "Threshold") trigger.Threshold = nc_text_to_REAL(value);
      if (name == "Window") trigger.Window = nc_text_to_REAL(value);
      if (name == "ID") trigger.ParID = ParId{nc_text_to_UINT(value)};
      if (name == "Condition") {
        const auto event = ParIDTraceTrigger_EventValue_for_ConditionText(value);
        if (!event) return ErrorCode::MtcTriggerConditionInvalid;
        trigger.Event = *event;
      }
      if (name == "NcObject") {
        last_object_ = find_by_name(value);
        if (last_object_ == nullptr) return ErrorCode::MtcTriggerObjectInvalid;
        trigger.NcObject = last_object_->structure;
      }
    }
    return {};
  }

  Result<> read_channel() {
    bool traced = false;
    ParId par_id = ParId::None;
    std::optional<std::string_view> object_name;
    while (const auto attribute = nc_xmlAttrNext_GetData(xml_)) {
      if (attribute->name == "Traced") traced = nc_strupr(attribute->value) == "TRUE";
      if (attribute->name == "ID") par_id = ParId{nc_text_to_UINT(attribute->value)};
      if (attribute->name == "NcObject") object_name = attribute->value;
    }
    if (!traced || par_id == ParId::None) return {};
    if (object_name) {
      last_object_ = find_by_name(*object_name);
      if (last_object_ == nullptr) return ErrorCode::MtcChannelObjectInvalid;
    }
    if (count_ == max_points) return error_of(ErrorCode::MtcTooManyTestPoints, max_points);
    ParTraceChannel& point = config_.Channel[count_++];
    point.ParID = par_id;
    if (last_object_ != nullptr) point.NcObject = last_object_->structure;
    return {};
  }

  /// Among the ordinary objects, by the name that a save writes.
  NcObj* find_by_name(std::string_view name) const {
    for (NcMod& mod : list_.modules) {
      for (NcObj& object : mod.objects) {
        if (object.structure != nullptr && object.is_attached() && object_name(object) == name) {
          return &object;
        }
      }
    }
    return nullptr;
  }

  NcList& list_;
  XmlReader xml_;
  ParTraceConfiguration config_{};
  NcObj* last_object_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace

std::optional<TraceEvent> ParIDTraceTrigger_EventValue_for_ConditionText(std::string_view text) {
  const std::size_t plus = text.find('+');
  if (plus == std::string_view::npos) {
    const auto event = event_of_word(trim_spaces(text));
    if (event && (*event == TraceEvent::Off || is_window(event))) return event;
    return std::nullopt;
  }
  const std::string_view first = trim_spaces(text.substr(0, plus));
  const std::string_view second = trim_spaces(text.substr(plus + 1));
  const std::string_view window = first == entry_word ? second : first;
  if ((first == entry_word) == (second == entry_word)) return std::nullopt;
  const auto event = event_of_word(window);
  if (!is_window(event)) return std::nullopt;
  return TraceEvent{static_cast<std::uint8_t>(to_underlying(*event) + on_entry)};
}

std::optional<std::string_view> condition_of_event(TraceEvent event) {
  for (const Condition& condition : conditions) {
    if (condition.event == event) return condition.text;
  }
  return std::nullopt;
}

Result<std::string> write_mutrc_cfg_to_mtc(NcList& list, const ParTraceConfiguration& config,
                                           bool with_file_description) {
  const ParTraceTrigger& trigger = config.Trigger;
  const auto condition = condition_of_event(trigger.Event);
  if (!condition) return ErrorCode::TraceTriggerEventInvalid;
  const NcObj* trigger_object = nullptr;
  if (trigger.NcObject) {
    trigger_object = named_axis(list, trigger.NcObject.get());
    if (trigger_object == nullptr) return ErrorCode::TraceTriggerObjectInvalid;
    if (trigger.Event != TraceEvent::Off && trigger.ParID == ParId::None) {
      return ErrorCode::TraceTriggerParIdZero;
    }
  }
  const std::string_view condition_text = trigger_object != nullptr ? *condition : "ncOFF";
  const bool triggers = condition_text != "ncOFF";

  std::string points;
  bool trigger_traced = false;
  for (std::uint32_t i = 0; i < config.Channel.size(); ++i) {
    const ParTraceChannel& channel = config.Channel[i];
    if (!channel.NcObject || channel.ParID == ParId::None) continue;
    const NcObj* object = named_axis(list, channel.NcObject.get());
    if (object == nullptr) return error_of(ErrorCode::TracePointObjectInvalid, i);
    trigger_traced |= object == trigger_object && channel.ParID == trigger.ParID;
    append_channel(points, true, *object, channel.ParID);
  }
  if (points.empty()) return ErrorCode::TraceNoTestPoint;

  std::string document = "<Trace>\n";
  if (with_file_description) document += "<FileDescription Name=\"\" />\n";
  document += "<Configuration Type=\"PARID\" Active=\"true\">\n";
  append_formatted(document, "<Sampling SamplingTime=\"%g\" TracingTime=\"%g\">\n",
                   double{config.SamplingTime}, double{config.TracingTime});
  append_formatted(document,
                   "<Trigger Delay=\"%g\" Threshold=\"%g\" Window=\"%g\" Condition=\"%.*s\" "
                   "NetTriggerDelay=\"%g\"",
                   double{config.Delay}, double{trigger.Threshold}, double{trigger.Window},
                   static_cast<int>(condition_text.size()), condition_text.data(),
                   double{config.NetTriggerDelay});
  if (triggers) {
    document += " NcObject=\"";
    append_escaped(document, object_name(*trigger_object));
    append_formatted(document, "\" ID=\"%u\" />", unsigned{to_underlying(trigger.ParID)});
  } else {
    document += " />";
  }
  document += "\n</Sampling>\n<Channels>\n";
  if (triggers && !trigger_traced) append_channel(document, false, *trigger_object, trigger.ParID);
  document += points;
  document += "</Channels>\n</Configuration>\n</Trace>";
  return document;
}

Result<ParTraceConfiguration> read_mtc(NcList& list, Bytes document) {
  return MtcReader{list, document}.read();
}

Result<std::size_t> end_of_first_line(Bytes document) {
  XmlReader xml = nc_xmlMemOpen(document);
  const auto root = nc_xmlElOpenNext(xml);
  if (!root) return ErrorCode::MtcNoElements;
  if (*root != "Trace") return ErrorCode::MtcElementsInvalid;
  const auto end = nc_xmlElAct_PtrAfterLineEnd(xml);
  if (!end) return ErrorCode::MtcElementsInvalid;
  return *end;
}

void rzt_cmd_mutrc_mtc_save(NcList& list, ParTraceRecord& record) {
  const TraceStorage& storage = record.shared.storage;
  const auto saved = [&]() -> Result<std::uint32_t> {
    if (const auto valid = check_storage(storage); !valid) return valid.error();
    const bool to_module = storage.type == DatObjType::DataModule;
    const NewDataModule module = module_of(storage);
    if (to_module) {
      if (const auto free = check_replaceable(list.functions, module); !free) return free.error();
    }
    const auto document = write_mutrc_cfg_to_mtc(list, record.shared.configuration, to_module);
    if (!document) return document.error();
    const Bytes data{reinterpret_cast<const std::uint8_t*>(document->data()), document->size()};
    const auto stored = to_module ? store(list.functions, module, data)
                                  : store(list.functions, file_of(storage), data);
    if (!stored) return stored.error();
    return to_module ? stored->ident : 0U;
  }();
  report_storage(record, saved ? Result<>{} : Result<>{saved.error()}, saved ? *saved : 0U);
}

void rzt_cmd_mutrc_mtc_load(NcList& list, ParTraceRecord& record) {
  const TraceStorage& storage = record.shared.storage;
  const auto loaded = [&]() -> Result<std::uint32_t> {
    if (const auto valid = check_storage(storage); !valid) return valid.error();
    const auto source =
        storage.type == DatObjType::File ? DataSource::File : DataSource::DataObject;
    const auto data = nc_get_datobj_data(list.functions, source, file_of(storage),
                                         NcModuleType::ParameterTraceConfiguration);
    if (!data) return data.error();
    const auto config = read_mtc(list, data->data);
    if (!config) return config.error();
    const CriticalSection section{list.locks.variables};
    record.shared.State = TraceState::Idle;
    record.shared.configuration = *config;
    return data->id;
  }();
  report_storage(record, loaded ? Result<>{} : Result<>{loaded.error()}, loaded ? *loaded : 0U);
}

}  // namespace kvx10::nc
