// Homing a second encoder of the drive, which leaves the axis as it is.

#include <cmath>
#include <cstring>

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Homes encoders beside the motor's through MC_QX_HomeKvxEncoder, first on the software drive and
// then on an emulated one whose requests can be read back. The later fixtures add a retained
// record with two copies, which a homing fills and a restore reads. What the tests compare is the
// command sent to the drive, the offset it reports, and the record, which have to agree. The
// korvex_id set before make_ready() decides which encoder numbers are accepted.
struct HomeEncoder : AxisRig {
  std::shared_ptr<host::ServoPlant> plant = std::make_shared<host::ServoPlant>(
      host::Mechanics{.second_encoder = {.type = GdvIfType::Encoder32}});

  HomeEncoder() { described.with_plant(plant); }
};

TEST_F(HomeEncoder, TheSecondEncoderOfTheSoftwareDriveTakesThePosition) {
  make_ready();
  auto& home = add(MC_QX_HomeKvxEncoder,
                   {.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 500});
  ASSERT_EQ(execute(home), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::Encoder2Position), 500);
  EXPECT_EQ(home.HomingOffset, 0);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);

  // The drive function block and its cyclic read serve the next homing as they are.
  writes.clear();
  home.Position = -2.5f;
  // The position -2.5 is rounded away from zero to -3. The start command is the only write, as the
  // first homing has already set up the rest.
  ASSERT_EQ(execute(home), Outcome::done());
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].par_id, ParId::Encoder2StartHoming);
  EXPECT_EQ(writes[0].value, -3);
}

TEST_F(HomeEncoder, ALaterHomingOfTheEncoderAbortsTheFirst) {
  make_ready();
  const MC_QX_HomeKvxEncoder_typ inputs{
      .EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 1};
  auto& first = add(MC_QX_HomeKvxEncoder, inputs);
  auto& second = add(MC_QX_HomeKvxEncoder, inputs);
  first.Execute = true;
  // The first block gets a cycle to itself, so that the second is clearly the later one.
  run_cycles();
  second.Execute = true;
  EXPECT_EQ(await(second), Outcome::done());
  EXPECT_EQ(Outcome::of(first), Outcome::aborted());
}

TEST_F(HomeEncoder, RefusesWhatTheDriveDoesNotHave) {
  make_ready();
  // NAN is tried with ReferencePulse, so the position is checked in that mode too. 3e9 is beyond
  // the signed 32-bit limit of 2147483647, and Restore has no record to read.
  const struct {
    MC_QX_HomeKvxEncoder_typ inputs;
    ErrorCode error;
  } cases[] = {
      {{.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct}, ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode{2}}, ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 3e9f},
       ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode::ReferencePulse, .Position = NAN},
       ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Restore},
       ErrorCode::PermanentMemoryInvalid},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(execute(MC_QX_HomeKvxEncoder, each.inputs), Outcome::failed(each.error));
  }
}

TEST_F(HomeEncoder, HomesNoVirtualAxisAndKeepsToItsOwn) {
  // The virtual axis is requested before make_ready(), which then brings up the rig with it.
  use_virtual_axis();
  make_ready();
  const MC_QX_HomeKvxEncoder_typ inputs{.EncoderIndex = 2,
                                        .HomingMode = EncoderHomingMode::ReferencePulse};
  auto on_virtual = inputs;
  on_virtual.Axis = &virtual_axis;
  EXPECT_EQ(execute(MC_QX_HomeKvxEncoder, on_virtual),
            Outcome::failed(ErrorCode::NotForThisAxisType));

  auto& home = add(MC_QX_HomeKvxEncoder, inputs);
  trigger(home);
  // The block has to be busy still, or the change of axis below would meet a finished homing and
  // prove nothing.
  ASSERT_TRUE(home.Busy) << "it waits for the reference pulse";
  // Changing Axis on a running block must end it with an error instead of moving the homing over
  // to the other axis.
  home.Axis = &virtual_axis;
  EXPECT_EQ(await(home), Outcome::failed(ErrorCode::AxisChanged));
}

