/*
 * Moves a simulated motor by known steps and checks what the drive makes of its two encoder
 * signals: position, scaling, homing, filtering, and which errors are reported and when. The
 * second encoder counts twice for each increment of the first, so both can be checked against the
 * same motion. Faults are set in the plant, show in the next cycle that is run and last until they
 * are cleared. Taking the errors empties their list, so a later check sees what was reported
 * since. The tests of absent encoders run a bench without a plant.
 */
#include <functional>
#include <limits>

#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Encoder : public testing::Test {
 protected:
  // The loop's increment runs the drive, so each step is in place before the cycle that measures
  // it.
  void push(double step, int cycles) {
    for (int i = 0; i < cycles; ++i, drive.run()) plant.push(step);
  }

  // The drive keeps whole units and their fraction in separate parameters; a scaling that does not
  // divide evenly can be checked only with their sum.
  double position() {
    return drive.peek(ParId::ActualPosition) + drive.peek(ParId::ActualPositionFraction);
  }

  // Encoder 2 gives 2 counts per motor increment, and its last value, 3000, is the count at which
  // the homing test expects the reference pulse.
  host::ServoPlant plant{{.encoder = {GdvIfType::Encoder16},
                          .second_encoder = {GdvIfType::Encoder32, 2, 10000, 3000}}};
  DriveBench drive{plant};
};

TEST_F(Encoder, CountsThroughTheWrapsOfItsCounter) {
  // 640 steps of 1024 are 655360 increments, ten times the 65536 of a 16-bit counter. The 1280
  // steps back pass zero and end ten ranges below it.
  push(1024, 640);
  EXPECT_EQ(position(), 655360);
  EXPECT_NEAR(drive.peek(ParId::ActualSpeed), 1024000, 1);
  push(-1024, 1280);
  EXPECT_EQ(position(), -655360);
  EXPECT_EQ(drive.peek(ParId::Encoder2Position), -1310720);
}

TEST_F(Encoder, AFractionalScalingStaysExact) {
  drive.set(ParId::LoadUnits, 10);
  drive.set(ParId::LoadMotorRevolutions, 3);
  drive.set(ParId::CountDirection, 255);
  // Four steps of 2500 are one revolution, so this is 3001.25 revolutions. At 10 units per 3
  // revolutions that gives 10000 + 1.25 * 10 / 3, negative because the count direction is
  // reversed. Twice the way back ends at the same distance on the other side.
  push(2500, 4 * 3000 + 5);
  EXPECT_NEAR(position(), -10000 - 1.25 * 10 / 3, 1e-4);
  push(-2500, 2 * (4 * 3000 + 5));
  EXPECT_NEAR(position(), 10000 + 1.25 * 10 / 3, 1e-4);
}

// Each revolution leaves a remainder of nearly a whole 1 / R, so that the sum passes R at the
// second one: with R at its largest, that sum needs more than 32 bits.
TEST_F(Encoder, TheRemainderOfTheLargestScalingCarriesOverExactly) {
  constexpr std::int32_t revolutions = std::numeric_limits<std::int32_t>::max();
  drive.set(ParId::Encoder1Increments, 1024);
  drive.set(ParId::LoadUnits, revolutions - 1);
  drive.set(ParId::LoadMotorRevolutions, revolutions);
  // Four steps of 256 are a revolution worth 1 - 1 / R units. Three forward give almost exactly 3,
  // and five back give -2, so the remainder is carried across zero as well.
  push(256, 4 * 3);
  EXPECT_NEAR(position(), 3, 1e-3);
  push(-256, 4 * 5);
  EXPECT_NEAR(position(), -2, 1e-3);
}

TEST_F(Encoder, OnlyTheSecondCanBeRescaledWhileTheControllerIsOn) {
  push(700, 1);
  drive.make_ready();
  EXPECT_EQ(drive.write(ParId::LoadUnits, 5), ErrorCode::NotWritableWhileControllerOn);
  EXPECT_EQ(drive.write(ParId::Encoder2Increments, 0),
            DriveError(ErrorCode::UnsignedBelowMinimum, 1));
  EXPECT_EQ(drive.write(ParId::Encoder2Type, 3), ErrorCode::FunctionNotSupported);
  drive.set(ParId::Encoder2Increments, 5000);
  // The one step of 700 put encoder 2 at 1400 counts. Halving its increments from 10000 to 5000
  // doubles the position at once, while the position of encoder 1 stays at 700.
  EXPECT_EQ(drive.peek(ParId::Encoder2Position), 2800);
  EXPECT_EQ(position(), 700);
}

