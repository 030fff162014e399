// From the frames on the bus to requests and kernels, and back.

#include "drive/node.hpp"

namespace kvx10::host {
namespace {

template <class Byte>
std::span<Byte> part_of(std::span<Byte> frame, PdoEntry entry) {
  return slice(frame, entry.offset, entry.length);
}

template <class Frame>
Request request_in(const Frame& frame, Frame& answer, unsigned channel) {
  return {channel, frame.is_write() ? RequestKind::Write : RequestKind::Read, frame.par_id,
          frame.data, answer.data};
}

template <class Frame>
void put_result(Frame& answer, Request& request, DriveError error) {
  answer.par_id = error ? error_answer_par_id : request.par_id;
  if (!error) return;
  ByteWriter{answer.data}.le(error.code).le(error.info);
  request.answer_length = CycParSlot::max_data_size;
}

}  // namespace

void Node::serve_acyclic(const BusFrame& frame) {
  if (frame.bytes.size() < AcycFrame::header_size) return;
  AcycFrame received;
  copy_bytes(mutable_bytes_of(received), frame.bytes);
  AcycFrame answer{.sequence = received.sequence, .code = received.code};
  Request request = request_in(received, answer, received.channel());
  log(request, frame.is_broadcast() ? Route::Broadcast : Route::Acyclic, received.sequence,
      frame.bytes.size() - AcycFrame::header_size);

  if (frame.is_broadcast()) return serve_broadcast(request);
  // A request that comes again has lost its answer, and must not take effect twice.
  if (frame.bytes != last_exchange_.request) {
    const auto result = serve(request);
    if (!result) return;
    put_result(answer, request, *result);
    const Bytes used = bytes_of(answer).first(AcycFrame::header_size + request.answer_length);
    last_exchange_ = {frame.bytes, to_buffer(used)};
  }
  outbox_.push(last_exchange_.answer, cycle_count_ + faults.acyclic_answer_delay);
}

void Node::take_cyclic_frame(Channel& channel, unsigned index) {
  const Bytes frame = wire.to_node;
  ToDriveFrame& to_kernel = channel.terminals.to_drive;
  copy_bytes(to_kernel.user_data, part_of(frame, channel.mapping.data_to_drive));

  CycParSlot slot;
  copy_bytes(mutable_bytes_of(slot), part_of(frame, channel.mapping.request));
  // The kernel gets no request this way, but watches the trace's bits in the code.
  to_kernel.request.code = slot.code;
  if (std::exchange(channel.last_counter, slot.counter) == slot.counter) return;
  CycParSlot unanswered;
  const Request request = request_in(slot, unanswered, index);
  log(request, Route::Cyclic, slot.counter, request.is_write() ? slot.data.size() : 0);
  channel.requests.push(slot, cycle_count_ + faults.cyclic_answer_delay);
}

void Node::serve_cyclic_slot(Channel& channel, unsigned index) {
  const auto slot = channel.requests.pop(cycle_count_);
  if (!slot) return;
  CycParSlot answer{.code = slot->code, .counter = slot->counter};
  Request request = request_in(*slot, answer, index);
  if (const auto result = serve(request)) {
    put_result(answer, request, *result);
    channel.response = answer;
  }
}

void Node::put_cyclic_frame(Channel& channel) {
  const FromDriveFrame& from_kernel = channel.terminals.from_drive;
  const ChannelMapping& mapping = channel.mapping;
  const auto put = [this](PdoEntry entry, const auto& value) {
    copy_bytes(part_of(MutableBytes{outgoing_}, entry), bytes_of(value));
  };

  DriveStatus status{from_kernel.status};
  status.set(StatusBit::Enable, channel.enable_input);
  if (faults.never_synchronous) status.clear(StatusBit::Synchronous);

  channel.delayed_data.push(from_kernel.user_data, cycle_count_ + faults.data_echo_delay);
  while (const auto data = channel.delayed_data.pop(cycle_count_)) channel.user_data = *data;

  put(mapping.response, channel.response);
  put(mapping.status, status);
  put(mapping.monitor, from_kernel.monitor);
  put(mapping.data_from_drive, channel.user_data);
  for (std::size_t i = 0; i < drive_to_drive_records; ++i) {
    put(mapping.drive_to_drive[i], from_kernel.drive_to_drive[i]);
  }
}

}  // namespace kvx10::host
