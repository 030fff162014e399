// The entry of the web diagnostics: its set-up at the end of phase 0, the action frame that the
// host calls, the task that carries the actions out, and the exit.

#include <algorithm>
#include <new>

#include <kvx10/platform/logger.hpp>

#include "core/errors/text_sets.hpp"
#include "core/lifecycle/layout.hpp"
#include "core/lifecycle/list_element.hpp"
#include "core/platform/log.hpp"
#include "core/trace/net_trace.hpp"
#include "services/diagnostics/service.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;

constexpr const char* task_name = "Kvx10DgxTask";
constexpr const char* fifo_name = "Kvx10DgxFifo";
constexpr platform::Priority task_priority = 9;
constexpr std::size_t task_stack = 4096;
constexpr std::size_t fifo_size = 320;

/// What the frame hands the task.
struct DgxMessage {
  static constexpr std::uint32_t execute = 252;

  std::uint32_t code = execute;
  std::uint32_t ident = 0;
  std::uint32_t action = 0;
  DgxActionRecord* record = nullptr;
};

void set_log_texts(DiagnosticsService& service, ErrorCode error, std::string_view first,
                   std::string_view second) {
  service.init_error = error;
  set_text(service.log_texts.first, first);
  set_text(service.log_texts.second, second);
}

/// A step of the installer, and what its failure tells the logbook.
struct InstallStep {
  ErrorCode error;
  const char* call;
  const char* what;
};

constexpr InstallStep delete_task{ErrorCode::DgxTaskDeleteFailed, "RtkDeleteTask",
                                  "Error deleting DGX Motion Task"};
constexpr InstallStep delete_fifo{ErrorCode::DgxFifoDeleteFailed, "RtkDeleteFifo",
                                  "Error deleting DGX Motion Fifo"};
constexpr InstallStep create_fifo{ErrorCode::DgxFifoCreateFailed, "RtkCreateFifo",
                                  "Error creating DGX Motion Fifo"};
constexpr InstallStep create_task{ErrorCode::DgxTaskCreateFailed, "RtkCreateTask",
                                  "Error creating DGX Motion Task"};

/// Whether the step succeeded; a failure leaves the service its reason, in the kernel's terms.
bool succeeded(DiagnosticsService& service, const InstallStep& step, platform::Status status) {
  if (status == status::ok) return true;
  set_log_texts(service, step.error,
                formatted("Error of %s(): %lu", step.call, static_cast<unsigned long>(status)),
                step.what);
  return false;
}

void DgxMotionIdleTask(void* argument) {
  auto& list = *static_cast<NcList*>(argument);
  DiagnosticsService& service = *service_of(list);
  for (;;) {
    DgxMessage message;
    if (platform::RtkReadFifo(service.fifo, &message, sizeof message, platform::wait_forever) !=
        status::ok) {
      continue;
    }
    if (message.code == DgxMessage::execute && message.record != nullptr) {
      DgxMotionAction_Execute(list, message.ident, message.action, *message.record);
    }
  }
}

/// Removes what an earlier start has left, then makes the FIFO and the task. A name that is not
/// found is no failure.
bool DgxMotionIdleTaskInstall(NcList& list, DiagnosticsService& service) {
  std::uint32_t ident = 0;
  if (platform::RtkGetIdent(task_name, ident) == status::ok &&
      !succeeded(service, delete_task, platform::RtkDeleteTask(platform::TaskId{ident}))) {
    return false;
  }
  if (platform::RtkGetIdent(fifo_name, ident) == status::ok &&
      !succeeded(service, delete_fifo, platform::RtkDeleteFifo(platform::FifoId{ident}))) {
    return false;
  }
  if (!succeeded(service, create_fifo,
                 platform::RtkCreateFifo(fifo_name, fifo_size, service.fifo))) {
    return false;
  }
  if (!succeeded(service, create_task,
                 platform::RtkCreateTask(task_name, task_priority, task_stack, task_stack,
                                         DgxMotionIdleTask, &list, service.task))) {
    return false;
  }
  service.has_task = true;
  return true;
}