/// Encoder 1 of an emulated drive that has one beside its motor encoder.
struct HomeDriveEncoder : AxisRig {
  EndlessPosExtRecord record{};

  // The drive and its id are chosen here, before a test calls make_ready(). Derived fixtures and
  // single tests may still replace the id until then.
  HomeDriveEncoder() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
  }

  // Call this after make_ready(), as the tests do, and before the homing that is to fill the
  // record. The record is a member of the fixture, so it outlives the blocks' work in the test.
  void attach_record() {
    ASSERT_EQ(execute(MC_QX_InitEndlessPosKvxEnc, {.Encoder = 1, .DataAddress = &record}),
              Outcome::done());
  }
};

TEST_F(HomeDriveEncoder, KeepsTheHomedPositionAndItsOffsetInTheRecord) {
  make_ready();
  attach_record();
  auto& home = add(MC_QX_HomeKvxEncoder,
                   {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct, .Position = 700});
  ASSERT_EQ(execute(home), Outcome::done());
  EXPECT_EQ(drive().writes_of(ParId::Encoder1StartHoming).back().value<std::int32_t>(), 700);
  // The drive works out the offset itself. It is read back here and serves as the reference for
  // the block's output and for the record.
  const auto offset = drive().read<std::int32_t>(ParId::Encoder1HomingOffset);
  EXPECT_NE(offset, 0);
  EXPECT_EQ(home.HomingOffset, offset);
  EXPECT_EQ(record.a.offset, offset);
  EXPECT_EQ(std::memcmp(&record.a, &record.b, sizeof record.a), 0) << "both copies agree";
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill) << "the axis is not claimed";
  // The output holds only while Execute is set: one cycle after it falls, the offset is 0 again.
  home.Execute = false;
  run_cycles();
  EXPECT_EQ(home.HomingOffset, 0);

  // The record is a good one now, from which the next start restores the encoder.
  drive().requests.clear();
  auto& restore =
      add(MC_QX_HomeKvxEncoder, {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Restore});
  ASSERT_EQ(execute(restore), Outcome::done());
  const auto command = drive().writes_of(ParId::Encoder1StartHoming);
  ASSERT_EQ(command.size(), 1U);
  // Restore sends the stored offset and not the position 700. As the encoder has stood still, the
  // drive arrives at 700 again from it.
  EXPECT_EQ(command[0].value<std::int32_t>(), offset) << "the encoder has not moved since";
  EXPECT_EQ(drive().read<std::int32_t>(ParId::Encoder1Position), 700);
}

TEST_F(HomeDriveEncoder, SendsTheDriveItsOwnHomingModeAndTheRoundedPosition) {
  make_ready();
  // 2.5 and -2.5 are rounded away from zero to 3 and -3. Absolute sends its AbsoluteOffset of -40
  // and leaves Position 9 unused.
  const struct {
    MC_QX_HomeKvxEncoder_typ inputs;
    std::int32_t value;
    std::uint8_t drive_mode, mode_bits;
  } cases[] = {
      {{.HomingMode = EncoderHomingMode::Direct, .Position = 2.5F}, 3, 0, 0},
      {{.HomingMode = EncoderHomingMode::Absolute, .Position = 9, .AbsoluteOffset = -40},
       -40,
       5,
       0},
      {{.HomingMode = EncoderHomingMode::ReferencePulse, .Position = -2.5F}, -3, 0, 8},
  };
  // The loop copies each case, because the encoder index is filled in below and the table is
  // const.
  for (auto each : cases) {
    SCOPED_TRACE(to_underlying(each.inputs.HomingMode));
    drive().requests.clear();
    each.inputs.EncoderIndex = 1;
    ASSERT_EQ(execute(MC_QX_HomeKvxEncoder, each.inputs), Outcome::done());
    const auto command = drive().writes_of(ParId::Encoder1StartHoming);
    ASSERT_EQ(command.size(), 1U);
    EXPECT_EQ(command[0].value<std::int32_t>(), each.value);
    // The command holds the 32-bit value in bytes 0 to 3, the drive's mode in byte 4 and the mode
    // bits in byte 5. ReferencePulse differs from Direct only in those bits, 8 instead of 0.
    EXPECT_EQ(command[0].value<std::uint8_t>(4), each.drive_mode);
    EXPECT_EQ(command[0].value<std::uint8_t>(5), each.mode_bits);
  }
}

