// Speed control on an emulated POWERLINK drive, through the library, the NC manager and the drive.

#include <cmath>

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::Contains;
using testing::Not;

/// The drive's settings that speed control changes while it runs.
struct Settings {
  // Kept as the raw 16-bit value, so that it can be compared with
  // to_underlying(ParId::SetPosition) while a block is active.
  std::uint16_t actual_position_source;
  float gain;
  float integral_time;
  float prediction_time;

  // The floats are compared exactly. A setting put back must be the very value that was read, with
  // no rounding on the way.
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The emulated drive is chosen in the constructor, before any test calls make_ready().
struct VelocityControl : AxisRig {
  VelocityControl() { use_emulated_drive(); }

  // Reads from the drive object itself and not through the axis, so a snapshot can be taken even
  // while the drive is unplugged.
  Settings settings() {
    return {drive().read<std::uint16_t>(ParId::ActualPositionSource),
            drive().read<float>(ParId::SpeedGain), drive().read<float>(ParId::SpeedIntegralTime),
            drive().read<float>(ParId::PredictionTime)};
  }

  // Adds a block with Enable still false and returns a reference, through which the tests change
  // inputs between cycles. A Mode left at its zero value and an Acceleration of 0 count as not
  // given. In the second case Deceleration is overwritten too, so a test that wants its own
  // Deceleration must also give an Acceleration.
  MC_QX_VelocityControl_typ& control(MC_QX_VelocityControl_typ inputs = {}) {
    if (inputs.Mode == VelocityControlMode{}) inputs.Mode = VelocityControlMode::FilterValueIsC0;
    if (inputs.Acceleration == 0) inputs.Acceleration = inputs.Deceleration = 1000;
    return add(MC_QX_VelocityControl, inputs);
  }
};

TEST_F(VelocityControl, RunsAtTheSetSpeedAndPutsTheDriveBackWhenDisabled) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 50});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  // The value of this parameter is itself a parameter ID. While the block is active the drive
  // takes its actual position from SetPosition.
  EXPECT_EQ(drive().read<std::uint16_t>(ParId::ActualPositionSource),
            to_underlying(ParId::SetPosition));
  // Active comes before the set speed is reached, so the ramp needs its own wait. Anything between
  // 49.5 and 50.5 passes.
  ASSERT_TRUE(run_until([&] { return std::abs(speed() - 50) < 0.5; }, 5s)) << speed();
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ContinuousMotion);

  block.Enable = false;
  // Busy has to last until the axis has stopped and the settings are restored, because the checks
  // below run without another cycle.
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  EXPECT_FALSE(block.Active);
  EXPECT_EQ(settings(), before);
  EXPECT_NEAR(speed(), 0, 0.01);
  // The PLCopen state may follow the end of the block a little later, so it gets two more cycles.
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(VelocityControl, SwitchingThePowerOffAbortsItAndStillPutsTheDriveBack) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  drive().requests.clear();
  power->Enable = false;
  // Losing the power counts as an abort and not as an error. Active must have fallen as well,
  // since the settings are compared straight after this wait.
  ASSERT_TRUE(run_until([&] { return block.CommandAborted && !block.Active; }));
  EXPECT_FALSE(block.Busy);
  EXPECT_EQ(settings(), before);
}

TEST_F(VelocityControl, ALostDriveGetsItsSettingsBackWhenItReturns) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  drive().unplug();
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::CommunicationLost));
  // Nothing can reach the unplugged drive, so it still holds the changed values. Without this
  // check the wait below could pass with no restore at all.
  EXPECT_NE(settings(), before);
  drive().plug_in();
  // Enable is still true and the error is already reported, so the restore has to go on after the
  // block has failed.
  EXPECT_TRUE(run_until([&] { return settings() == before; }));
  block.Enable = false;
  run_cycles();
  auto& again = control({.Velocity = 10});
  again.Enable = true;
  // If the first instance still held the channel, this would be InstanceAlreadyActive, as in
  // OneInstanceRunsOnAChannel.
  EXPECT_EQ(await(again), Outcome::failed(ErrorCode::NotInThisState))
      << "the channel is free, the axis is in ErrorStop";
}

TEST_F(VelocityControl, AnErrorStopEndsItWithTheDriveSettingsBack) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  drive().set_input(StatusBit::PositiveEndSwitch, true);  // The drive stops the axis itself.
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::ContinuousMovementNotPossible));
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ErrorStop);
  // No cycles run between the error and this check, so the error may be shown only once the
  // settings are back.
  EXPECT_EQ(settings(), before);
}

TEST_F(VelocityControl, OneInstanceRunsOnAChannel) {
  make_ready();
  auto& first = control({.Velocity = 10});
  first.Enable = true;
  ASSERT_TRUE(run_until([&] { return first.Active; }));
  auto& second = control({.Velocity = 10});
  second.Enable = true;
  EXPECT_EQ(await(second), Outcome::failed(ErrorCode::InstanceAlreadyActive));
  // The refusal of the second instance must not disturb the one that runs.
  EXPECT_TRUE(first.Active);
}

TEST_F(VelocityControl, AChangedModeEndsItAfterTheRestore) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  // Mode has to stay as it was when Enable rose. Velocity and UseControllerParameters, in
  // contrast, are followed while the block runs.
  block.Mode = VelocityControlMode::FilterValueIsC1;
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InputChangedWhileEnabled));
  EXPECT_EQ(settings(), before);
  block.Enable = false;
  run_cycles();
  // The error stays on the outputs while Enable is true, and one cycle with Enable false clears
  // it.
  EXPECT_EQ(Outcome::of(block), Outcome::none());
}

