#include "core/idle/idle_task.hpp"

#include "core/channels/acyclic.hpp"
#include "core/errors/error_records.hpp"
#include "core/errors/message_text.hpp"
#include "core/idle/messages.hpp"
#include "core/lifecycle/list_element.hpp"
#include "core/platform/clock.hpp"
#include "core/records/records.hpp"
#include "core/tasks/installation.hpp"
#include "core/trace/net_trace.hpp"
#include "network/hardware/hardware_info.hpp"
#include "network/services/init_modules.hpp"
#include "network/services/module_commands.hpp"
#include "network/services/recordings.hpp"
#include "network/services/setup_tables.hpp"
#include "network/startup/net_phase.hpp"
#include "network/startup/network_init.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint32_t ticks_between_looks_for_manager = 1000;
constexpr std::uint8_t boot_state_retries = 6;

// The network

void handle(NcList& list, const idle::BasisInit& message) {
  list.state = GlobalState::InitRunning;
  BasisInitExecute(list, message.kind);
  BasisInitEpilogue(list, message.kind);
  list.state = GlobalState::ReportingErrors;
}

void handle(NcList&, const idle::NetworkInit& message) {
  NcMod& mod = *message.mod;
  ErrorRecord error;
  if (NetworkInit(mod, error, message.first_step)) return;
  write_err_rec(mod.objects.front(), error);
  set_net_phase(mod, NetPhase::NotInitialised);
}

void handle(NcList&, const idle::ReadBootState& message) {
  NcMod& mod = *message.mod;
  ErrorRecord ignored;
  mod.automatic_init.boot_state =
      acyc_read<BootState>(mod, ignored, ParId::BootState, {.retries = boot_state_retries})
          .value_or(BootState::Unknown);
  mod.automatic_init.boot_state_read = IdleWork::Ended;
}

void handle(NcList& list, const idle::ReadHardwareInfo&) { rzt_read_drive_hw_info_all_ncmod(list); }

// The commands of an axis

void report(NcObj& object, const Result<>& result) {
  // The command is gone if the network has gone down meanwhile.
  if (object.command.idle_work != IdleWork::Posted) return;
  object.idle_error = result.error();
  object.command.idle_work = IdleWork::Ended;
}

void handle(NcList&, const idle::LoadInitParameters& message) {
  report(*message.object, rzt_cmd_load_init_par(*message.object));
}

void handle(NcList&, const idle::SaveInitParameters& message) {
  report(*message.object, rzt_cmd_save_init_par(*message.object));
}

void handle(NcList&, const idle::ReadSetupTable& message) {
  NcObj& object = *message.object;
  const std::string_view table = text_of(object.extension().requested_setup->setup.data_object);
  report(object, rzt_cmd_setup_ini_apt_par(object, table, object.drive_channel().list));
}

// The commands of module parts and trace objects

void handle(NcList&, const idle::DriveService& message) { rzt_command_execute(*message.part); }

void handle(NcList& list, const idle::HighPriorityCommands&) {
  list.high_priority.message_posted = false;
  rzt_hprio_command_execute(list);
}

void handle(NcList&, const idle::Upload& message) {
  rzt_hprio_command_not_in_fifo_execute(*message.part);
}

void handle(NcList&, const idle::ParameterTrace& message) {
  rzt_mutrc_command_execute(*message.object);
  message.object->command.idle_work = IdleWork::Ended;
}

// Requests whose outcome the caller polls

void handle(NcList& list, const idle::MakeText& message) {
  message_text(list, *message.request, message.copy);
}

void handle(NcList& list, const idle::SaveNetworkTrace&) {
  TraceStorage& storage = list.network_trace_structure.storage;
  if (const Result<> saved = rzt_cmd_save_network_trace(list, storage); !saved) {
    write_err_rec(list.network_trace, saved.error());
    storage.DatObjError = true;
  }
}

void handle(NcList& list, const idle::ResetNetworkTrace&) { rzt_cmd_reset_network_trace(list); }

void handle(NcList& list, const idle::CreateDataModule& message) {
  const Result<> created = rzt_cmd_create_datmo(list, message.request);
  if (created) return;
  if (NcObj* object = message.object) {
    write_ncman_err_net_trace(object->mod(), created.error(), object->type, object->channel);
  } else {
    write_global_ncman_err_net_trace(list, created.error());
  }
  message.request->error_record = created.error();
  message.request->error = true;
}

void handle(NcList& list, const idle::InstallTaskClassHook& message) {
  install_task_class_hook(list, *message.request, *message.error);
}

void handle(NcList&, const idle::SuspendObject& message) {
  message.object->flags.set(NcObjFlag::Suspended, message.suspended);
}

// The diagnostic services

void handle(NcList& list, const idle::InitLink&) {
  nclink_init(list);
  list.status.link_request = 0;
}

void handle(NcList& list, const idle::LinkCommand&) { nclink_cmd_exe(list); }

void handle(NcList& list, const idle::ReadSafetyLogbook&) {
  read_safety_logger(list);
  list.safety_logbook.message_posted = false;
}

void wait_until_published() {
  NcList* published = nullptr;
  while (platform::GetRpsAnchorAddress(0)->start_suppressed ||
         get_p_nc_list(published) != NcStatus::Ok) {
    nc_wait_ticks(ticks_between_looks_for_manager);
  }
}

}  // namespace

void nc_man(void* list_argument) {
  auto& list = *static_cast<NcList*>(list_argument);
  wait_until_published();
  for (;;) {
    NcMessage message;
    if (platform::RtkReadFifo(list.idle_fifo, &message, sizeof message, platform::wait_forever) ==
        platform::status::ok) {
      std::visit([&list](const auto& each) { handle(list, each); }, message);
    }
  }
}

}  // namespace kvx10::nc