TEST_F(HomeDriveEncoder, AnotherDriveNumbersItsEncoderChannelsUpToThree) {
  // This replaces the fixture's id before the axis is brought up. With it, encoder 4 is refused
  // and encoder 1 still homes.
  machine.powerlink().drive(1).korvex_id = 3;
  make_ready();
  EXPECT_EQ(
      execute(MC_QX_HomeKvxEncoder, {.EncoderIndex = 4, .HomingMode = EncoderHomingMode::Direct}),
      Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_HomeKvxEncoder,
                    {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct, .Position = 9}),
            Outcome::done());
  EXPECT_EQ(drive().writes_of(ParId::Encoder1StartHoming).back().value<std::int32_t>(), 9);
}

TEST_F(HomeDriveEncoder, TheRecordRestsWhileAnotherHomingOfTheEncoderRuns) {
  make_ready();
  attach_record();
  auto& first = add(MC_QX_HomeKvxEncoder,
                    {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct, .Position = 700});
  ASSERT_EQ(execute(first), Outcome::done());
  // The record keeps the position without the homing offset, so the test compares changes rather
  // than the homed value 700.
  const std::int64_t homed = record.a.position;
  drive().set(ParId::Encoder1Position, 900);
  // Going from 700 to 900 has to raise the stored position by 200. This shows that the record is
  // being updated before the test checks that it stops.
  ASSERT_TRUE(run_until([&] { return record.a.position == homed + 200; })) << "it follows";

  // The first instance stays Done while a second one waits for the reference pulse.
  auto& second =
      add(MC_QX_HomeKvxEncoder,
          {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::ReferencePulse, .Position = 700});
  second.Execute = true;
  // The second homing needs some cycles to start before the encoder moves, or the record might
  // still follow the change.
  run_for(10ms);
  drive().set(ParId::Encoder1Position, 1200);
  run_for(20ms);
  ASSERT_TRUE(second.Busy);
  // The encoder has gone on to 1200, but the record keeps the 900 from before. A position taken in
  // the middle of a homing would not match the offset stored with it.
  EXPECT_EQ(record.a.position, homed + 200);

  ASSERT_EQ(await(second), Outcome::done());
  EXPECT_EQ(Outcome::of(first), Outcome::done());
  const std::int64_t rehomed = record.a.position;
  // The second homing has set the encoder to 700, so 800 has to show up as 100 more. The record is
  // kept current again, though the first instance is still Done.
  drive().set(ParId::Encoder1Position, 800);
  EXPECT_TRUE(run_until([&] { return record.a.position == rehomed + 100; }));
}

/// Encoders 0 to 3 of a drive that has all four.
struct HomeAnyEncoder : HomeDriveEncoder {
  // The base constructor runs first and sets 5, so this assignment is the one that counts.
  HomeAnyEncoder() { machine.powerlink().drive(1).korvex_id = 3; }

  // This hides the version without an argument in the base class, so tests of this fixture have to
  // name the encoder.
  void attach_record(std::uint8_t encoder) {
    ASSERT_EQ(execute(MC_QX_InitEndlessPosKvxEnc, {.Encoder = encoder, .DataAddress = &record}),
              Outcome::done());
  }
};

TEST_F(HomeAnyEncoder, FailsWhereTheDriveDoesAndThenHomesAgain) {
  make_ready();
  attach_record(2);
  // The refused parameter belongs to a different step in each case: the start command, the offset
  // read on request, and the data block read for an encoder with a record. That is why the last
  // case uses encoder 2, to which the record is attached.
  const struct {
    ParId refused;
    MC_QX_HomeKvxEncoder_typ inputs;
    ErrorCode error;
  } cases[] = {
      {ParId::Encoder1StartHoming,
       {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct},
       ErrorCode::DriveError},
      {ParId::Encoder1HomingOffset,
       {.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct, .ReadOffset = 1},
       ErrorCode::ParListTransferFailed},
      {ParId::EncoderPositionData,
       {.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct},
       ErrorCode::ParListTransferFailed},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(to_underlying(each.refused));
    drive().refuse(each.refused, ErrorCode::ParameterOutOfRange);
    auto& home = add(MC_QX_HomeKvxEncoder, each.inputs);
    EXPECT_EQ(execute(home), Outcome::failed(each.error));
    // The fault has to be removed before the second try. The same instance then succeeds, which it
    // could not if it still held something from the failed run.
    drive().faults.answers.clear();
    EXPECT_EQ(execute(home), Outcome::done()) << "the block has given back what it held";
  }
}

