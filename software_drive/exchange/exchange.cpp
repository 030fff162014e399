// The NC manager may preempt the drive, and no lock lies between them. So a counter or flag is read
// before the data that it announces, and written after them.

#include "exchange/exchange.hpp"

#include <atomic>
#include <cstddef>

#include "axis.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::gdv {
namespace {

/// Serves a request of either channel and returns the length of the answer's data.
template <class Frame>
std::size_t serve(GdvAxis& axis, const Frame& request, Frame& answer) {
  Message message{request.data, answer.data};
  copy_padded(message.answer.first(message.answer_length), {});
  const DriveError error = request.is_write() ? msg_wr(axis, request.par_id, message)
                                              : msg_rd(axis, request.par_id, message);
  if (error) ByteWriter{answer.data}.le(error.code).le(error.info);
  answer.par_id = error ? error_answer_par_id : request.par_id;
  answer.code = request.code;
  return message.answer_length;
}

void kvx_bsys_msg_cyc(GdvAxis& axis, const CycParSlot& request, CycParSlot& answer) {
  const std::uint8_t counter = request.counter;
  std::atomic_thread_fence(std::memory_order_acquire);
  serve(axis, request, answer);
  std::atomic_thread_fence(std::memory_order_release);
  answer.counter = counter;
}

void kvx_bsys_msg_acyc(GdvAxis& axis, GdvMailbox& mailbox) {
  const std::size_t length = serve(axis, mailbox.request.frame, mailbox.response.frame);
  mailbox.response.frame.sequence = mailbox.request.frame.sequence;
  mailbox.request.release();
  mailbox.response.post(static_cast<std::uint32_t>(AcycFrame::header_size + length));
}

void update_status_cyclic_bits(GdvAxis& axis) {
  Flags<StatusBit> bits = axis.status.word | axis.controller.on_status |
                          axis.controller.ready_status | axis.position_encoder().homing_status |
                          axis.trace.status;
  bits.set(StatusBit::BrakeReleased, axis.brake.release_commanded);
  axis.status.cyclic = bits.word() | axis.status.error_fifo_bits;
}

void send_to_other_axes(GdvAxis& axis, FromDriveFrame& frame) {
  Exchange& exchange = axis.exchange;
  if (exchange.sending == 0) return;
  ChannelMask sending = 0;
  for (ChannelMask rest = exchange.sending; rest != 0; rest &= rest - 1) {
    const std::size_t channel = first_channel(rest);
    PositionSource& source = axis.send_channels.sources[channel];
    if (source.par_id == 0) continue;
    if (source.error() != 0) {
      axis.errors.enter(
          {ErrorCode::CouplingMasterDeactivated, static_cast<std::uint32_t>(channel + 1)});
      source = {};
    } else {
      const IntFlo value = source.get();
      frame.drive_to_drive[channel] = {value.whole, value.fraction};
      sending |= channel_bit(channel);
    }
  }
  exchange.sending = sending;
}

template <std::size_t channel>
void note_sending(GdvAxis& axis) {
  axis.exchange.sending |= channel_bit(channel);
}

DriveError bind_monitor(GdvAxis& axis, WordPointer& monitor, ParId id) {
  AnySource source;
  if (auto error = source.bind(axis, id)) return error;
  if (size_of(source.type) != sizeof(std::uint32_t)) return {ErrorCode::InvalidCyclicReadParId, id};
  monitor = source.word;
  return {};
}

DriveError msg_wr_cyclic_mon_parid(GdvAxis& axis, Exchange& exchange, ParId id) {
  return bind_monitor(axis, exchange.monitors[axis.cyclic_data.monitor_index], id);
}

constexpr std::uint32_t bits(std::size_t offset) { return static_cast<std::uint32_t>(offset * 8); }

using Row = ParRow<Exchange>;
constexpr Row rows[] = {
    Row::reading<&Exchange::request_code>(ParId::ParameterCommand),
    Row::reading<&Exchange::cyclic_data_counter>(ParId::ToDriveCounter),
    Row::command<msg_wr_cyclic_mon_parid>(ParId::MonitorParId),

    Row::constant<bits(offsetof(ToDriveFrame, request))>(ParId::RequestBitOffset),
    Row::constant<bits(offsetof(ToDriveFrame, user_data))>(ParId::ToDriveBitOffset),
    Row::constant<bits(offsetof(FromDriveFrame, response))>(ParId::ResponseBitOffset),
    Row::constant<bits(offsetof(FromDriveFrame, user_data))>(ParId::FromDriveBitOffset),
    // To its readers the monitor data begin with the status word.
    Row::constant<bits(offsetof(FromDriveFrame, status))>(ParId::MonitorBitOffset),
    Row::constant<bits(offsetof(FromDriveFrame, drive_to_drive))>(ParId::SendChannel1BitOffset),
};

using MonitorRow = ParRow<CyclicData>;
constexpr MonitorRow monitor_rows[] = {
    MonitorRow::parameter<&CyclicData::monitor_index>(ParId::MonitorIndex).range(0U, 3U),
};

using SendRow = ParRow<SendChannels>;
constexpr SendRow send_rows[] = {
    SendRow::input<&SendChannels::sources, at<0>>(ParId::SendChannel1Source)
        .then<note_sending<0>>(),
    SendRow::input<&SendChannels::sources, at<1>>(ParId::SendChannel2Source)
        .then<note_sending<1>>(),
    SendRow::input<&SendChannels::sources, at<2>>(ParId::SendChannel3Source)
        .then<note_sending<2>>(),
};

}  // namespace

