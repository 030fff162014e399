/*
 * Checks how cyclic parameters get their places in the frames to and from a drive, and how values
 * then travel through them. The allocation functions are called directly to see offsets, quotas
 * and refusals, and the init functions are called repeatedly, as a block would, to see waiting,
 * failure and clean-up. Other tests run the frame processing by hand and look at the bytes sent or
 * the values received. The cases share the fixture's `place` and `slot`, which hold the result of
 * the latest allocation.
 */
#include <gmock/gmock.h>

#include "frame/cyclic/can_channels.hpp"
#include "frame/cyclic/exchange.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using testing::ElementsAre;
using enum CyclicReadMode;

// The request carries the keys under which the init functions hold their locks from one call to
// the next; one test gives a lock back with `cyclic_key` itself.
struct Slots : BareTest {
  CyclicReads& reads = channel.cyclic.reads;
  ReadPlace place;
  std::uint8_t cyclic_key = 0, list_key = 0, slot = 0;
  CycInitRecord request{FbId::TouchProbe, cyclic_key, list_key};

  ErrorCode read(std::uint16_t par_id, unsigned size, CyclicReadMode mode = OneRecord) {
    return CyclicReadAlloc(channel, ParId{par_id}, size, nullptr, mode, place);
  }
  // `drive` picks the channel, so a test can show that drives do not share their room.
  ErrorCode write(std::uint16_t par_id, unsigned size, std::size_t drive = 0) {
    return CyclicWriteAlloc(channels[drive], ParId{par_id}, size, nullptr, slot);
  }
};

TEST_F(Slots, AreDenseInTheFrameAndAlignedInTheBuffer) {
  std::vector<std::pair<int, int>> places;
  std::uint16_t par_id = 0;
  // In the frame the slots follow each other without gaps: 0, 1, 2, 3, 5, 9. In the buffer the
  // two-byte value moves from 3 to 4 and the four-byte one to 8; the last single byte then fills
  // the hole at 3.
  for (const unsigned size : {1, 1, 1, 2, 4, 1}) {
    ASSERT_EQ(read(++par_id, size), ErrorCode::None);
    places.emplace_back(reads.records[0].slots[place.slot].offset, place.position);
  }
  using std::pair;
  EXPECT_THAT(places,
              ElementsAre(pair(0, 0), pair(1, 1), pair(2, 2), pair(3, 4), pair(5, 8), pair(9, 3)));
  EXPECT_EQ(read(7, 3), ErrorCode::InvalidParIdSize);
  // ParID 5 has a slot behind it, and removing it would leave a gap in the dense row. ParID 6 is
  // the last and can go.
  EXPECT_EQ(CyclicReadDealloc(channel, ParId{5}, OneRecord), ErrorCode::CyclicDataConfigFailed);
  EXPECT_EQ(CyclicReadDealloc(channel, ParId{6}, OneRecord), ErrorCode::None);
  EXPECT_EQ(reads.slots_in_use, 5);
}

TEST_F(Slots, AFullQuotaOpensTheNextRecord) {
  // A record takes two values of two bytes in this mode, so the third goes to record 1, whose part
  // of the buffer begins at 20.
  for (const std::uint16_t par_id : {1, 2, 3}) ASSERT_EQ(read(par_id, 2), ErrorCode::None);
  EXPECT_EQ(place.record, 1);
  EXPECT_EQ(place.position, 20);
  EXPECT_EQ(reads.records_in_use, 2);

  EXPECT_EQ(read(1, 2, EveryRecord), ErrorCode::ParIdReadModeConflict);
  // A value for every record needs room in each of them. Record 0 has no two-byte place left, but
  // a four-byte one is free.
  EXPECT_EQ(read(4, 2, EveryRecord), ErrorCode::CyclicReadFull);
  EXPECT_EQ(read(4, 4, EveryRecord), ErrorCode::None);
  // The value sits in record 7 too, yet it counts as one slot, 3 + 1 = 4, and does not raise the
  // number of records in use.
  EXPECT_EQ(reads.records[7].count, 1);
  EXPECT_EQ(reads.records_in_use, 2);
  EXPECT_EQ(reads.slots_in_use, 4);
}

