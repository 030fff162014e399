/// The web diagnostics service: its own record, the answers that it keeps for the host, and its
/// own copy of the multi-axis trace.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include <kvx10/diagnostics.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/platform/kernel.hpp>
#include <kvx10/platform/memory.hpp>

#include "core/config/deployment_record.hpp"
#include "core/errors/result.hpp"
#include "core/records/records.hpp"

namespace kvx10::nc {

/// Text of the platform's system memory that the host reads in place, with its terminator.
class AnswerMemory {
 public:
  /// Replaces the text; 32755 or 32756 when the memory cannot be changed.
  Result<> hold(std::string_view text);
  Result<> release();
  void show_in(DgxActionRecord& record) const;

 private:
  char* text_ = nullptr;
  std::uint32_t size_ = 0;    ///< Of the block.
  std::uint32_t length_ = 0;  ///< Of the text.
};

/// An axis or virtual axis of this manager, as the object list shows it. Its address is the
/// ident of the object for the host.
struct DgxElement {
  const DeploymentRecord* deployment = nullptr;
  AnswerMemory axis_info;
  AnswerMemory error_list;
};

struct DgxLogTexts {
  std::array<char, 32> first{};
  std::array<char, 32> second{};
};

/// `DgxMotion_Axis`: whether the service shows the object of a deployment entry, an axis or a
/// virtual axis of this NC manager.
[[nodiscard]] inline bool DgxMotion_Axis(const DeploymentRecord& record) {
  return record.is_axis() && record.software_id == nc_software_id;
}

/// The columns of a line of an error's texts.
constexpr std::size_t error_text_columns = 128;
/// An error answer: three lines of text, each character escaped to at most six, in its frame.
constexpr std::size_t error_answer_size = 3 * 6 * error_text_columns + 512;

struct DiagnosticsService {
  // The list of NC objects.
  std::span<DgxElement> elements;
  std::uint32_t element_array_size = 0;  ///< [bytes]
  AnswerMemory object_list;
  AnswerMemory all_axis_info;
  AnswerMemory all_error_lists;
  AnswerMemory trace_info;
  AnswerMemory basic_info;

  // The service's own trace.
  NcObj trace_object;
  ParTraceRecord trace_record{};
  std::array<char, 12> loaded_configuration{};  ///< Empty when none has been loaded.

  ErrorCode init_error = ErrorCode::None;
  DgxLogTexts log_texts;
  bool texts_to_log = true;

  platform::FifoId fifo{};
  platform::TaskId task{};
  bool has_task = false;
  platform::ModuleFunction exit_function = nullptr;
  std::uint32_t exit_argument = 0;

  /// The error answer of the last action that failed.
  std::array<char, error_answer_size> error_answer{};
};

/// The service of the list; null when `DgxMotionInit` has not made one.
[[nodiscard]] DiagnosticsService* service_of(const NcList& list);

/// `DgxMotionAction_Execute`: one action in the service's task.
void DgxMotionAction_Execute(NcList& list, std::uint32_t ident, std::uint32_t action,
                             DgxActionRecord& record);

/// The answer of a failed action into the record, with the time unless `stamped` is false.
void answer_error(NcList& list, const ErrorRecord& error, std::uint32_t action,
                  DgxActionRecord& record, bool stamped = true);

/// The element that `ident` names, or null.
[[nodiscard]] DgxElement* find_element(DiagnosticsService& service, std::uint32_t ident);

/// `DgxMotionAction_NetTrace`
void DgxMotionAction_NetTrace(NcList& list, DgxElement* element, TraceInfo code,
                              std::uint32_t action, const ErrorRecord& error = {});

}  // namespace kvx10::nc
