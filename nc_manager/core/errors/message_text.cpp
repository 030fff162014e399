#include "core/errors/message_text.hpp"

#include <optional>

#include <kvx10/error_catalogue.hpp>
#include <kvx10/fb_id.hpp>
#include <kvx10/par_texts.hpp>

#include "core/errors/message_lines.hpp"
#include "core/idle/messages.hpp"
#include "core/parameters/par_data.hpp"
#include "core/platform/log.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr std::size_t min_buffer_length = 40;
constexpr std::size_t min_columns = 4;
constexpr std::string_view par_id_not_found = " (parameter id not found)";

std::span<char> buffer_of(const TextRequest& request) {
  char* const first = request.buffer.get();
  return {first, first != nullptr ? request.buffer_length : 0U};
}

/// A display then shows the reason in place of the text.
void fail(TextRequest& request, std::string_view reason) {
  set_text(buffer_of(request), reason);
  request.status = TextStatus::Failed;
}

struct InfoText {
  FormattedText text;
  bool valid = true;  ///< Else `text` says why the information cannot be shown.
};

InfoText info_value_to_text(const ErrorRecord& record, ParType type) {
  if (type == ParType::None) return {};
  if (type == ParType::Bool || !is_number(type)) {
    return {formatted("??? (invalid data type)"), false};
  }
  return {number_to_text(type, bytes_of(record.info))};
}

InfoText info_to_text(const ErrorRecord& record, InfoType type) {
  if (type == InfoType::ParId) return info_value_to_text(record, ParType::UI2);
  // The other information types have the numbers of the parameter types.
  if (type != InfoType::ParameterValue)
    return info_value_to_text(record, static_cast<ParType>(type));
  const auto parameter = ptr_par_desc(record.par_id);
  if (!parameter) return {formatted("??? (parameter type not found)"), false};
  return info_value_to_text(record, parameter->type);
}

/// For a record that only foreign software raises.
FormattedText placeholder_text(ErrorCode code) {
  const bool from_safety = code >= ErrorCode::SafetyProgramFlow && code <= ErrorCode{35511};
  if (from_safety) return formatted("QMC Fail Safe: Error %u", to_underlying(code));
  return formatted(is_warning(code) ? "Warning %u" : "Error %u", to_underlying(code));
}

/// The three parts of a message: the parameter, the error and its information.
class MessageWriter {
 public:
  MessageWriter(const ErrorTextSet& set, const ErrorDescription& error, const ErrorRecord& record,
                TextRequest& request)
      : set_{set},
        error_{error},
        record_{record},
        request_{request},
        lines_{buffer_of(request), request.columns, request.format} {}

  void write() {
    write_parameter();
    const ErrorText texts = set_.error_text(error_);
    start_line(texts.text.empty() ? placeholder_text(error_.code) : texts.text);
    const bool valid = texts.label.empty() || write_info(texts.label);

    if (lines_.overflowed()) return fail(request_, "Data buffer too small");
    if (!valid) request_.status = TextStatus::Failed;
    request_.lines = lines_.count();
  }

 private:
  void start_line(std::string_view text) {
    lines_.next_msg_line();
    lines_.copy_msg_text(text);
  }

  [[nodiscard]] bool has_name(ParId par_id) const {
    return find_par_text_row(par_id) || !set_.parameter_name(par_id).empty();
  }

  void write_name(ParId par_id) {
    const std::string_view name = set_.parameter_name(par_id);
    lines_.copy_msg_text(name.empty() ? formatted("Parameter %u", to_underlying(par_id)) : name);
  }

  void write_parameter() {
    const ParId par_id = record_.par_id;
    const bool about_value = error_.info_type == InfoType::ParameterValue;
    if (has_name(par_id) && !(about_value && is_reserved_for_library(par_id))) {
      lines_.next_msg_line();
      write_name(par_id);
    } else if (about_value) {
      start_line(formatted("Request-Parameter: %u", to_underlying(par_id)));
      if (!is_reserved_for_library(par_id)) lines_.copy_msg_text(par_id_not_found);
    }
  }

  bool write_info(std::string_view label) {
    const auto low_word = static_cast<std::uint16_t>(record_.info);
    const InfoText info = info_to_text(record_, error_.info_type);
    const std::string_view block =
        is_function_block_message(error_.code) ? fb_name(FbId{low_word}) : "";
    start_line(label);
    lines_.copy_msg_text(": ");
    lines_.copy_msg_text(block.empty() ? info.text : block);
    if (error_.info_type == InfoType::ParId) write_name_in_brackets(ParId{low_word});
    return info.valid;
  }

