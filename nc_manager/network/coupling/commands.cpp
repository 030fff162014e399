/*
 * Carries out two commands that link drives: coupling a send or receive channel, and placing a
 * broadcast data point. A coupling is first planned as parameters in the drive channel's `list`,
 * then sent by `par_init_execute` over as many calls as that takes. A broadcast point is placed
 * within one call, and its location is written into the request. The planning functions return
 * their errors, which `fail` puts into the object's error record and marks in the request.
 */
#include "network/coupling/commands.hpp"

#include <climits>
#include <optional>

#include <kvx10/nc_coupling.hpp>
#include <kvx10/par_id.hpp>

#include "core/commands/internal_list.hpp"
#include "core/errors/error_records.hpp"
#include "network/coupling/slots.hpp"
#include "network/powerlink/pdo_mapping.hpp"

namespace kvx10::nc {
namespace {

// The order counts: channel 2 is row 1, and the same index goes into `SendRecord` and picks the
// entry of the usual PDO map.
constexpr std::array send_channels{ParId::SendChannel1Source, ParId::SendChannel2Source,
                                   ParId::SendChannel3Source};

struct ReceiveChannel {
  ParId sender;
  ParId interpolation;
  ParId position;
};

constexpr std::array<ReceiveChannel, 5> receive_channels{{
    {ParId::ReceiveChannel1Sender, ParId::ReceiveChannel1Interpolation,
     ParId::ReceiveChannel1Position},
    {ParId::ReceiveChannel2Sender, ParId::ReceiveChannel2Interpolation,
     ParId::ReceiveChannel2Position},
    {ParId::ReceiveChannel3Sender, ParId::ReceiveChannel3Interpolation,
     ParId::ReceiveChannel3Position},
    {ParId::ReceiveChannel4Sender, ParId::ReceiveChannel4Interpolation,
     ParId::ReceiveChannel4Position},
    {ParId::ReceiveChannel5Sender, ParId::ReceiveChannel5Interpolation,
     ParId::ReceiveChannel5Position},
}};

/// The value of `ReceiveChannel::sender`.
struct Station {
  std::uint8_t node;
  std::uint8_t channel;
  ParId source;  ///< One of `send_channels`, or the parameter that locates a data point.
};

/// Requests count their channels from 1.
template <class Table>
const typename Table::value_type* row_of(const Table& table, std::size_t number) {
  // Zero is tested first, since subtracting 1 from it would wrap. In a table of 5 rows, 5 gives
  // the last row, while 0 and 6 give null.
  return number >= 1 && number <= table.size() ? &table[number - 1] : nullptr;
}

// Couplings ---------------------------------------------------------------------------------------

Result<SendRecord> kpnwc_init_tx_nr_data(NcObj& sender, std::uint8_t number) {
  if (row_of(send_channels, number) == nullptr) {
    return error_of(ErrorCode::SendChannelInvalid, number);
  }
  const SendRecord record{sender.mod(), sender.drive_channel(), number - 1U};
  // Serves both sides: a receiver too is refused when the sender does not map the channel.
  if (record.place().length == 0) return error_of(ErrorCode::SendChannelNotMapped, number);
  return record;
}

Result<> kpnwc_init_send_data(NcObj& sender, const CouplingRequest& request) {
  if (request.sent_par_id == ParId::None) return ErrorCode::SendParIdZero;
  const auto record = kpnwc_init_tx_nr_data(sender, request.send_channel);
  if (record) sender.drive_channel().list.add(send_channels[record->index], request.sent_par_id);
  return record.error();
}

/// The handle is the application's, so what it points to is compared and never followed.
NcObj* find_axis(NcList& list, const KVX10AXIS_typ* handle) {
  if (handle == nullptr) return nullptr;
  for (NcMod& mod : list.modules) {
    for (NcObj& object : mod.axes()) {
      if (handle->nc_object.get() == object.self) return &object;
    }
  }
  return nullptr;
}

/// Nothing when the receiver finds the value by the sender's node, channel and record.
Result<std::optional<ReceivePoint>> route(const SendRecord& sender, NcMod& receiver) {
  using Route = std::optional<ReceivePoint>;
  // With both axes on one module the receiver uses the sender's own parameters, whatever the
  // mapping looks like.
  if (&sender.mod == &receiver) return Route{};
  // Between different blocks the value needs a slot of its own, and the receiver is pointed to
  // that slot.
  if (sender.mod.net.block != receiver.net.block) {
    const auto slot = kpnwc_init_copy_rec_data(sender, receiver);
    if (!slot) return slot.error();
    return Route{*slot};
  }
  // On a shared block the usual place is enough if the mapping keeps to it. Otherwise the place is
  // given in bits: byte offset 12 becomes bit offset 96.
  const std::uint16_t offset = sender.place().offset;
  const PdoEntry usual = basic_pdo_map(sender.channel.number).drive_to_drive[sender.index];
  if (!sender.mod.net.powerlink.mapping_differs && offset == usual.offset) return Route{};
  return Route{{sender.mod.node, static_cast<std::uint16_t>(offset * CHAR_BIT)}};
}

void add_data_point(InternalParList& list, const ReceiveChannel& channel,
                    const ReceivePoint& point) {
  // Type, offset and, for stamped data, the cycle time go ahead of the sender, whose `Station`
  // refers to `DataPointBitOffset` as its source.
  if (point.kind != SlotDataKind::Plain) list.add(ParId::DataPointCycleTime, point.cycle_us);
  list.add(ParId::DataPointType, point.kind);
  list.add(ParId::DataPointBitOffset, point.bit_offset);
  list.add(channel.sender, Station{point.node, 0, ParId::DataPointBitOffset});
}

Result<> kpnwc_init_receive_data(NcObj& receiver, const CouplingRequest& request) {
  const ReceiveChannel* channel = row_of(receive_channels, request.receive_channel);
  if (channel == nullptr)
    return error_of(ErrorCode::ReceiveChannelInvalid, request.receive_channel);
  NcObj* sender = find_axis(receiver.list(), request.sender.get());
  if (sender == nullptr) return ErrorCode::CouplingMasterInvalid;
  const auto record = kpnwc_init_tx_nr_data(*sender, request.send_channel);
  if (!record) return record.error();
  const auto point = route(*record, receiver.mod());
  if (!point) return point.error();

  // Nothing is added to the list before all checks have passed, so an error leaves no half-planned
  // coupling in it.
  InternalParList& list = receiver.drive_channel().list;
  if (request.interpolation_mode != CouplingRequest::keep_interpolation_mode) {
    list.add(channel->interpolation, request.interpolation_mode);
  }
  if (point->has_value()) {
    add_data_point(list, *channel, **point);
  } else {
    // Names the sender's own send parameter, for instance `SendChannel2Source` for channel 2, in
    // place of a data point.
    list.add(channel->sender,
             Station{record->mod.node, sender->channel, send_channels[record->index]});
  }
  return {};
}

// Broadcast data points ---------------------------------------------------------------------------

Result<> place_point(NcMod& mod, BroadcastPointRequest& request, std::size_t length) {
  // A request that already holds an address keeps its place, so repeating the command takes no
  // second one.
  if (request.data) return {};
  const auto point = take_broadcast_point(mod, length, request.task_class);
  if (!point) return point.error();
  request.node = mod.net.block->node;
  request.data = point->data.data();
  request.bit_offset = point->bit_offset;
  return {};
}

Result<> check_writing_class(const NcMod& mod, std::uint8_t task_class) {
  const std::uint8_t required = mod.net.block->level_a.task_class;
  if (task_class == required) return {};
  // Only chooses the error code. The class required is the same in both cases and goes along as
  // the error's detail.
  const bool has_own_class =
      mod.cycle().kind == DriveKind::Software && mod.list->net.software.extra_task.drive != nullptr;
  return error_of(
      has_own_class ? ErrorCode::BroadcastTaskClassNotGdv : ErrorCode::BroadcastTaskClassNotNc,
      required);
}

Result<> kpnwc_init_brc_dp64(NcMod& mod, BroadcastPointRequest& request) {
  const MnPresRecord& block = *mod.net.block;
  const MnPresTcLevel& level = block.level_a;
  if (!level.broadcast_error.empty()) return level.broadcast_error;
  if (const Result<> fits = check_writing_class(mod, request.task_class); !fits) return fits;

  // These are written again even when the point was placed by an earlier command.
  request.data_kind = level.kind;
  request.cycle_us = level.broadcast_cycle_us;
  request.time_stamp = level.time_stamp;
  // The length reported is that of the record, while the space taken below is a whole slot.
  request.bit_length = sizeof(DriveToDriveRecord) * CHAR_BIT;
  return place_point(mod, request, block.slot_size());
}

Result<> kpnwc_init_brc_dp(NcMod& mod, BroadcastPointRequest& request) {
  // Tests the block's error and not the level's, so a class whose timing was refused can still
  // have a point placed here.
  if (!mod.net.block->error.empty()) return mod.net.block->error;
  // Fewer than 8 bits come to 0 bytes and are refused as incomplete.
  const std::size_t length = request.bit_length / CHAR_BIT;
  if (request.task_class == 0 || length == 0) return ErrorCode::BroadcastPointIncomplete;
  return place_point(mod, request, length);
}

// Both commands -----------------------------------------------------------------------------------

template <class Request>
Request* request_of(NcObj& object) {
  auto* request = object.extension().service.data.as<Request>();
  // Without a request there is nowhere to set `error`, so the failure shows in the object's error
  // record alone.
  if (request == nullptr) write_err_rec(object, error_of(ErrorCode::CouplingStructureAddressZero));
  return request;
}

template <class Request>
Progress fail(NcObj& object, Request& request, const ErrorRecord& error) {
  write_err_rec(object, error);
  request.error = true;
  return Progress::Ended;
}

}  // namespace

Progress cmd_kvx_par_nw_coupl(NcObj& object) {
  enum class Step : std::uint8_t { Plan, Send };
  auto* request = request_of<CouplingRequest>(object);
  if (request == nullptr) return Progress::Ended;
  const bool receives = object.command.request.action == Action::Receive;
  InternalParList& list = object.drive_channel().list;

  // Planning is done once. Sending starts in the same call, and later calls come straight to it.
  if (object.command.step_as<Step>() == Step::Plan) {
    list.clear();
    const Result<> planned = receives ? kpnwc_init_receive_data(object, *request)
                                      : kpnwc_init_send_data(object, *request);
    if (!planned) return fail(object, *request, planned.error());
    object.command.go_to(Step::Send);
  }
  if (par_init_execute(object) == Progress::Busy) return Progress::Busy;

  // Looked up anew, because the planning may lie several calls back. For a send request this
  // channel was not checked, so the row can be null.
  const ReceiveChannel* channel = row_of(receive_channels, request->receive_channel);
  // Set ahead of `done`, so a request marked as done already names its parameter.
  if (list.success && receives && channel != nullptr) request->received_par_id = channel->position;
  (list.success ? request->done : request->error) = true;
  return Progress::Ended;
}

Progress cmd_kvx_par_brc_dp(NcObj& object) {
  auto* request = request_of<BroadcastPointRequest>(object);
  if (request == nullptr) return Progress::Ended;
  const Result<> placed = object.command.request.action == Action::BroadcastPoint64
                              ? kpnwc_init_brc_dp64(object.mod(), *request)
                              : kpnwc_init_brc_dp(object.mod(), *request);
  if (!placed) return fail(object, *request, placed.error());
  request->done = true;
  return Progress::Ended;
}

}  // namespace kvx10::nc
