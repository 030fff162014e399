/*
 * Checks how the drive exchanges data with a control: single parameter requests, the mailbox, and
 * cyclic frames whose contents are set by lists of parameters. One list says which parameters the
 * bytes of a frame to the drive are written to; numbered records say what is sent back, and a
 * frame can choose the record through an entry of its own list. A frame starts with a counter and
 * a second byte, its values follow from byte 2 without gaps, and the drive takes it only when the
 * counter has changed. Further tests cover the monitor slots, the supervision of missing frames
 * and a send channel whose encoder fails.
 */
#include <tuple>

#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Exchange : public testing::Test {
 protected:
  // Writes entries from index 0 on and does not touch those behind the new ones, so a shorter list
  // leaves the tail of the longer list before it in force.
  void configure_to_drive(std::initializer_list<ParId> list) {
    for (int index = 0; const ParId id : list) {
      drive.set(ParId::ToDriveIndex, index++);
      drive.set(ParId::ToDriveParId, id);
    }
  }

  // The record has to be selected before its entries are written. Unlike the list to the drive, a
  // record ends after the entry written last, so nothing of a longer predecessor remains.
  void configure_from_drive(int record, const std::vector<ParId>& list) {
    drive.set(ParId::FromDriveRecord, record);
    for (int index = 0; const ParId id : list) {
      drive.set(ParId::FromDriveIndex, index++);
      drive.set(ParId::FromDriveParId, id);
    }
  }

  // Returns the writer positioned at byte 2, so that a test can chain the values in the order of
  // its list. Using the counter of the frame before makes the drive ignore the new contents.
  ByteWriter new_frame(std::uint8_t counter) {
    return ByteWriter{drive.to_drive.user_data}.byte(counter).byte(0);
  }

  // Offsets count from the start of the frame: the echoed counter is at 0 and the first value at
  // 2.
  template <class T>
  T answered(std::size_t offset) {
    return load_le<T>(drive.from_drive.user_data, offset);
  }

  DriveBench drive;
};

TEST_F(Exchange, AServiceRequestIsServedOnceAndItsCodeIsEchoed) {
  drive.to_drive.request.code = CycParSlot::trace_start_bit;
  drive.set(ParId::UserInteger1, 5);
  EXPECT_EQ(drive.from_drive.response.code, CycParSlot::trace_start_bit | CycParSlot::write_bit);
  EXPECT_EQ(drive.peek(ParId::ParameterCommand), drive.from_drive.response.code);

  // The request that wrote 5 is still in its slot. If it were served again in the next cycle, it
  // would overwrite this 6.
  EXPECT_EQ(drive.poke(ParId::UserInteger1, 6), ok);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 6);
}

TEST_F(Exchange, AMailboxRequestWaitsUntilTheLastAnswerIsCollected) {
  GdvMailbox& mailbox = drive.mailbox;
  // Stands in for an answer that nobody has collected yet; the drive may not overwrite it.
  mailbox.response.post(10);
  mailbox.request.frame = {.sequence = 9, .code = 0x20, .par_id = ParId::ConstantOne};
  mailbox.request.post(4);
  drive.run(3);
  EXPECT_TRUE(mailbox.request.is_full());

  mailbox.response.release();
  drive.run();
  EXPECT_FALSE(mailbox.request.is_full());
  EXPECT_EQ(mailbox.response.length, 10U);
  // The answer starts with the request's sequence and code, followed by two bytes for the
  // parameter, low byte first, and then its value 1.
  EXPECT_THAT(bytes_of(mailbox.response.frame).first(5), ElementsAre(9, 0x20, 0x36, 0x01, 1));
}

TEST_F(Exchange, ACyclicFrameIsAnsweredInTheSameCycleWithTheRecordItSelects) {
  configure_to_drive({ParId::UserInteger1, ParId::FromDriveRecord});
  configure_from_drive(1, {ParId::UserInteger1});
  configure_from_drive(2, {ParId::PowerStageCount, ParId::BootState, ParId::UserInteger1});

  new_frame(7).le(42).byte(1);
  drive.run();
  EXPECT_EQ(answered<std::uint8_t>(0), 7);
  EXPECT_EQ(answered<std::int32_t>(2), 42);

  // The counter is still 7, so neither the 43 nor the choice of record 2 is taken.
  new_frame(7).le(43).byte(2);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 42) << "the counter has not changed";

  new_frame(8).le(44).byte(2);
  drive.run();
  new_frame(9).le(45).byte(8);
  drive.run();
  // Record 2 puts the one-byte stage count at 2, the two-byte boot state at 3 and the integer at
  // 5.
  EXPECT_EQ(answered<std::uint16_t>(3), 16);
  EXPECT_EQ(answered<std::int32_t>(5), 45) << "there is no record 8, so record 2 stays";
  EXPECT_EQ(drive.read(ParId::ToDriveCounter), 9);
}