TEST_F(VelocityControl, TheGainsAreSentOnceWhenAskedFor) {
  make_ready();
  const Settings before = settings();
  // The gains are given from the start, but UseControllerParameters is false, so becoming active
  // must not report them as set.
  auto& block =
      control({.Velocity = 10, .ProportionalAmplification = 3, .IntegralActionTime = 0.02f});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  EXPECT_FALSE(block.ControllerParametersSet);
  // From here on the log holds just what the request for the gains causes, which the count of
  // writes below relies on.
  drive().requests.clear();
  block.UseControllerParameters = true;
  ASSERT_TRUE(run_until([&] { return block.ControllerParametersSet; }));
  EXPECT_EQ(drive().read<float>(ParId::SpeedGain), 3.0f);
  // The input stays true for ten more cycles. A block that sent the gains in every cycle would
  // show more than one write.
  run_cycles(10);
  EXPECT_EQ(drive().writes_of(ParId::SpeedGain).size(), 1U);
  block.UseControllerParameters = false;
  run_cycles();
  EXPECT_FALSE(block.ControllerParametersSet);
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  // The gain of 3 came from the user, yet it is replaced by the value read before the start like
  // the other settings.
  EXPECT_EQ(settings(), before);
}

TEST_F(VelocityControl, AnEarlyEndLeavesTheAxisFreeForOthers) {
  make_ready();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  // One cycle starts the block, and Enable falls without a wait for Active, so the end can come in
  // the middle of the start.
  run_cycles();
  block.Enable = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }));
  // A stop that completes shows that the ended block no longer holds the axis.
  EXPECT_EQ(execute(MC_Stop, {.Deceleration = 100}), Outcome::done());
}

TEST_F(VelocityControl, AFailedReadOfTheSettingsChangesNothing) {
  make_ready();
  // One refused read is enough to fail the start. The block reports InvalidInput, not the drive's
  // own error number.
  drive().refuse(ParId::PredictionTime, ErrorCode::ParameterOutOfRange);
  // make_ready() has sent writes of its own, which must not be in the list that is checked below.
  drive().requests.clear();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_THAT(drive().written_par_ids(), Not(Contains(ParId::ActualPositionSource)));
  block.Enable = false;
  run_cycles();
  // Takes the refusal away, so that a new instance can show that the failed one left the axis and
  // the channel usable.
  drive().faults.answers.clear();
  auto& again = control({.Velocity = 10});
  again.Enable = true;
  EXPECT_TRUE(run_until([&] { return again.Active; }))
      << int(again.ErrorID) << " " << int(axis.plcopen_state);
}

TEST_F(VelocityControl, ADriveLostWhileTheSettingsAreReadGetsNoneOfThemBack) {
  make_ready();
  const Settings before = settings();
  // With no answer to this read the block stays in the reading phase, and the drive can be lost at
  // exactly that point.
  drive().ignore(ParId::SpeedGain);
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return !drive().reads_of(ParId::SpeedGain).empty(); }));
  drive().unplug();
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::CommunicationLost));
  // Both are cleared before the drive returns: the ignored parameter must answer again, and the
  // log must hold only what is sent after the return.
  drive().faults.answers.clear();
  drive().requests.clear();
  drive().plug_in();
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  // A wrong restore could come late, so it gets 100 cycles to appear before the log is checked.
  run_cycles(100);
  // Only settings read whole are put back.
  EXPECT_TRUE(drive().writes_of(ParId::SpeedGain).empty());
  EXPECT_TRUE(drive().writes_of(ParId::ActualPositionSource).empty());
  EXPECT_EQ(settings(), before);
}

TEST_F(VelocityControl, RefusesWhatItCannotRun) {
  make_ready();
  // The accelerations are valid, which leaves the mode as the one reason for the refusal. The
  // second call does the same for the speed.
  EXPECT_EQ(execute(MC_QX_VelocityControl,
                    {.Mode = VelocityControlMode{33}, .Acceleration = 1, .Deceleration = 1}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_VelocityControl, {.Velocity = std::nanf(""),
                                            .Mode = VelocityControlMode::FilterValueIsC0,
                                            .Acceleration = 1,
                                            .Deceleration = 1}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(VelocityControl, ASpeedThatIsNoNumberStopsItWithTheDriveSettingsBack) {
  make_ready();
  const Settings before = settings();
  auto& block = control({.Velocity = 10});
  block.Enable = true;
  ASSERT_TRUE(run_until([&] { return block.Active; }));
  // Here the bad value arrives while the axis moves. The block has to bring the axis to rest and
  // restore the drive before it shows the error, as the checks below run no further cycle.
  block.Velocity = std::nanf("");
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(settings(), before);
  EXPECT_NEAR(speed(), 0, 0.01);
}

// Without use_emulated_drive() the rig keeps its software drive.
struct VelocityControlOnTheSoftwareDrive : AxisRig {};

TEST_F(VelocityControlOnTheSoftwareDrive, IsNotForThisAxisType) {
  make_ready();
  // Mode and accelerations are valid, so the axis type alone causes the failure.
  EXPECT_EQ(
      execute(MC_QX_VelocityControl,
              {.Mode = VelocityControlMode::FilterValueIsC0, .Acceleration = 1, .Deceleration = 1}),
      Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
