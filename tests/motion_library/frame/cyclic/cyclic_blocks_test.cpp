// The blocks that read and write drive parameters in every cycle, on a whole controller.

#include <deque>

#include <gmock/gmock.h>

#include "support/bare_axes.hpp"

namespace kvx10::test {
namespace {

using testing::Contains;

// Sends a changing value to the drive and reads it back, so that the age of what arrives can be
// told from the value itself.
struct CyclicBlocks : AxisRig {
  std::int32_t ramp = 0;          ///< Grows by one in every cycle.
  std::deque<std::int32_t> sent;  ///< The last values of `ramp`, the newest first.

  // The lambda runs in each later cycle and works on the fixture's members. After seven cycles
  // `sent` holds 7, 6, 5, 4: a read of 4 is three cycles old and passes, a read of 3 fails.
  void start_ramp() {
    each_cycle([this] {
      sent.push_front(++ramp);
      // Four values are this cycle's and those of the three before it; a larger limit would let
      // older reads pass.
      if (sent.size() > 4) sent.pop_back();
    });
  }

  /// Checks over 50 cycles that `read` is the ramp of at most three cycles ago.
  void expect_to_follow(const std::int32_t& read) {
    // Forgets what setting up the transfer has written, so that the check at the end sees just
    // these 50 cycles. `read` is taken by reference because it changes while they run.
    writes.clear();
    for (int cycle = 0; cycle < 50; ++cycle) {
      run_cycles();
      // A failed ASSERT leaves this helper only, not the test that called it.
      ASSERT_THAT(sent, Contains(read)) << "in cycle " << cycle;
    }
    EXPECT_TRUE(writes.empty()) << "no further parameter list";
  }
};

TEST_F(CyclicBlocks, AReadFollowsAWriteWithinThreeCycles) {
  start_ramp();
  std::int32_t read = 0;
  // Writer and reader name the same ParID, so the value makes the way to the drive and back.
  auto& writer = add(MC_QX_CyclicWrite, {.ParID = ParId::UserInteger1,
                                         .DataAddress = &ramp,
                                         .DataType = ParType::I4,
                                         .Enable = true});
  auto& reader = add(MC_QX_CyclicRead, {.ParID = ParId::UserInteger1,
                                        .DataAddress = &read,
                                        .DataType = ParType::I4,
                                        .Enable = true});
  ASSERT_TRUE(run_until([&] { return writer.Valid && reader.Valid; }));
  // `sent` keeps four values, so after five cycles those from before this point have left it. A
  // read that stood still since then fails in the first cycle checked.
  run_cycles(5);
  expect_to_follow(read);
}

TEST_F(CyclicBlocks, AfterTheInitBlocksTheVariablesAreCopiedWithoutFurtherCalls) {
  start_ramp();
  std::int32_t read = 0;
  // Plain locals instead of add(), so that the lambda below alone decides when they are called. It
  // refers to them, so they must live as long as cycles run.
  MC_QX_InitCyclicWrite_typ writer{.Axis = &axis,
                                   .ParID = ParId::UserInteger2,
                                   .DataAddress = &ramp,
                                   .DataType = ParType::I4,
                                   .Execute = true};
  MC_QX_InitCyclicRead_typ reader{.Axis = &axis,
                                  .ParID = ParId::UserInteger2,
                                  .DataAddress = &read,
                                  .DataType = ParType::I4,
                                  .Execute = true};
  each_cycle([&] {
    // Once Done is set the block is not called again. Whatever moves the value after that is the
    // axis's own cyclic exchange.
    if (!writer.Done) MC_QX_InitCyclicWrite(&writer);
    if (!reader.Done) MC_QX_InitCyclicRead(&reader);
  });
  ASSERT_TRUE(run_until([&] { return writer.Done && reader.Done; }));
  run_cycles(5);
  expect_to_follow(read);
}

TEST_F(CyclicBlocks, AStopFreesTheListOfAMoveThatHasNotStartedYet) {
  make_ready();
  auto& move = add(MC_MoveAbsolute,
                   {.Position = 1000, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  auto& stop = add(MC_Stop, {.Deceleration = 100});
  // Both inputs rise before the next cycle, so the stop comes while the move's parameter list is
  // still under way.
  move.Execute = stop.Execute = true;
  // A reference to the axis's own header, so the checks below see its present state.
  const ParList& list = mc::object_of(axis).list.header;
  run_cycles();
  ASSERT_FALSE(list.ended()) << "the move's list has been sent";
  // The list has to end and be marked as cancelled: one that had simply run to its end would also
  // be `ended()`, but would not show that the stop freed it.
  ASSERT_TRUE(run_until([&] { return list.ended(); }));
  EXPECT_TRUE(list.cancelled) << "the move's list";
  EXPECT_EQ(await(move), Outcome::aborted());
  EXPECT_EQ(await(stop), Outcome::done());

  // Setting up a cyclic read needs the axis's list too, so its success shows that the list can be
  // used again.
  std::int32_t read = 0;
  EXPECT_EQ(execute(MC_QX_CyclicRead,
                    {.ParID = ParId::UserInteger1, .DataAddress = &read, .DataType = ParType::I4}),
            Outcome::done());
}

TEST_F(CyclicBlocks, ATaskClassOfTheirOwnExchangesTheDataAndTheMonitorCopy) {
  machine.add_task_class(host::TaskClass{2}, 2ms);
  use_emulated_drive();
  // The task class and the attribute are set before make_ready() brings the axis up.
  described.with_attribute("PLCopen_CyclicData_TaskClass", "2");
  make_ready(12.5f);
  const mc::McObj& object = mc::object_of(axis);
  // Makes sure that the attribute took effect; in the usual task class the checks below could pass
  // just as well.
  ASSERT_EQ(object.channel->data_points->task_class, 2);

  std::int32_t read = 0;
  std::int32_t written = 4321;
  add(MC_QX_CyclicWrite, {.ParID = ParId::UserInteger1,
                          .DataAddress = &written,
                          .DataType = ParType::I4,
                          .Enable = true});
  auto& reader = add(MC_QX_CyclicRead, {.ParID = ParId::UserInteger1,
                                        .DataAddress = &read,
                                        .DataType = ParType::I4,
                                        .Enable = true});
  EXPECT_TRUE(run_until([&] { return reader.Valid && read == 4321; }));
  // The position 12.5 given to make_ready() appears here as 125, a factor of ten.
  EXPECT_EQ(object.monitor.position, 125) << "from the drive's monitor data";
}

// The table has 33 entries, one more than the 32 places that eight records of four slots offer.
struct CyclicBlocksOnPowerlink : AxisRig {
  /// Of the drive's user variables, and its limits, homing and controller settings: parameters
  /// that the controller leaves alone while the axis is off.
  static constexpr std::uint16_t four_byte_par_ids[] = {
      584, 585, 586, 587, 119, 120, 121, 122, 123, 124, 125, 98,  99,  100, 101, 102, 103,
      104, 105, 161, 162, 163, 164, 165, 166, 151, 152, 153, 154, 155, 172, 253, 255};

  CyclicBlocksOnPowerlink() {
    use_emulated_drive();
    machine.powerlink().drive(1).with_basic_mapping();
  }
};

TEST_F(CyclicBlocksOnPowerlink, ADriveThatAnswersLateFillsAllRecordsOfItsFrame) {
  drive().faults.data_echo_delay = 2;
  struct Read {
    MC_QX_CyclicRead_typ* block;
    std::uint32_t value = 0;
  };
  // Sized once and not grown afterwards: the blocks keep the addresses of the `value` members,
  // which a reallocation would leave dangling.
  std::vector<Read> reads(std::size(four_byte_par_ids));
  for (std::size_t index = 0; index < reads.size(); ++index) {
    const ParId par_id{four_byte_par_ids[index]};
    drive().write(par_id, par_id == ParId{152} || index < 4 ? static_cast<std::int32_t>(index)
                                                            : 100.0f + index);
    reads[index].block = &add(MC_QX_CyclicRead, {.ParID = par_id,
                                                 .DataAddress = &reads[index].value,
                                                 .DataType = ParTypeWord::any(),
                                                 .Enable = true});
  }
  // Error counts as settled as well, because the last block is expected to be refused and would
  // not become Valid.
  const auto settled = [&] {
    return std::ranges::all_of(
        reads, [](const Read& read) { return read.block->Valid || read.block->Error; });
  };
  ASSERT_TRUE(run_until(settled));
  // The eight records take turns in the frames, so twenty cycles bring each of them round at least
  // twice.
  run_cycles(20);

  // The last entry is left out, as it got no place. Values are compared as raw 32-bit words, which
  // suits integers and floats alike.
  for (std::size_t index = 0; index + 1 < reads.size(); ++index) {
    const ParId par_id{four_byte_par_ids[index]};
    EXPECT_EQ(Outcome::of(*reads[index].block), Outcome::done()) << to_underlying(par_id);
    EXPECT_EQ(reads[index].value, drive().read<std::uint32_t>(par_id)) << to_underlying(par_id);
  }
  EXPECT_EQ(Outcome::of(*reads.back().block), Outcome::failed(ErrorCode::CyclicReadFull));

  auto& info = add(MC_QX_CyclicReadDataInfo, {.Enable = true});
  ASSERT_EQ(await(info), Outcome::done());
  EXPECT_EQ(info.Info.RecordsInUse, 8);
  EXPECT_EQ(info.Info.SlotsInUse, 32);
  EXPECT_EQ(info.Info.RefreshTime, 8 * info.Info.RecordTime);
  for (const CyclicReadRecordInfo& record : info.Info.Record) {
    EXPECT_EQ(record.BytesUsed, 16);
    EXPECT_EQ(record.FourByteCount, 4);
  }
  // Places are given in the order of the table: index 31 is record 31 / 4 = 7, slot 31 % 4 = 3,
  // which holds ParID 253.
  EXPECT_EQ(info.Info.Record[7].ParID[3], ParId{four_byte_par_ids[31]});

  std::int32_t value = 0;
  // Four parameters of four bytes fill the write direction, so the fifth, tried after the loop, is
  // refused.
  for (const std::uint16_t par_id : {584, 585, 586, 587}) {
    EXPECT_EQ(
        execute(MC_QX_InitCyclicWrite,
                {.ParID = ParId{par_id}, .DataAddress = &value, .DataType = ParTypeWord::any()}),
        Outcome::done());
  }
  EXPECT_EQ(execute(MC_QX_InitCyclicWrite, {.ParID = ParId::MaxPositiveSpeed,
                                            .DataAddress = &value,
                                            .DataType = ParTypeWord::any()}),
            Outcome::failed(ErrorCode::CyclicWriteFull));
}

}  // namespace
}  // namespace kvx10::test