  void write_name_in_brackets(ParId par_id) {
    if (!has_name(par_id)) return lines_.copy_msg_text(par_id_not_found);
    lines_.copy_msg_text(" (");
    write_name(par_id);
    lines_.copy_msg_text(")");
  }

  const ErrorTextSet& set_;
  const ErrorDescription& error_;
  const ErrorRecord record_;
  TextRequest& request_;
  MessageLines lines_;
};

/// All that can be said while there are no texts, as after a start-up error.
void write_info_only(const ErrorDescription& error, const ErrorRecord& record,
                     TextRequest& request) {
  const InfoText info = info_to_text(record, error.info_type);
  const bool exists = error.info_type != InfoType::None;
  set_text(buffer_of(request),
           formatted("Info: %s", exists ? info.text.c_str() : "Not existing for this number"));
  if (!info.valid) request.status = TextStatus::Failed;
  request.lines = 1;
}

std::optional<std::string_view> fault_in(const TextRequest& request) {
  constexpr unsigned known_formats = text_format::terminate_lines | text_format::break_at_blanks;
  if (request.buffer_length < request.columns) return "data_len < columns";
  if (request.columns < min_columns) return "columns < 4";
  if ((request.format & ~known_formats) != 0) return "format is invalid";
  return std::nullopt;
}

/// Marks the request as pending. False, with its status set, when its buffer is of no use.
bool begin(TextRequest& request) {
  request.lines = 0;
  request.status = !request.buffer                             ? TextStatus::NoBuffer
                   : request.buffer_length < min_buffer_length ? TextStatus::BufferTooShort
                                                               : TextStatus::Done;
  return request.status == TextStatus::Done;
}

}  // namespace

void write_message(const ErrorTextChain& sets, const ErrorDescription& error,
                   const ErrorRecord& record, TextRequest& request) {
  const std::string_view name = text_of(request.text_set);
  const ErrorTextSet* set = ptr_etx_ele(sets, name.empty() ? builtin_text_set_name : name);
  if (set == nullptr && name.empty()) return write_info_only(error, record, request);
  if (set == nullptr) return fail(request, "The Error Text table does not exist");
  if (!set->error.empty()) {
    return fail(request, formatted("Error Text init error: %u (Info: %u)",
                                   to_underlying(set->error.number), set->error.info));
  }
  MessageWriter{*set, error, record, request}.write();
}

void message_text(const ErrorTextChain& sets, MessageBlock& request) {
  TextRequest& text = request.text;
  set_text(buffer_of(text), "");
  if (const auto fault = fault_in(text)) return fail(text, *fault);

  const ErrorRecord record = text.record ? *text.record : request.current;
  const ErrorDescription* error = find_error_description(record.number);
  if (error == nullptr) {
    return fail(text, formatted("Message number %u not found", to_underlying(record.number)));
  }
  write_message(sets, *error, record, text);
}

void message_text(NcList& list, MessageBlock& request, MessageBlock* copy) {
  message_text(list.text_sets, copy != nullptr ? *copy : request);
  if (copy == nullptr) return;
  request.text.status = copy->text.status;
  request.text.lines = copy->text.lines;
}

void post_text_request(NcList& list, MessageBlock& request, MessageBlock* copy) {
  if (!begin(request.text)) return;
  if (list.idle_fifo == platform::FifoId::None) {
    return fail(request.text, "NcIdleTask ID zero: Text not possible");
  }
  if (copy != nullptr) *copy = request;
  const platform::Status status = post(list, idle::MakeText{&request, copy});
  if (status != platform::status::ok) {
    fail(request.text, formatted("NcIdleTask message error: %u", status));
  }
}

void message_text_export(kvx10::NcList* list, MessageBlock* request, TextMode mode) {
  if (list == nullptr || request == nullptr) return;
  if (mode == TextMode::InIdleTask) return post_text_request(*own(list), *request, nullptr);
  if (!begin(request->text)) return;
  if (mode == TextMode::AtOnce) return message_text(own(list)->text_sets, *request);
  fail(request->text, formatted("Invalid mode: %u", to_underlying(mode)));
}

}  // namespace kvx10::nc