TEST_F(Exchange, AValueToTheDriveLiesBehindTheValuesBeforeItAsTheyAreNow) {
  configure_to_drive({ParId::UserInteger1, ParId::FromDriveRecord});
  configure_from_drive(1, {ParId::ConstantOne});
  configure_from_drive(2, {ParId::BootState});

  // Only entry 0 is replaced, so entry 1 still selects a record too and now lies one byte behind
  // the start of the values instead of four.
  configure_to_drive({ParId::FromDriveRecord});
  new_frame(1).byte(1).byte(2);
  drive.run();
  EXPECT_EQ(answered<std::uint32_t>(2), 16U) << "both select a record, the second one last";

  configure_to_drive({ParId::UserReal1});
  // Entry 0 is four bytes wide again, which moves the record index of entry 1 back to byte 6.
  new_frame(2).le(1.5f).byte(1);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserReal1), 1.5);
  EXPECT_EQ(answered<std::uint32_t>(2), 1U);
}

TEST_F(Exchange, AListOfTheRecordIndexAloneSelectsTheRecordAsAnyListDoes) {
  configure_from_drive(1, {ParId::ConstantOne});
  configure_from_drive(2, {ParId::BootState});
  configure_to_drive({ParId::FromDriveRecord});
  // Record 2 answers with the boot state 16 and record 1 with the constant 1. Index 9 names no
  // record, so the 16 of the frame before remains.
  for (const auto& [counter, index, answer] : {std::tuple{1, 2, 16U}, {2, 9, 16U}, {3, 1, 1U}}) {
    new_frame(static_cast<std::uint8_t>(counter)).byte(static_cast<std::uint8_t>(index));
    drive.run();
    EXPECT_EQ(answered<std::uint32_t>(2), answer) << "record index " << index;
  }

  configure_to_drive({ParId::FromDriveRecord, ParId::UserInteger1});
  new_frame(4).byte(2).le(42);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 42);
  EXPECT_EQ(answered<std::uint32_t>(2), 16U);

  // Unbinding entry 1 cuts the list there: the frame still carries 43, but no entry takes it.
  drive.set(ParId::ToDriveIndex, 1);
  drive.set(ParId::ToDriveParId, ParId::None);
  new_frame(5).byte(1).le(43);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 42) << "the list ends at the record index again";
  EXPECT_EQ(answered<std::uint32_t>(2), 1U);

  // The record chosen last stays in use when the list can no longer select one.
  drive.set(ParId::ToDriveIndex, 0);
  drive.set(ParId::ToDriveParId, ParId::UserInteger1);
  new_frame(6).le(44);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 44) << "a list without the record index";
  EXPECT_EQ(answered<std::uint32_t>(2), 1U);
}

/// The list may write its own entries: what follows an entry is the list as that write left it.
TEST_F(Exchange, AListThatRewritesItselfGoesOnWithItsEntriesAsTheyAreNow) {
  configure_to_drive({ParId::ToDriveIndex, ParId::ToDriveParId});
  // Entry 0 sets the list index to 2, and entry 1 binds the parameter there. Entry 2 did not exist
  // when the frame began, yet it takes the 42 that follows.
  new_frame(1).byte(2).le(std::uint16_t{to_underlying(ParId::UserInteger1)}).le(42);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 42) << "an entry bound by the entry before it";

  new_frame(2).byte(2).le(std::uint16_t{0}).le(43);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserInteger1), 42) << "the list ends where an entry unbinds it";
}

