/*
 * Picks one of the drive's receive entries for a data point, writes the point's description to the
 * drive in one parameter list and records the entry once that list is done. The receive lock spans
 * the exchange and tells the calls apart: without it a call begins, with it a call polls. `index`
 * is set by the first call and read by the last.
 */
#include "frame/network/receive_data.hpp"

#include "frame/network/choice.hpp"

namespace kvx10::mc {
namespace {

DataPoint point_of(const ReceiveDataRecord& request) {
  return {request.station, request.bit_offset, request.data_type, request.interpolation_mode};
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
  // Has to come before the choice, which uses the number less one as an array index without a
  // check of its own.
  if (request.receive_number > receive_entry_count) return fail(ErrorCode::InvalidInput);
  if (!lockPositionReceive(axis, request.keys.channels)) return retry();
  const ReceiveEntries& entries = axis.channel->receive_entries;
  const Obstacle refusal =
      fail_on(choose_receive_entry(entries, point_of(request), request.receive_number, index));
  // An entry that passed the choice and already receives is receiving this very data point, so no
  // list is sent and the block ends without an obstacle.
  const bool is_new = !refusal && !entries[index].receiving;
  if (is_new && send(axis, request, receive_par_ids[index])) return stay();
  // Nothing is under way here: the choice was refused, the entry already receives, or the list did
  // not go out. If the lock stayed held, the next call would poll a list that was never sent.
  unlockPositionReceive(axis, request.keys.channels);
  return is_new ? retry() : refusal;
}

}  // namespace

ErrorCode choose_receive_entry(const ReceiveEntries& entries, const DataPoint& point,
                               std::uint8_t number, std::uint8_t& index, ChosenEntries chosen) {
  const auto is_ours = [&](const ReceiveEntry& entry) {
    return entry.par_id == ParId::None && entry.station == point.station &&
           entry.bit_offset == point.bit_offset && entry.data_type == point.data_type &&
           entry.interpolation_mode == point.interpolation_mode;
  };
  if (number != 0) {
    index = number - 1;
    const ReceiveEntry& named = entries[index];
    // Number 3 looks at index 2. If that entry receives this same data point but was picked with
    // number 0, `fixed` is false and it still counts as taken.
    const bool taken = chosen[index] || (named.receiving && !(named.fixed && is_ours(named)));
    return taken ? ErrorCode::SlaveChannelInUse : ErrorCode::None;
  }
  const auto is_free = [&](const ReceiveEntry& entry) {
    // The index comes from the element's address, so this works only on references into `entries`,
    // not on copies.
    return !entry.receiving && !chosen[static_cast<std::size_t>(&entry - entries.data())];
  };
  const auto best = best_of(
      entries, [&](const ReceiveEntry& e) { return e.receiving && !e.fixed && is_ours(e); },
      [&](const ReceiveEntry& e) { return is_free(e) && is_ours(e); }, is_free);
  index = best.value_or(0);
  return best ? ErrorCode::None : ErrorCode::NoReceiveChannelLeft;
}

void record_data_point(McObj& axis, std::uint8_t index, const DataPoint& point, bool fixed) {
  axis.channel->receive_entries[index] = {.master = &axis,
                                          .receiving = true,
                                          .fixed = fixed,
                                          .interpolation_mode = point.interpolation_mode,
                                          .station = point.station,
                                          .bit_offset = point.bit_offset,
                                          .data_type = point.data_type};
}

Obstacle ReceiveNetworkDataInit(McObj& axis, const ReceiveDataRecord& request,
                                std::uint8_t& index) {
  if (!receive_lock_of(axis).is_held_with(request.keys.channels))
    return begin(axis, request, index);

  const Transfer result = poll_list(axis, request.keys.list);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done) {
    // Entered only after the drive has finished the list; after a failure the entry stays as it
    // was and can be chosen again.
    record_data_point(axis, index, point_of(request), request.receive_number != 0);
  }
  unlockPositionReceive(axis, request.keys.channels);
  return result == Transfer::Done ? Obstacle{} : fail(ErrorCode::DriveError);
}

}  // namespace kvx10::mc