void init_msg_first(GdvAxis& axis) {
  axis.status.general.set(GeneralBit::NetworkInitialised);
  axis.status.word.set(StatusBit::Synchronous);

  constexpr std::array defaults{ParId::SetPosition, ParId::SetSpeed, ParId::VirtualPosition,
                                ParId::VirtualSpeed};
  for (std::size_t slot = 0; slot < defaults.size(); ++slot) {
    static_cast<void>(bind_monitor(axis, axis.exchange.monitors[slot], defaults[slot]));
  }
}

void gdv_com_cycle_start(GdvAxis& axis) {
  const GdvAxisCfg& buffers = axis.header.config;
  const CycParSlot& request = buffers.to_drive->request;
  CycParSlot& answer = buffers.from_drive->response;

  Exchange& exchange = axis.exchange;
  exchange.request_code = request.code;
  if (request.counter != answer.counter) kvx_bsys_msg_cyc(axis, request, answer);
  if (load_le<std::uint8_t>(buffers.data_to_drive) != exchange.cyclic_data_counter) {
    msg_cyclic_data_todrv(axis);
  }
  if (exchange.receiving != 0) {
    exchange.receiving = axis.receive.get_cyclic_data(exchange.receiving, axis.kernel.time_us);
  }
  GdvMailbox& mailbox = *buffers.mailbox;
  if (mailbox.request.is_full() && !mailbox.response.is_full()) kvx_bsys_msg_acyc(axis, mailbox);
}

void gdv_com_cycle_end(GdvAxis& axis) {
  const GdvAxisCfg& buffers = axis.header.config;
  FromDriveFrame& frame = *buffers.from_drive;

  update_status_cyclic_bits(axis);
  frame.status = axis.status.cyclic;
  const auto& monitors = axis.exchange.monitors;
  frame.monitor = {{monitors[0].get<std::int32_t>(), monitors[1].get<float>()},
                   {monitors[2].get<std::int32_t>(), monitors[3].get<float>()}};
  if (load_le<std::uint8_t>(buffers.data_from_drive) != axis.exchange.cyclic_data_counter) {
    msg_cyclic_data_frdrv(axis);
  }
  send_to_other_axes(axis, frame);
}

void add_exchange_parameters(ParameterTable& table) {
  table.add<&GdvAxis::exchange>(rows);
  table.add<&GdvAxis::cyclic_data>(monitor_rows);
  table.add<&GdvAxis::send_channels>(send_rows);
}

}  // namespace kvx10::gdv
