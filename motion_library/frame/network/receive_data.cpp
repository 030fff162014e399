#include "frame/network/receive_data.hpp"

#include "frame/network/choice.hpp"

namespace kvx10::mc {
namespace {

ErrorCode choose(const ReceiveEntries& entries, const ReceiveDataRecord& request,
                 std::uint8_t& index) {
  const auto is_ours = [&](const ReceiveEntry& entry) {
    return entry.par_id == ParId::None && entry.station == request.station &&
           entry.bit_offset == request.bit_offset && entry.data_type == request.data_type &&
           entry.interpolation_mode == request.interpolation_mode;
  };
  if (request.receive_number != 0) {
    index = request.receive_number - 1;
    const ReceiveEntry& named = entries[index];
    const bool taken = named.receiving && !(named.fixed && is_ours(named));
    return taken ? ErrorCode::SlaveChannelInUse : ErrorCode::None;
  }
  const auto best = best_of(
      entries, [&](const ReceiveEntry& e) { return e.receiving && !e.fixed && is_ours(e); },
      [&](const ReceiveEntry& e) { return !e.receiving && is_ours(e); },
      [](const ReceiveEntry& e) { return !e.receiving; });
  index = best.value_or(0);
  return best ? ErrorCode::None : ErrorCode::NoReceiveChannelLeft;
}

bool send(McObj& axis, const ReceiveDataRecord& request, const ReceiveParIds& entry) {
  ListTransaction list{axis, request.keys.list};
  if (!list) return false;
  list.add(entry.interpolation, request.interpolation_mode);
  list.add(ParId::DataPointBitOffset, request.bit_offset);
  list.add(ParId::DataPointType, request.data_type);
  // In place of a sender's ParID, that of the bit offset says: take the data point just described.
  list.add(entry.sender, std::uint16_t{request.station}, ParId::DataPointBitOffset);
  return list.send(request.fb, {.held_back = 1});
}

Obstacle begin(McObj& axis, const ReceiveDataRecord& request, std::uint8_t& index) {
  if (request.receive_number > receive_entry_count) return fail(ErrorCode::InvalidInput);
  if (!lockPositionReceive(axis, request.keys.channels)) return retry();
  const ReceiveEntries& entries = axis.channel->receive_entries;
  const Obstacle refusal = fail_on(choose(entries, request, index));
  const bool is_new = !refusal && !entries[index].receiving;
  if (is_new && send(axis, request, receive_par_ids[index])) return stay();
  unlockPositionReceive(axis, request.keys.channels);
  return is_new ? retry() : refusal;
}

}  // namespace

Obstacle ReceiveNetworkDataInit(McObj& axis, const ReceiveDataRecord& request,
                                std::uint8_t& index) {
  if (!receive_lock_of(axis).is_held_with(request.keys.channels))
    return begin(axis, request, index);

  const Transfer result = poll_list(axis, request.keys.list);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done) {
    axis.channel->receive_entries[index] = {.master = &axis,
                                            .receiving = true,
                                            .fixed = request.receive_number != 0,
                                            .interpolation_mode = request.interpolation_mode,
                                            .station = request.station,
                                            .bit_offset = request.bit_offset,
                                            .data_type = request.data_type};
  }
  unlockPositionReceive(axis, request.keys.channels);
  return result == Transfer::Done ? Obstacle{} : fail(ErrorCode::DriveError);
}

}  // namespace kvx10::mc