TEST_F(Encoder, OneBadCycleStopsTheAxisAndLosesTheHomePosition) {
  drive.make_ready();
  drive.set(ParId::StartHoming, 5000, 0, 0);
  EXPECT_EQ(drive.peek(ParId::HomingOffset), 5000);
  plant.faults.encoder_silent = true;
  drive.run();
  EXPECT_THAT(drive.take_errors(), ElementsAre(DriveError(ErrorCode::EncoderModuleNotOk, 1),
                                               ErrorCode::PositionEncoderError));
  EXPECT_FALSE(drive.has(StatusBit::DriveReady) || drive.has(StatusBit::Homed));

  plant.faults = {};
  // Three good cycles bring the drive back to ready, but the controller stays off until it is
  // commanded again.
  drive.run(3);
  EXPECT_TRUE(drive.has(StatusBit::DriveReady) && !drive.has(StatusBit::ControllerOn));
  // The offset of 5000 is gone together with the home position, so the unmoved axis is at 0 again.
  EXPECT_EQ(position(), 0);
  EXPECT_THAT(drive.take_errors(), IsEmpty());
}

TEST_F(Encoder, ItsTimeStampMayBeOffByAFifthOfACycle) {
  drive.switch_on();
  plant.faults.encoder_delay = host::Duration{200};
  drive.run(2);
  EXPECT_TRUE(drive.has(StatusBit::DriveReady));
  // 200 is a fifth of the 1000 µs cycle and is still accepted. Going from 200 late to 1 early
  // leaves 799 µs between two samples, one more than a fifth short.
  plant.faults.encoder_delay = host::Duration{-1};
  drive.run();
  EXPECT_EQ(drive.peek(ParId::Encoder2InterfaceStatus), 2);
  EXPECT_THAT(drive.take_errors(), ElementsAre(DriveError(ErrorCode::EncoderSignalDisturbed, 1),
                                               ErrorCode::PositionEncoderError));
}

TEST_F(Encoder, AnErrorIsReportedAgainAtEachAttemptToSwitchOn) {
  drive.set(ParId::ChangeBootState, 0);
  plant.faults.encoder_not_ok = true;
  drive.run();
  EXPECT_EQ(drive.write(ParId::ControllerCommand, 258), ErrorCode::SwitchOnInErrorState);
  // Only the attempt to switch on has reported these: the failing cycle before it added nothing to
  // the list. The explicit request then reports the same two in the same order.
  const auto reported = ElementsAre(ErrorCode::PositionEncoderError,
                                    DriveError(ErrorCode::EncoderSignalDisturbed, 1));
  EXPECT_THAT(drive.take_errors(), reported);
  drive.set(ParId::ReportErrorState);
  EXPECT_THAT(drive.take_errors(), reported);
}

/// An error is reported once, and again only after something has found the encoder good: the
/// ready checks of the homing of encoder 2 and of the position data, or choosing encoder 1 as the
/// loop's feedback.
TEST_F(Encoder, AnErrorIsReportedAgainOnceTheEncoderHasBeenFoundGood) {
  const struct {
    const char* finder;
    std::function<void()> find_good;
    int encoder;
  } cases[] = {
      {"homing", [&] { drive.set(ParId::Encoder2StartHoming, 0, 0, 0); }, 2},
      {"position data", [&] { drive.upload(ParId::EncoderPositionData); }, 1},
      {"feedback", [&] { drive.set(ParId::ActualPositionSource, ParId::Encoder1Position); }, 1},
  };
  const auto fail = [&] {
    plant.faults.encoder_not_ok = true;
    drive.run();
    // The errors are taken before the fault is cleared, so they are those of the failing cycle.
    // The three good cycles after it let the encoders recover, which by itself does not count as
    // being found good.
    const std::vector<DriveError> errors = drive.take_errors();
    plant.faults = {};
    drive.run(3);
    return errors;
  };
  const auto disturbed = [](int encoder) {
    return DriveError(ErrorCode::EncoderSignalDisturbed, encoder);
  };
  EXPECT_THAT(fail(), IsEmpty()) << "before anything has found the encoders good";
  for (const auto& [finder, find_good, encoder] : cases) {
    find_good();
    // The fault hits both encoders, yet just the one that the finder checked is reported. The
    // other is still waiting to be found good, so the order of the cases does not matter to the
    // result.
    EXPECT_THAT(fail(), ElementsAre(disturbed(encoder))) << "after the " << finder;
  }
}

TEST_F(Encoder, TheFilterSmoothsAStepAndFollowsARampWithItsExtrapolation) {
  drive.set(ParId::Encoder1FilterTime, 0.006);
  // A time as short as 0.006 s is not kept: it reads back as 0.
  EXPECT_EQ(drive.read(ParId::Encoder1FilterTime), 0);
  drive.set(ParId::Encoder1FilterTime, 0.05);
  push(1000, 1);
  drive.run(2);
  EXPECT_THAT(drive.peek(ParId::Encoder1FilteredPosition),
              testing::AllOf(testing::Gt(0), testing::Lt(100)));
  push(10, 1000);
  EXPECT_NEAR(drive.peek(ParId::Encoder1FilteredPosition), position(), 1);
  drive.set(ParId::Encoder1ExtrapolationTime, 0.02);
  // At 10 units per cycle, 0.02 s are 20 cycles, which put the filtered position 200 units ahead
  // of the measured one.
  push(10, 1000);
  EXPECT_NEAR(drive.peek(ParId::Encoder1FilteredPosition), position() + 200, 2);
}