TEST_F(Slots, ThePowerMeterPlacesAndRemovesItsOwn) {
  ASSERT_EQ(CycReadPMAlloc(channel, ParId{1143}, 2, 2, place), ErrorCode::None);
  ASSERT_EQ(CycReadPMAlloc(channel, ParId{1142}, 4, 2, place), ErrorCode::None);
  // Record 2 begins at 2 * 20 = 40. The two-byte value lies there, and the four-byte one is
  // aligned to 44.
  EXPECT_EQ(place.position, 44);
  // Records 0 and 1 are empty but count, since the number reaches up to the highest record used.
  EXPECT_EQ(reads.records_in_use, 3);
  // Removed in the order of placing, which CyclicReadDealloc() would refuse for a slot with
  // another behind it.
  CycReadPMDeAlloc(channel, 2, ParId{1143});
  CycReadPMDeAlloc(channel, 2, ParId{1142});
  EXPECT_EQ(reads.records_in_use, 0);
}

TEST_F(Slots, AFailedAttemptLeavesOnlyTheValidOnes) {
  ASSERT_EQ(read(1, 4), ErrorCode::None);
  ASSERT_EQ(CyclicReadValid(channel, ParId{1}, OneRecord), ErrorCode::None);
  // The same call is made twice, as a block does in successive cycles: the first sends the list,
  // the second finds out how it ended.
  const auto init = [&] {
    return CyclicReadInit(axis, request, {{ParId{2}, 4}, {ParId{1}, 4}, {ParId{3}, 1}});
  };
  ASSERT_TRUE(waits(init()));
  // Two groups of three writes, one for each new ParID: record 0 with slot 1 for ParID 2, then
  // slot 2 for ParID 3. ParID 1 is valid already and is not sent again.
  EXPECT_THAT(sent_list(axis), ElementsAre(DriveWrite{ParId{234}, 0}, DriveWrite{ParId{235}, 1},
                                           DriveWrite{ParId{236}, 2}, DriveWrite{ParId{234}, 0},
                                           DriveWrite{ParId{235}, 2}, DriveWrite{ParId{236}, 3}));
  axis.list.header.error = true;
  EXPECT_EQ(error_of(init()), ErrorCode::ParListTransferFailed);
  // The slots of ParIDs 2 and 3 are gone again; the confirmed ParID 1 stays.
  EXPECT_EQ(reads.records[0].count, 1);

  // The third entry has an impossible size, so the two placed before it must be taken back.
  EXPECT_EQ(error_of(CyclicWriteInit(axis, request, {{ParId{1}, 4}, {ParId{2}, 4}, {ParId{3}, 5}})),
            ErrorCode::InvalidParIdSize);
  EXPECT_EQ(channel.cyclic.writes.count, 0);
  EXPECT_FALSE(channel.locks.cyclic_data.is_held() || axis.list.lock.is_held());
}

TEST_F(Slots, ThoseOfABlockThatLeftHalfwayAreTakenOver) {
  ASSERT_TRUE(waits(CyclicReadInit(axis, request, {{ParId{2}, 4}})));
  // Plays the block that is no longer called: its lock is free, but ParID 2 still holds slot 0
  // without the drive having confirmed it.
  unlockCyclData(axis, cyclic_key);
  axis.list.header.error = true;
  ASSERT_TRUE(waits(CyclicReadInit(axis, request, {{ParId{3}, 4, nullptr, nullptr, &slot}})));
  EXPECT_EQ(slot, 0) << "the drive ends a record at the first slot that it does not have";
}