TEST_F(Exchange, FullListsStopAtTheirEnd) {
  configure_from_drive(1, {ParId::ConstantOne});
  configure_from_drive(0, std::vector(12, ParId::PowerStageCount));
  // Ten one-byte entries, the most that the list holds, take the frame's bytes 2 to 11.
  for (int index = 0; index < 10; ++index) {
    drive.set(ParId::ToDriveIndex, index);
    drive.set(ParId::ToDriveParId, ParId::FromDriveRecord);
  }
  new_frame(1);
  drive.run();
  // Twelve one-byte values end at byte 13. The zeros in bytes 14 and 15 show that nothing is sent
  // beyond them.
  EXPECT_EQ(answered<std::uint32_t>(12), 0x0101U);

  drive.to_drive.user_data[0] = 2;
  // Byte 11 belongs to the tenth entry. The nine before it select record 0, so record 1 is
  // answered only if the list is worked through to its end.
  drive.to_drive.user_data[11] = 1;
  drive.from_drive.user_data.fill(0);
  drive.run();
  EXPECT_EQ(answered<std::int32_t>(2), 1) << "record 1 has survived the filling of record 0";
}

TEST_F(Exchange, SettingAnEntryEndsTheRecordAfterIt) {
  configure_from_drive(0, {ParId::ConstantOne, ParId::ConstantOne});
  configure_from_drive(0, {ParId::BootState});
  new_frame(1);
  drive.run();
  // Eight bytes are compared, so a remaining second entry would show in the upper ones.
  EXPECT_EQ(answered<std::uint64_t>(2), 16U);
}

TEST_F(Exchange, TheRecordInUseIsAnsweredWithTheEntriesThatItHasNow) {
  configure_to_drive({ParId::FromDriveRecord});
  configure_from_drive(1, {ParId::ConstantOne});
  new_frame(1).byte(1);
  drive.run();
  // Record 1 is already in use when it gets its second entry. The constant fills bytes 2 to 5, so
  // the boot state has to appear at 6.
  configure_from_drive(1, {ParId::ConstantOne, ParId::BootState});
  configure_from_drive(2, {ParId::ConstantOne});
  // Clearing the answer keeps values from an earlier cycle from satisfying the check.
  drive.from_drive.user_data.fill(0);
  new_frame(2).byte(1);
  drive.run();
  EXPECT_EQ(answered<std::uint32_t>(6), 16U)
      << "record 1 with its new entry, whatever record 2 has";
}

TEST_F(Exchange, ListsTakeOnlyCyclicParametersThatFit) {
  for (const ParId id : {ParId::SetPosition, ParId::Encoder1Increments, ParId::StartAbsoluteMove,
                         ParId::Quickstop, ParId::WriteSegment, ParId::ServoSpeedAtMaxOutput}) {
    EXPECT_EQ(drive.write(ParId::ToDriveParId, id),
              DriveError(ErrorCode::InvalidCyclicWriteParId, id));
  }
  // Four reals take bytes 2 to 17, and a fifth would need 18 to 21, which the frame does not have.
  // Single bytes still fit at 18 and 19, as the next test uses them.
  configure_to_drive({ParId::UserReal1, ParId::UserReal1, ParId::UserReal1, ParId::UserReal1});
  drive.set(ParId::ToDriveIndex, 4);
  EXPECT_EQ(drive.write(ParId::ToDriveParId, ParId::UserReal2),
            ErrorCode::ParameterPositionTooLarge);
  EXPECT_EQ(drive.write(ParId::ToDriveIndex, 10), DriveError(ErrorCode::UnsignedAboveMaximum, 9));
  new_frame(1).le(1.0f).le(2.0f).le(3.0f).le(4.0f);
  drive.run();
  // The four entries write the same parameter in turn, so the last value is the one that remains.
  EXPECT_EQ(drive.peek(ParId::UserReal1), 4.0) << "the list ends before the refused entry";
  EXPECT_EQ(drive.peek(ParId::UserReal2), 0.0);

  configure_from_drive(1, std::vector(4, ParId::SetPosition));
  drive.set(ParId::FromDriveIndex, 4);
  EXPECT_EQ(drive.write(ParId::FromDriveParId, ParId::SetSpeed),
            ErrorCode::ParameterPositionTooLarge);
  for (const ParId id : {ParId::ErrorRecord, ParId::SystemVariable0}) {
    EXPECT_EQ(drive.write(ParId::FromDriveParId, id),
              DriveError(ErrorCode::InvalidCyclicReadParId, id));
  }
}