TEST_F(HomeAnyEncoder, APositionDataBlockWithoutADivisorLeavesTheRecordAlone) {
  make_ready();
  attach_record(2);
  // The position cannot be derived with zero load revolutions. The homing has to fail before the
  // record is touched, so its checksum stays at the initial 0.
  drive().set(ParId::Encoder2LoadRevolutions, 0U);
  auto& home = add(MC_QX_HomeKvxEncoder,
                   {.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 50});
  EXPECT_EQ(execute(home), Outcome::failed(ErrorCode::ParListTransferFailed));
  EXPECT_EQ(record.a.crc, 0U) << "nothing has been written";

  drive().set(ParId::Encoder2LoadRevolutions, 1U);
  ASSERT_EQ(execute(home), Outcome::done());
  // Stored position and offset add up to the homed position of 50, which is what a later restore
  // depends on.
  EXPECT_EQ(record.a.position + record.a.offset, 50);
  EXPECT_EQ(record.a.offset, drive().read<std::int32_t>(ParId::Encoder2HomingOffset));
}

TEST_F(HomeAnyEncoder, TheVirtualEncoderWithARecordReadsOnlyItsDataBlock) {
  make_ready();
  attach_record(0);
  drive().requests.clear();
  auto& home = add(MC_QX_HomeKvxEncoder,
                   {.EncoderIndex = 0, .HomingMode = EncoderHomingMode::Direct, .ReadOffset = 1});
  ASSERT_EQ(execute(home), Outcome::done());
  // ReadOffset is set, yet none of the three offset parameters may be read, since encoder 0 has no
  // offset of its own to fetch.
  for (const ParId offset :
       {ParId::Encoder1HomingOffset, ParId::Encoder2HomingOffset, ParId::Encoder3HomingOffset}) {
    EXPECT_TRUE(drive().reads_of(offset).empty());
  }
  const auto index = drive().writes_of(ParId::EncoderPositionDataIndex);
  ASSERT_EQ(index.size(), 1U);
  // The index selects the encoder whose data block is read. It is written once, with 0 for the
  // virtual encoder.
  EXPECT_EQ(index[0].value<std::uint8_t>(), 0);
  EXPECT_EQ(home.HomingOffset, 0);
  EXPECT_EQ(record.a.offset, 0);
  // Even with an offset of 0 both copies have to be written alike, so that either can replace the
  // other.
  EXPECT_EQ(std::memcmp(&record.a, &record.b, sizeof record.a), 0);
}

TEST_F(HomeDriveEncoder, TheVirtualEncoderEndsWithoutReadingAnOffset) {
  make_ready();
  drive().requests.clear();
  // No record is attached here, so the homing ends without an offset or a data block to wait for.
  // The position 2.5 is sent rounded, as 3.
  auto& home = add(MC_QX_HomeKvxEncoder, {.EncoderIndex = 0,
                                          .HomingMode = EncoderHomingMode::ReferencePulse,
                                          .ReadOffset = 1,
                                          .Position = 2.5f});
  ASSERT_EQ(execute(home), Outcome::done());
  const auto command = drive().writes_of(ParId::VirtualEncoderStartHoming);
  ASSERT_EQ(command.size(), 1U);
  EXPECT_EQ(command[0].value<std::int32_t>(), 3);
  EXPECT_TRUE(drive().reads_of(ParId::Encoder1HomingOffset).empty());
}

}  // namespace
}  // namespace kvx10::test
