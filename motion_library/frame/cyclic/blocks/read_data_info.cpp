// MC_QX_CyclicReadDataInfo

#include <kvx10/mc/cyclic_data.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/exchange.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CyclicReadDataInfo_typ;

enum class State : std::uint8_t { Idle = 0, Showing = 10 };

// Waiting for the initialisation, ending with Enable and watching for a changed axis are left to
// run_block() through these settings, so show() tests none of them.
constexpr BlockKind<CyclicLock> kind{.id = FbId::CyclicReadDataInfo,
                                     .network = NetworkCheck::Before,
                                     .awaits_init = true,
                                     .ends_with_enable = true,
                                     .watches_axis = true};

CyclicReadRecordInfo describe(const ReadRecord& record) {
  CyclicReadRecordInfo info{.BytesUsed = static_cast<std::uint16_t>(record.bytes_used()),
                            .OneByteCount = static_cast<std::uint8_t>(record.count_of_size(1)),
                            .TwoByteCount = static_cast<std::uint8_t>(record.count_of_size(2)),
                            .FourByteCount = static_cast<std::uint8_t>(record.count_of_size(4))};
  // Each ParID goes to its slot's own index, not to the next free place: with slots 0 and 2 in
  // use, ParID[1] stays 0.
  for (const ReadSlot& slot : record.in_use()) info.ParID[record.index_of(slot)] = slot.par_id;
  return info;
}

void describe(const McAxisData& channel, CyclicReadInfo& info) {
  const CyclicReads& reads = channel.cyclic.reads;
  const CyclicExchange& exchange = channel.cyclic.exchange;
  info.RecordsInUse = reads.records_in_use;
  info.SlotsInUse = reads.slots_in_use;
  info.RecordTime = record_time_us(channel);
  info.RefreshTime = read_refresh_us(channel);
  // Gives the record before current_record in the rotation. With 3 records in use, a
  // current_record of 2 gives 1, and 0 wraps round to 2. Without records the result is 0, as the
  // subtraction would otherwise run below zero.
  const unsigned following =
      exchange.current_record != 0 ? exchange.current_record : info.RecordsInUse;
  info.LastRecord = static_cast<std::uint16_t>(following != 0 ? following - 1 : 0);
  // Records not in use are described as well, so nothing of an earlier picture remains in their
  // places.
  for (std::size_t index = 0; index < reads.records.size(); ++index) {
    info.Record[index] = describe(reads.records[index]);
  }
}

/// While another block changes the slots, the last picture stays.
Step show(Instance& fb, McObj& axis) {
  if (axis.channel->cyclic.state != CyclicState::Running) {
    fb.ValidLatch = false;
  } else if (lockCyclData(axis, fb.CyclicKey)) {
    describe(*axis.channel, fb.Info);
    unlockCyclData(axis, fb.CyclicKey);
    fb.ValidLatch = true;
  }
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  // The first pass only changes the state; the data is first described in the one after it.
  return is_in(fb, State::Idle) ? go_to(State::Showing).traced() : show(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CyclicReadDataInfo(MC_QX_CyclicReadDataInfo_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  // Runs after the block, so that no old picture can be read next to a Valid that is false.
  if (!fb->Valid) fb->Info = {};
}