TEST_F(Encoder, TheSecondIsHomedDirectlyAbsolutelyOrAtItsReferencePulse) {
  push(100, 1);
  drive.set(ParId::Encoder2StartHoming, 7000, 0, 0);
  EXPECT_EQ(drive.peek(ParId::Encoder2Position), 7000);
  // Encoder 2 stands at 200 counts. Mode 0 makes the present position 7000, whereas mode 5 adds
  // the 7000 to the raw count: 7200.
  drive.set(ParId::Encoder2StartHoming, 7000, 5, 0);
  EXPECT_EQ(drive.read(ParId::Encoder2Position), 7200);

  // The pulse lies at count 3000. Four steps of 333 after the first 100 reach 2864 counts and miss
  // it; two more reach 4196 and pass it. The pulse itself becomes -50, so the position is then
  // 4196 - 3000 - 50 = 1146.
  drive.set(ParId::Encoder2StartHoming, -50, 0, 8);
  push(333, 4);
  EXPECT_EQ(drive.peek(ParId::Encoder2HomePositionValid), 0);
  push(333, 2);
  EXPECT_EQ(drive.peek(ParId::Encoder2HomePositionValid), 1);
  EXPECT_EQ(drive.peek(ParId::Encoder2Position), 2 * plant.position() - 3000 - 50);

  EXPECT_EQ(drive.write(ParId::Encoder2StartHoming, 0, 1, 0), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(drive.write(ParId::Encoder2StartHoming, 0, 0, 1), ErrorCode::ParameterOutOfRange);
}

TEST_F(Encoder, ThePositionDataDescribeTheRawCount) {
  drive.set(ParId::LoadUnits, 360);
  push(2501, 9);
  const Block data = drive.upload(ParId::EncoderPositionData);
  std::vector<std::uint32_t> words;
  for (ByteReader reader{data}; reader.remaining() != 0;)
    words.push_back(reader.le<std::uint32_t>());
  // Nine steps of 2501 are 22509 increments: 2 revolutions of 10000 and 2509 more. Scaled by 360 /
  // 10000 they are 810.3 units, of which the data hold the whole 810.
  EXPECT_THAT(words, ElementsAre(2509, 2, 810, 6, 1, 360, 10000, 0));

  drive.set(ParId::ActualPositionSource, ParId::SetPosition);
  EXPECT_EQ(drive.try_read(ParId::EncoderPositionData),
            DriveError(ErrorCode::NecessaryParameterInvalid, 230));
}

// Modules whose counters start again from 0 before their variables' ranges end: once the drive
// has their counting ranges, both encoders count on through every wrap of their modules.
TEST(EncoderCountingRange, TheDriveCountsThroughTheWrapsOfTheRangeThatItIsGiven) {
  host::ServoPlant plant{
      {.encoder = {.counting_range = 40000},
       .second_encoder = {
           .type = GdvIfType::Encoder32, .increments_per_unit = 2, .counting_range = 30000}}};
  DriveBench drive{plant};
  drive.set(ParId::Encoder1CountingRange, 40000);
  drive.set(ParId::Encoder2CountingRange, 30000);
  const auto push = [&](double step, int cycles) {
    for (int i = 0; i < cycles; ++i, drive.run()) plant.push(step);
  };
  // 45000 passes the first module's range of 40000 once, and the second module's 90000 counts are
  // three ranges of 30000. The second pass needs 90 steps because it starts from +45000.
  for (const double end : {45000.0, -45000.0}) {
    push(end > 0 ? 1000 : -1000, end > 0 ? 45 : 90);
    EXPECT_EQ(drive.peek(ParId::ActualPosition), end);
    EXPECT_EQ(drive.peek(ParId::Encoder2Position), 2 * end);
  }
}

TEST(AbsentEncoder, ReportsThatItIsNotConfigured) {
  DriveBench drive;
  EXPECT_EQ(drive.write(ParId::Encoder2StartHoming, 0, 0, 0), ErrorCode::HomingEncoderError);
  drive.set(ParId::EncoderPositionDataIndex, 2);
  EXPECT_EQ(drive.try_read(ParId::EncoderPositionData), ErrorCode::PositionDataEncoderError);
  const DriveError report{ErrorCode::EncoderNotConfigured, 2};
  // Both the homing and the upload add their own report, so the same error stands in the list
  // twice.
  EXPECT_THAT(drive.take_errors(), ElementsAre(report, report));
}

TEST(AbsentEncoder, IsReportedOnceEachTimeASourceSelectsIt) {
  DriveBench drive;
  drive.run(3);
  ASSERT_THAT(drive.take_errors(), IsEmpty());
  // Three cycles run after each selection, so an error repeated per cycle would show as extra
  // elements. The second round must report the pair again, although it selects the same source.
  for (int selection = 0; selection < 2; ++selection) {
    drive.set(ParId::SendChannel1Source, ParId::Encoder2Position);
    drive.run(3);
    EXPECT_THAT(drive.take_errors(),
                ElementsAre(DriveError(ErrorCode::EncoderNotConfigured, 2),
                            DriveError(ErrorCode::CouplingMasterDeactivated, 1)));
  }
}

}  // namespace
}  // namespace kvx10::test
