// Blocks on an axis with a period.

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

/// An axis with a period of 360 units, on a drive that can be made to refuse.
struct Period : AxisRig {
  // The drive and the period are settled here, before a test makes the axis ready. The 3600 drive
  // units are the 360 units that the tests count in.
  Period() {
    use_emulated_drive();
    described.with_period(3600, units_factor);
  }
};

TEST_F(Period, AJogWhoseTargetTheDriveCannotReadBackHaltsTheAxisAndThenFails) {
  make_ready();
  // The drive takes commands as usual and refuses this one parameter. The jog thus starts but
  // can't learn the target that the drive works with.
  drive().refuse(ParId::AbsoluteTargetPosition, ErrorCode{5001});
  auto& jog = add(MC_QX_JogTargetPosition, {.Velocity = 10,
                                            .Acceleration = 100,
                                            .Deceleration = 100,
                                            .TargetPosition = 200,
                                            .Enable = true,
                                            .MoveToTarget = true,
                                            .JogPositive = true});
  EXPECT_EQ(await(jog), Outcome::failed(ErrorCode::DriveError));
  // The order matters: by the time the block shows its error the axis must be at rest, since
  // nothing would watch over the movement afterwards.
  EXPECT_EQ(axis.movement.state, MovementState::None) << "halted first";
  EXPECT_LT(position(), 200);
  EXPECT_THAT(drive().writes_of(ParId::HaltWithDeceleration), testing::SizeIs(1));

  // Nothing of the block is left behind on the axis.
  drive().faults.answers.clear();
  // A cycle with Enable and the button off ends the jog before another block asks for the axis.
  jog.Enable = jog.JogPositive = false;
  run_cycles();
  EXPECT_EQ(execute(MC_MoveAbsolute,
                    {.Position = 10, .Velocity = 50, .Acceleration = 100, .Deceleration = 100}),
            Outcome::done());
}

TEST_F(Period, ATargetAtThePeriodIsAcceptedAndOneBeyondIsNot) {
  make_ready();
  // 360 is accepted here although it is the period itself. MC_MoveAbsolute is stricter: with
  // ShortestWay it refuses the same target.
  auto& at = add(MC_QX_JogTargetPosition, {.Velocity = 10, .TargetPosition = 360, .Enable = true});
  run_cycles(2);
  EXPECT_TRUE(at.Active);
  EXPECT_EQ(execute(MC_QX_JogTargetPosition, {.Velocity = 10, .TargetPosition = 360.1F}),
            Outcome::failed(ErrorCode::TargetOutsidePeriod));
}

TEST_F(Period, AMoveWhoseTargetTheDriveCannotReadBackFailsAndLeavesTheListFree) {
  make_ready();
  drive().refuse(ParId::AbsoluteTargetPosition, ErrorCode{5001});
  const MC_MoveAbsolute_typ inputs{
      .Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100};
  EXPECT_EQ(execute(MC_MoveAbsolute, inputs), Outcome::failed(ErrorCode::DriveError));
  drive().faults.answers.clear();
  // The same inputs succeed once the drive answers again, so the failed move has kept no hold on
  // the axis.
  EXPECT_EQ(execute(MC_MoveAbsolute, inputs), Outcome::done());
  EXPECT_EQ(axis.monitor.position, 1000);
}

TEST_F(Period, AnAbsoluteTargetMustLieInThePeriodUnlessWholePeriodsAreTravelled) {
  make_ready();
  // Positions within the period run from 0 up to but not including 360, so 360 is the smallest
  // value that is too large.
  MC_MoveAbsolute_typ inputs{.Position = 360,
                             .Velocity = 500,
                             .Acceleration = 1000,
                             .Deceleration = 1000,
                             .Direction = Direction::ShortestWay};
  EXPECT_EQ(execute(MC_MoveAbsolute, inputs), Outcome::failed(ErrorCode::TargetOutsidePeriod));
  inputs.Direction = Direction::BeyondPeriod;
  inputs.Position = 400;
  EXPECT_EQ(execute(MC_MoveAbsolute, inputs), Outcome::done());
  // The drive has travelled the whole way to 4000 and does not fold its position back into the
  // period.
  EXPECT_EQ(axis.monitor.position, 4000);
  auto& read = add(MC_ReadActualPosition, {.Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; }));
  // The library does fold it: 400 - 360 = 40.
  EXPECT_NEAR(read.Position, 40, 0.01);
}

}  // namespace
}  // namespace kvx10::test