TEST_F(Slots, ACoupledBlockGivesWayToALaterCommand) {
  // The number of an announced command ties the request to it. Halt, announced next, makes that
  // command outdated, so the init ends as aborted and names Halt.
  request.command = announce_command(axis, request.fb);
  announce_command(axis, FbId::Halt);
  const Obstacle obstacle = CyclicReadInit(axis, request, {{ParId{2}, 4}});
  ASSERT_TRUE(obstacle && obstacle->is_abort());
  EXPECT_EQ(obstacle->by, FbId::Halt);
  // In ErrorStop the same outdated request reports an error instead of an abort.
  axis.set_state(McAxisState::ErrorStop);
  EXPECT_EQ(error_of(CyclicReadInit(axis, request, {{ParId{2}, 4}})), ErrorCode::DriveError);
}

// A slot with a source sends the variable from the next frame on, before the drive has confirmed
// it; one without sends its value only once it is valid.
TEST_F(Slots, AWriteSlotSendsItsSourceAtOnceAndItsOwnValueOnceValid) {
  const std::uint16_t source = 0x1234;
  ASSERT_EQ(CyclicWriteAlloc(channel, ParId{1}, 2, &source, slot), ErrorCode::None);
  // Bound to the slot now, because `slot` is overwritten by the next allocation.
  const WriteSlot& sourced = channel.cyclic.writes.slots[slot];
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(load_le<std::uint16_t>(outgoing_bytes(channel, sourced)), source);

  ASSERT_EQ(write(2, 2, 1), ErrorCode::None);
  McAxisData& other = channels[1];
  WriteSlot& own = other.cyclic.writes.slots[slot];
  // The value is in place before the slot is valid, so the zero in the first frame comes from the
  // missing confirmation, not from a missing value.
  store_le(own.value, 0, std::uint16_t{0x5678});
  ProcessCyclicPlkData(other);
  EXPECT_EQ(load_le<std::uint16_t>(outgoing_bytes(other, own)), 0);
  ASSERT_EQ(CyclicWriteValid(other, ParId{2}), ErrorCode::None);
  ProcessCyclicPlkData(other);
  EXPECT_EQ(load_le<std::uint16_t>(outgoing_bytes(other, own)), 0x5678);
}

TEST_F(Slots, AnAnswerCarriesTheRecordOfTheFrameThatItEchoes) {
  for (const std::uint16_t par_id : {1, 2, 3}) ASSERT_EQ(read(par_id, 2), ErrorCode::None);
  auto& to_drive = drives[0].to_drive;
  auto& from_drive = drives[0].from_drive;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> frames;
  // Not 0, because that would match the places of the ring that no frame has taken yet.
  from_drive[0] = 200;
  for (int cycle = 0; cycle < 40; ++cycle) {
    ProcessCyclicPlkData(channel);
    // Byte 0 of a frame is its counter and byte 2 the record that it asks for. An answer echoes
    // the counter and carries its first data byte at 2.
    frames.emplace_back(to_drive[0], to_drive[2]);
  }
  from_drive[2] = 77;
  // One frame older than the ring can hold. With 40 frames sent, the oldest one kept is frames[40
  // - size], and this is the one before it.
  from_drive[0] = frames[frames.size() - 1 - FrameRing::size].first;
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(cyclic_value<std::uint8_t>(channel, 0) + cyclic_value<std::uint8_t>(channel, 20), 0)
      << "the newest frame has just taken that frame's place";

  from_drive[0] = frames[10].first;
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(cyclic_value<std::uint8_t>(channel, 0) + cyclic_value<std::uint8_t>(channel, 20), 0)
      << "that frame has long dropped out of the ring";

  // With two records in use the frames ask for them in turn, so one of two neighbours asks for
  // record 1.
  const auto [counter, record] = frames[35].second == 1 ? frames[35] : frames[36];
  ASSERT_EQ(record, 1);
  from_drive[0] = counter;
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(cyclic_value<std::uint8_t>(channel, 0), 0);
  EXPECT_EQ(cyclic_value<std::uint8_t>(channel, 20), 77);
}