// An entry that no longer fits is cleared, not given back its old parameter: the list ends there,
// and the frame's later values are no longer written to what the entries behind it had.
TEST_F(Exchange, AnEntryThatDoesNotFitEndsTheListWhereItStood) {
  configure_from_drive(1, {ParId::ConstantOne});
  configure_from_drive(2, {ParId::BootState});
  configure_to_drive({ParId::UserReal1, ParId::UserReal1, ParId::UserReal1, ParId::UserReal1,
                      ParId::FromDriveRecord, ParId::FromDriveRecord});
  new_frame(1).le(1.0f).le(2.0f).le(3.0f).le(4.0f).byte(1).byte(1);
  drive.run();
  EXPECT_EQ(answered<std::uint32_t>(2), 1U);

  drive.set(ParId::ToDriveIndex, 4);
  EXPECT_EQ(drive.write(ParId::ToDriveParId, ParId::UserReal2),
            ErrorCode::ParameterPositionTooLarge);
  // Both trailing bytes now ask for record 2, but entry 5 is out of reach behind the cleared entry
  // 4.
  new_frame(2).le(5.0f).le(6.0f).le(7.0f).le(8.0f).byte(2).byte(2);
  drive.run();
  EXPECT_EQ(drive.peek(ParId::UserReal1), 8.0);
  EXPECT_EQ(drive.peek(ParId::UserReal2), 0.0);
  EXPECT_EQ(answered<std::uint32_t>(2), 1U) << "record 1 stays, as nothing selects another";
}

TEST_F(Exchange, MonitorSlotsShowFourByteVariables) {
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 1000, 0);
  drive.set(ParId::VirtualStartNegativeMove, 2000);
  drive.run(100);
  const MonitorData& monitor = drive.from_drive.monitor;
  EXPECT_EQ(monitor.axis.position, drive.peek(ParId::SetPosition));
  EXPECT_NEAR(monitor.axis.speed, 1000, 0.01);
  EXPECT_NEAR(monitor.virtual_axis.speed, -2000, 0.01);

  drive.set(ParId::MonitorIndex, 2);
  // The boot state has two bytes and is refused; the four-byte constant then replaces the virtual
  // axis's position in slot 2.
  EXPECT_EQ(drive.write(ParId::MonitorParId, ParId::BootState).code,
            ErrorCode::InvalidCyclicReadParId);
  drive.set(ParId::MonitorParId, ParId::ConstantOne);
  EXPECT_EQ(monitor.virtual_axis.position, 1);
}

TEST(LifeSign, MissingFramesStopTheAxisOnce) {
  DriveBench drive{{.cycle_us = 2000}};
  EXPECT_EQ(drive.write(ParId::ToDriveLifeSignTime, 1999),
            DriveError(ErrorCode::SignedBelowMinimum, 2000));
  // 10000 µs are five cycles of 2000 µs, and one cycle is the shortest time allowed.
  drive.set(ParId::ToDriveLifeSignTime, 10000);
  // These 20 cycles without a new counter exceed the time fourfold and raise no error; the
  // supervision bites only after the counter has changed once.
  drive.run(20);
  drive.switch_on();
  ++drive.to_drive.user_data[0];
  drive.run(5);
  EXPECT_THAT(drive.take_errors(), IsEmpty());
  // The sixth cycle after the change is the first beyond the five allowed. The 20 cycles after it
  // check that the same gap is not reported again.
  drive.run();
  EXPECT_THAT(drive.take_errors(), ElementsAre(ErrorCode::LifeSignTimeout));
  drive.run(20);
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
  EXPECT_THAT(drive.take_errors(), IsEmpty());
}

TEST(SendChannel, GoesOffWhenItsEncoderFails) {
  host::ServoPlant plant{{.start_position = 123}};
  DriveBench drive{plant};
  drive.set(ParId::SendChannel2Source, ParId::Encoder1Position);
  EXPECT_EQ(drive.from_drive.drive_to_drive[1].whole, 123);

  plant.faults.encoder_not_ok = true;
  drive.run(3);
  EXPECT_THAT(drive.take_errors(),
              ElementsAre(DriveError(ErrorCode::EncoderSignalDisturbed, 1),
                          DriveError(ErrorCode::CouplingMasterDeactivated, 2)));
  // The drive has cleared the source itself, so the channel has to be bound again to send.
  EXPECT_EQ(drive.read(ParId::SendChannel2Source), 0);
}

}  // namespace
}  // namespace kvx10::test
