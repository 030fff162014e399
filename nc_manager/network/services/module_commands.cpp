/*
 * Runs the commands of a module part in the idle task and reports their end. High-priority
 * commands come from a FIFO or singly, wait until parallel cam transfers are over, and are then
 * dispatched by kind to block, table or setup services. Trace commands take a path of their own
 * without that wait. On each path the error is stored before the idle work is marked as ended, so
 * whoever sees the end finds a valid outcome.
 */
#include "network/services/module_commands.hpp"

#include "core/platform/clock.hpp"
#include "core/records/records.hpp"
#include "network/services/data_blocks.hpp"
#include "network/services/drive_trace.hpp"
#include "network/services/par_tables.hpp"
#include "network/services/setup_tables.hpp"

namespace kvx10::nc {
namespace {

/// A parallel cam transfer has the acyclic channel to itself. Faster tasks drive it to its end.
void await_cam_transfers(const NcMod& mod) {
  // The reference matters: each pass reads the counter again, whereas a copy would never reach
  // zero. Real drives share one counter for the list, others have one per module.
  const std::uint16_t& running = mod.is_real() ? mod.list->net.cam_transfer.running_on_real_drives
                                               : mod.net.running_cam_transfers;
  while (running != 0) nc_wait_ticks(0);
}

Result<> run_transfer(NcObj& axis, const TransferRecord& transfer) {
  switch (transfer.kind) {
    case TransferKind::Download: return rzt_cmd_dat_block_download(axis, transfer);
    case TransferKind::TableDownload: return rzt_cmd_xml_kvx_par_download(axis, transfer);
    case TransferKind::TableUpload: return rzt_cmd_xml_kvx_par_upload(axis, transfer);
    case TransferKind::UploadToDataObject:
    case TransferKind::UploadToBuffer: return rzt_cmd_dat_block_upload(axis, transfer);
    case TransferKind::None: break;
  }
  return {};
}

void run_high_priority_command(NcObj& module_part) {
  ModulePart& part = module_part.drive_channel().part;
  // The transfer works on the axis that asked for it, while state and error belong to the module
  // part.
  NcObj& axis = *part.high_priority.requester;
  const bool saves_setup = module_part.high_priority.state == NcCmdState::SaveSetup;
  part.high_priority.error =
      (saves_setup ? rzt_save_setup_parameters(axis) : run_transfer(axis, *part.transfer)).error();
}

}  // namespace

void rzt_hprio_command_execute(NcList& list, NcMod* mod) {
  for (auto& waiting = list.high_priority.parts; !waiting.empty();) {
    NcObj& module_part = *waiting.front();
    // Two modules can be involved: the one whose service is interrupted and the one that the
    // command belongs to.
    if (mod != nullptr) await_cam_transfers(*mod);
    await_cam_transfers(module_part.mod());
    run_high_priority_command(module_part);
    // The command stays at the front while it runs and leaves the FIFO before its end is
    // announced. Commands that arrive meanwhile are taken by the same loop.
    waiting.pop();
    module_part.high_priority.idle_work = IdleWork::Ended;
  }
}

void rzt_hprio_command_not_in_fifo_execute(NcObj& module_part) {
  await_cam_transfers(module_part.mod());
  run_high_priority_command(module_part);
  module_part.high_priority.idle_work = IdleWork::Ended;
}

void rzt_command_execute(NcObj& module_part) {
  module_part.drive_channel().part.normal.error = run_drive_trace_command(module_part).error();
  module_part.command.idle_work = IdleWork::Ended;
}

}  // namespace kvx10::nc