// Until frames have taken every place of the ring, the places that none has taken count as frames
// with counter 0, which asked for the first record.
TEST_F(Slots, AnAnswerBeforeTheRingIsFullCarriesTheRecordOfTheFrameThatItEchoes) {
  for (const std::uint16_t par_id : {1, 2, 3}) ASSERT_EQ(read(par_id, 2), ErrorCode::None);
  auto& to_drive = drives[0].to_drive;
  auto& from_drive = drives[0].from_drive;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> frames;
  from_drive[0] = 200;
  for (int cycle = 0; cycle < 3; ++cycle) {
    ProcessCyclicPlkData(channel);
    frames.emplace_back(to_drive[0], to_drive[2]);
  }
  const auto value_of = [&](std::uint8_t record) {
    return cyclic_value<std::uint8_t>(channel, 20U * record);
  };
  const auto [counter, record] = frames[1];
  // A frame for record 0 would prove nothing, as the untaken places stand for that record too.
  ASSERT_NE(record, 0);
  from_drive[2] = 77;
  from_drive[0] = counter;
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(value_of(record), 77);

  from_drive[2] = 78;
  from_drive[0] = static_cast<std::uint8_t>(to_drive[0] + 1);
  ProcessCyclicPlkData(channel);
  // The sum is still the 77 from before, so the 78 was not stored in any of the three places.
  EXPECT_EQ(value_of(0) + value_of(1) + value_of(2), 77) << "a frame not sent yet carries nothing";

  from_drive[2] = 79;
  from_drive[0] = 0;
  ProcessCyclicPlkData(channel);
  EXPECT_EQ(value_of(0), 79);
}

TEST_F(Slots, OnCanEachDriveHasEightBytesAndReadsNeedNoFirstFrame) {
  move_to_can();
  EXPECT_EQ(write(1, 4), ErrorCode::None);
  EXPECT_EQ(write(2, 2), ErrorCode::None);
  // Six of the eight bytes are taken, so four more do not fit. Without the two-byte value they do:
  // 4 + 4 = 8.
  EXPECT_EQ(write(3, 4), ErrorCode::CyclicWriteFull);
  EXPECT_EQ(write(3, 4, 1), ErrorCode::None);
  EXPECT_EQ(CyclicWriteDealloc(channel, ParId{2}), ErrorCode::None);
  EXPECT_EQ(write(3, 4), ErrorCode::None);
  // The size of a value stands at the byte where it begins, here 0 and 4.
  EXPECT_THAT(can_net.channel_records[0].size_map, ElementsAre(4, 0, 0, 0, 4, 0, 0, 0));

  ASSERT_TRUE(waits(CyclicReadInit(axis, request, {{ParId{2}, 4}})));
  confirm_list(axis);
  // Confirming the list is enough; no frame has to be processed before the read counts as ready.
  EXPECT_FALSE(CyclicReadInit(axis, request, {{ParId{2}, 4}}));
}

TEST_F(Slots, CanChannelsAreStartedUntilTheyRun) {
  CanNetworkStructure network{.header = {.nc_object = &drives[0].object},
                              .slots = {{1, 0x181}, {1, 0}}};
  can_net.object = &network;
  can_net.configured_slots = 2;
  // The refused start leaves the count at 0, so the next call tries again and gets one of the two
  // configured slots going.
  answer = NcStatus::InvalidObjectType;
  start_can_channels(can_net);
  EXPECT_EQ(can_net.started_slots, 0);
  answer = NcStatus::Ok;
  start_can_channels(can_net);
  EXPECT_EQ(can_net.started_slots, 1);
  EXPECT_EQ(network.slot_index, 1);
  EXPECT_EQ(network.record.get(), &can_net.channel_records[1]);
}

}  // namespace
}  // namespace kvx10::mc
