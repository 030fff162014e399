#include "core/actions/transfer_actions.hpp"

#include <algorithm>

#include "core/commands/module_commands.hpp"
#include "core/commands/request.hpp"

namespace kvx10::nc {
namespace {

/// Where the caller says what is to be transferred.
enum class Source : std::uint8_t { AxisStructure, UserRecord };

struct TransferRow {
  NcAction action;
  TransferKind kind;
  Source source;
  ParId par_id = ParId::None;
};

constexpr NcAction download_and_start_sequence{Subject::ParameterSequence, Action::InitAndDownload};

using enum TransferKind;
using enum Source;
constexpr TransferRow rows[] = {
    {actions::download_data_block, Download, AxisStructure},
    {actions::upload_data_block, UploadToDataObject, AxisStructure},
    {actions::read_data_block, UploadToBuffer, AxisStructure},
    {{Subject::AxisParameterTable, Action::Download}, TableDownload, AxisStructure},
    {{Subject::AxisParameterTable, Action::Upload}, TableUpload, AxisStructure},
    {actions::download_table, TableDownload, UserRecord},
    {actions::upload_table, TableUpload, UserRecord},
    {actions::download_cam_profile, Download, UserRecord, ParId::CamProfileData},
    {actions::download_sequence, Download, UserRecord, ParId::SequenceData},
    {download_and_start_sequence, Download, UserRecord, ParId::SequenceData},
};

void use_axis_structure(TransferRecord& transfer, KVX10AXIS_typ& axis) {
  transfer.axis = &axis;
  DataBlockService& block = axis.data_block;
  block.done = block.error = false;
  block.length = block.ident = 0;
  block.data = nullptr;
}

void use_user_record(TransferRecord& transfer, DatBlockUser* user) {
  transfer.user = user;
  if (user == nullptr) return;
  user->transferred = user->data_object_id = 0;
  user->sequence_done = user->done = user->error = false;
}

/// Only a profile that lies in memory can be sent from a cyclic task.
bool can_run_in_parallel(const TransferRecord& transfer, const NcMod& mod) {
  return transfer.par_id == ParId::CamProfileData && transfer.user != nullptr &&
         text_of(transfer.user->name).empty() &&
         (mod.cycle().kind == DriveKind::Software || mod.list->net.cam_transfer.enabled);
}

void fill_in(const ActionCall& call, const TransferRow& row) {
  NcObj& object = call.object;
  TransferRecord& transfer = object.extension().transfer;
  transfer = {.kind = row.kind,
              .par_id = row.par_id,
              .allows_reserved =
                  row.kind == TableUpload || object.allows_reserved_par_ids(call.action.action)};
  if (row.source == AxisStructure) {
    use_axis_structure(transfer, call.subject_structure());
  } else {
    use_user_record(transfer, object.axis().service.data.as<DatBlockUser>());
  }
  transfer.parallel = can_run_in_parallel(transfer, object.mod());

  if (row.action == download_and_start_sequence) {
    transfer.index_par_id = TwinParId{ParId::StartSequence, ParId::VirtualStartSequence}.of(object);
    begin_sequence(object, transfer.user != nullptr, transfer.user);
  }
}

Verdict start_sequence(NcObj& object) {
  if (object.cycle().sequence.busy) return NcStatus::Busy;
  auto* user = object.axis().service.data.as<DatBlockUser>();
  begin_sequence(object, true, user);
  if (user != nullptr) user->sequence_done = user->error = false;
  return NcCmdState::StartSequence;
}

}  // namespace

Verdict serve_transfer_action(const ActionCall& call) {
  if (call.action == actions::start_sequence) return start_sequence(call.object);

  if (call.object.extension().transfer.kind != TransferKind::None) return NcStatus::Busy;
  const NcAction plain{call.action.subject, without(call.action.action, ActionOption::Library)};
  const auto* row = std::find_if(std::begin(rows), std::end(rows),
                                 [plain](const TransferRow& each) { return each.action == plain; });
  if (row == std::end(rows)) return NcStatus::InvalidAction;
  if (plain == download_and_start_sequence && call.object.cycle().sequence.busy)
    return NcStatus::Busy;

  fill_in(call, *row);
  request_transfer(call.object, call.start_time());
  return NcStatus::Ok;
}

}  // namespace kvx10::nc