std::uint32_t DgxMotionAction_SendMsg(NcList& list, DiagnosticsService& service,
                                      std::uint32_t ident, std::uint32_t action,
                                      DgxActionRecord& record) {
  record.status = DgxStatus::Busy;
  record.answer = nullptr;
  record.answer_length = 0;
  record.error_list = nullptr;
  record.error_list_length = 0;
  DgxElement* element = find_element(service, ident);
  if (list.flags.has(ManagerFlag::TraceDiagnosticsActions)) {
    DgxMotionAction_NetTrace(list, element, TraceInfo::DiagnosticsActionPosted, action);
  }
  const DgxMessage message{.ident = ident, .action = action, .record = &record};
  const platform::Status written = platform::RtkWriteFifo(service.fifo, &message, sizeof message);
  if (written != status::ok) {
    DgxMotionAction_NetTrace(list, element, TraceInfo::DiagnosticsActionFailed, action,
                             error_of(ErrorCode::DgxFifoWriteFailed, written));
    record.status = DgxStatus::Done;
  }
  return written;
}

/// Once, the reason of the service's failure goes into the logbook.
void log_init_error(DiagnosticsService& service) {
  if (!std::exchange(service.texts_to_log, false)) return;
  for (const auto& text : {service.log_texts.first, service.log_texts.second}) {
    if (text[0] != '\0') {
      log_entry(LogNumber::Error, to_underlying(service.init_error), platform::Severity::Error,
                text_of(text));
    }
  }
}

std::uint32_t DgxMotionAction_Frame(std::uint32_t ident, std::uint32_t action,
                                    DgxActionRecord* record) {
  NcList* list = nullptr;
  if (get_p_nc_list(list) != NcStatus::Ok || list == nullptr) {
    return to_underlying(NcStatus::ListChainEmpty);
  }
  DiagnosticsService* service = service_of(*list);
  if (service == nullptr) return to_underlying(NcStatus::NoEntry);
  if (record == nullptr) return to_underlying(NcStatus::NullRecord);
  if (service->init_error == ErrorCode::None) {
    if (service->has_task || DgxMotionIdleTaskInstall(*list, *service)) {
      return DgxMotionAction_SendMsg(*list, *service, ident, action, *record);
    }
  }
  log_init_error(*service);
  answer_error(*list, error_of(service->init_error), action, *record, false);
  return 0;
}

bool has_diagnosed_axis(const NcList& list) {
  return std::ranges::any_of(list.config.deployment, DgxMotion_Axis);
}

}  // namespace

DiagnosticsService* service_of(const NcList& list) { return list.diagnostics; }

void DgxMotionInit(NcList& list) {
  link_builtin_text_set(list);
  void* memory = nullptr;
  if (platform::SM_malloc(sizeof(DiagnosticsService), memory) != status::ok) {
    // The action frame then answers every action with NcStatus::NoEntry; the logger says why.
    log_error("SM_malloc DGX Motion memory", sizeof(DiagnosticsService));
    return;
  }
  auto* service = new (memory) DiagnosticsService{};
  list.diagnostics = service;

  service->trace_record = list.parameter_trace_record;
  service->trace_record.run = {};
  pair_trace_object(service->trace_object, service->trace_record, list.pseudo_module,
                    static_cast<std::uint8_t>(list.parameter_trace.channel + 1));
  list.trace_control.diagnostics_object = &service->trace_object;

  if (!list.functions.siosClockGetTime) {
    set_log_texts(*service, ErrorCode::DgxFunctionMissing, "DGX Motion: siosClockGetTime()",
                  "DGX Motion: YR function missing");
  } else if (!list.functions.DT_TO_DTStructure) {
    set_log_texts(*service, ErrorCode::DgxFunctionMissing, "DGX Motion: DT_TO_DTStructure()",
                  "DGX Motion: YR function missing");
  }
}

NcStatus find_diagnostics_entry(NcList& list, void*& entry) {
  if (!has_diagnosed_axis(list)) return NcStatus::NotFound;
  entry = reinterpret_cast<void*>(&DgxMotionAction_Frame);
  return NcStatus::Ok;
}

void shut_down_services(NcList& list) {
  DiagnosticsService* service = service_of(list);
  if (service == nullptr) return;
  if (std::exchange(service->has_task, false)) {
    static_cast<void>(platform::RtkDeleteTask(service->task));
  }
  if (const platform::ModuleFunction exit = std::exchange(service->exit_function, nullptr)) {
    exit(service->exit_argument);
  }
}

}  // namespace kvx10::nc
