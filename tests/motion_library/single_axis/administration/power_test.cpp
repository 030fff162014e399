// Power, stop, reset and override, through the library, the NC manager and the software drive.

#include <gmock/gmock.h>

#include "frame/locks.hpp"
#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct Power : AxisRig {
  // Reads the library's own state behind the NC object. Both pointers are followed unchecked, so
  // the library must have set up its object by then.
  [[nodiscard]] McAxisState state() const { return axis.nc_object->mc_obj->state; }
};

TEST_F(Power, AControllerThatIsOnAlreadyMakesTheAxisReadyToMove) {
  // Switches the drive on directly, past MC_Power. The axis must stay Disabled until a block takes
  // charge of it, even with the controller on.
  write_par(ParId::ControllerCommand, std::uint16_t{to_underlying(Action::SwitchOn)});
  ASSERT_TRUE(run_until([&] { return axis.controller.on != 0; }));
  EXPECT_EQ(state(), McAxisState::Disabled);

  power_on();
  EXPECT_EQ(state(), McAxisState::StandStill);
  EXPECT_EQ(execute(MC_Home, {.HomingMode = HomingMode::Direct}), Outcome::done());
  EXPECT_EQ(execute(MC_MoveAbsolute,
                    {.Position = 1, .Velocity = 10, .Acceleration = 100, .Deceleration = 100}),
            Outcome::done());
  EXPECT_EQ(position(), 1);
}

// A block that holds the lock may be amidst a check of the state and its write.
TEST_F(Power, ChangesTheAxisStateOnlyUnderTheAxisLock) {
  // With the controller on beforehand, the change of the axis state is what MC_Power still has to
  // make, so only the lock can hold it up.
  write_par(ParId::ControllerCommand, std::uint16_t{to_underlying(Action::SwitchOn)});
  ASSERT_TRUE(run_until([&] { return axis.controller.on != 0; }));
  mc::McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(mc::lockMcObj(object));
  auto& on = add(MC_Power, {.Axis = &axis, .Enable = true});
  // Several cycles go by, so that a block that gave up or went on after one failed try for the
  // lock would be noticed.
  run_cycles(5);
  EXPECT_EQ(state(), McAxisState::Disabled);
  EXPECT_FALSE(on.Status);

  mc::unlockMcObj(object);
  ASSERT_TRUE(run_until([&] { return on.Status; }));
  EXPECT_EQ(state(), McAxisState::StandStill);
  // The way back to Disabled is under the same rule: a block that is switched off waits for the
  // lock before it writes the state.
  ASSERT_TRUE(mc::lockMcObj(object));
  on.Enable = false;
  run_cycles(5);
  EXPECT_EQ(state(), McAxisState::StandStill);
  mc::unlockMcObj(object);
  // State 0 is the block at rest again, which here means that it has written the axis state and
  // has nothing left to do.
  EXPECT_TRUE(run_until([&] { return on.State == 0; }));
  EXPECT_EQ(state(), McAxisState::Disabled);
}

TEST_F(Power, SwitchedOffItKeepsTheControllerOffWhoeverSwitchesItOn) {
  power_on();
  // Only Enable falls; the block is still called in each cycle, and that is how it can notice the
  // foreign command below and take it back.
  power->Enable = false;
  ASSERT_TRUE(run_until([&] { return axis.controller.on == 0 && power->State == 0; }));
  EXPECT_FALSE(power->Status);
  EXPECT_EQ(state(), McAxisState::Disabled);

  write_par(ParId::ControllerCommand, std::uint16_t{to_underlying(Action::SwitchOn)});
  EXPECT_TRUE(run_until([&] { return axis.controller.on == 0 && power->State == 0; }));
  EXPECT_EQ(power->ErrorID, ErrorCode::None);
}

TEST_F(Power, AnIdleBlockWithAnInvalidAxisStoresNothingAndShowsNoError) {
  // A zeroed structure that belongs to no axis. While Enable is false the block must leave it
  // alone, and only the rising input makes it an error.
  KVX10AXIS_typ stranger{};
  auto& idle = add(MC_Power, {.Axis = &stranger});
  run_cycles(3);
  EXPECT_EQ(idle.StoredAxis, AxisRef{});
  EXPECT_FALSE(idle.Error);
  EXPECT_FALSE(idle.Busy);

  idle.Enable = true;
  run_cycles();
  EXPECT_EQ(Outcome::of(idle), Outcome::failed(ErrorCode::AxisStructureInvalid));
}

TEST_F(Power, SwitchingOffAbortsAMoveAndStopsTheAxis) {
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  // Enable falls while the axis runs at constant speed. The move is told first that it is aborted;
  // the block comes to rest once the axis stands and the controller is off.
  power->Enable = false;
  EXPECT_EQ(await(move), Outcome::aborted());
  ASSERT_TRUE(run_until([&] { return power->State == 0; }));
  EXPECT_EQ(axis.controller.on, 0);
  EXPECT_EQ(speed(), 0);
  EXPECT_EQ(state(), McAxisState::Disabled);
}

TEST_F(Power, AHeldStopRefusesMovesAndReleasesTheAxisWhenItFalls) {
  make_ready();
  auto& stop = add(MC_Stop, {.Deceleration = 100});
  EXPECT_EQ(execute(stop), Outcome::done());
  EXPECT_EQ(state(), McAxisState::Stopping);
  // The same inputs are refused while the stop is held and carried out after it is released, so
  // the refusal can only come from the stop.
  const MC_MoveAbsolute_typ move{
      .Position = 1, .Velocity = 10, .Acceleration = 100, .Deceleration = 100};
  EXPECT_EQ(execute(MC_MoveAbsolute, move), Outcome::failed(ErrorCode::MovementNotAllowed));
  EXPECT_EQ(execute(MC_Stop, {}), Outcome::failed(ErrorCode::MovementNotAllowed))
      << "a second stop while the first holds the axis";

  // A stop that is done keeps the axis in Stopping for as long as Execute stays true; the falling
  // input gives the axis back and clears Done.
  stop.Execute = false;
  run_cycles(2);
  EXPECT_EQ(state(), McAxisState::StandStill);
  EXPECT_FALSE(stop.Done);
  EXPECT_EQ(execute(MC_MoveAbsolute, move), Outcome::done());
}

TEST_F(Power, AStopStartedAnewOnAnotherAxisGivesTheFirstBackOnceItStands) {
  use_virtual_axis();
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                     .Velocity = 100,
                                     .Acceleration = 1000,
                                     .Deceleration = 1000,
                                     .Direction = Direction::Positive});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  // From a speed of 100 a deceleration of 100 takes 1 s, long enough to start the block on the
  // other axis while this one is still slowing down.
  auto& stop = add(MC_Stop, {.Axis = &virtual_axis, .Deceleration = 100});
  trigger(stop);
  ASSERT_TRUE(stop.Busy) << "the virtual axis takes a second to stand";
  // The block is restarted with a new axis, yet it still owes the first one its release. Without
  // it the virtual axis would stay in Stopping, since no falling Execute would reach it any more.
  stop.Axis = &axis;
  trigger(stop);
  ASSERT_EQ(await(stop, 5s), Outcome::done());
  run_cycles(2);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::Stopping) << "the stop holds the axis it was given";
  EXPECT_EQ(virtual_axis.plcopen_state, PlcopenState::StandStill);
  stop.Execute = false;
  run_for(50ms);

  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  EXPECT_EQ(virtual_axis.plcopen_state, PlcopenState::StandStill);
  // A held axis refuses a second stop with MovementNotAllowed, so success here shows that the
  // first stop has let go of it.
  EXPECT_EQ(execute(MC_Stop, {.Axis = &virtual_axis}), Outcome::done()) << "no stop holds it";
}

TEST_F(Power, AStopWhoseDecelerationIsNoNumberOrInfiniteStopsWithTheLimit) {
  use_virtual_axis();
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                     .Velocity = 100,
                                     .Acceleration = 1000,
                                     .Deceleration = 1000,
                                     .Direction = Direction::Positive});
  // NaN compares false with every number, so a simple comparison with a limit need not catch it.
  // Neither value may leave the axis running: the stop falls back on the limit and succeeds.
  for (const float deceleration : {NAN, INFINITY}) {
    trigger(move);
    ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
    auto& stop = add(MC_Stop, {.Axis = &virtual_axis, .Deceleration = deceleration});
    EXPECT_EQ(execute(stop), Outcome::done()) << deceleration;
    EXPECT_EQ(virtual_axis.monitor.speed, 0);
    // The stop has to release the axis, or the move of the next pass would be refused.
    stop.Execute = false;
    run_cycles(2);
  }
}

TEST_F(Power, ResetLeavesErrorStopOnlyWhenTheErrorsAreAcknowledged) {
  make_ready();
  EXPECT_EQ(execute(MC_Reset, {}), Outcome::done()) << "nothing to do";
  EXPECT_EQ(state(), McAxisState::StandStill);

  // The drive stops at its software end with an error.
  ASSERT_EQ(set_parameter(Parameter::PositiveSoftwareLimit, 20), Outcome::done());
  auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return state() == McAxisState::ErrorStop; }));
  EXPECT_EQ(await(move), Outcome::failed(ErrorCode::ContinuousMovementNotPossible));
  EXPECT_NE(axis.message.count(), 0);

  // A block that holds the axis's lock keeps the axis where it is until it gives it back.
  mc::McObj& object = *axis.nc_object->mc_obj;
  ASSERT_TRUE(mc::lockMcObj(object));
  auto& reset = add(MC_Reset, {});
  trigger(reset);
  // Acknowledging the messages doesn't wait for the axis lock, so their count reaches 0 first.
  // Leaving ErrorStop does wait, and until then the reset isn't done.
  ASSERT_TRUE(run_until([&] { return axis.message.count() == 0; }));
  run_cycles(3);
  EXPECT_EQ(state(), McAxisState::ErrorStop);
  mc::unlockMcObj(object);
  EXPECT_EQ(await(reset), Outcome::done());
  EXPECT_EQ(state(), McAxisState::StandStill);
}

TEST_F(Power, OverrideFactorsOutsideTheirRangesAreRefused) {
  make_ready();
  // Each pair has one bad factor and keeps the other at 1. A velocity factor of 0 is allowed, as
  // shown below, whereas the acceleration factor has a lower limit above 0.
  const std::pair<float, float> factors[] = {{-0.1F, 1}, {2.1F, 1}, {NAN, 1},
                                             {1, 4e-5F}, {1, 2.1F}, {1, NAN}};
  for (const auto& [velocity, acceleration] : factors) {
    EXPECT_EQ(
        execute(MC_SetOverride, {.VelFactor = velocity, .AccFactor = acceleration, .Enable = true}),
        Outcome::failed(ErrorCode::InvalidInput))
        << velocity << " " << acceleration;
  }
  // 5e-5 itself lies below the limit in single precision.
  auto& accepted = add(MC_SetOverride, {.VelFactor = 0, .AccFactor = 6e-5F, .Enable = true});
  ASSERT_TRUE(run_until([&] { return accepted.Enabled; }));
  EXPECT_EQ(axis.basis.override.speed, 0);
  // So small a factor must still become 1 and not 0, since an acceleration of 0 would never bring
  // the axis to a speed or to a stand.
  EXPECT_EQ(axis.basis.override.acceleration, 1);
}

TEST_F(Power, AStopCanUseAStopConfigurationOfTheDrive) {
  make_ready();
  // Picks configuration 1 of the drive for the stops that follow; the block itself is given no
  // deceleration.
  ASSERT_EQ(set_parameter(Parameter::StopSetting, 1), Outcome::done());
  auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  auto& stop = add(MC_Stop, {});
  EXPECT_EQ(execute(stop), Outcome::done());
  EXPECT_EQ(axis.stop.index, 1);
  EXPECT_EQ(speed(), 0);
  EXPECT_EQ(Outcome::of(move), Outcome::aborted());
  stop.Execute = false;
  run_cycles(2);
  // Configuration 1 may keep the controller on or switch it off, so the state expected after the
  // release follows what the controller did.
  EXPECT_EQ(state(), axis.controller.on != 0 ? McAxisState::StandStill : McAxisState::Disabled);
}

// A stop whose configuration switches the controller off takes the axis from MC_Power; a controller
// that drops while a stop holds the axis powered is the drive's error.
TEST_F(Power, AControllerThatDropsDuringAStopFailsTheBlockByWhetherTheStopSwitchedItOff) {
  plc();
  // Configuration 1 now switches the controller off at the end of its ramp. The change to the
  // structure takes effect only once the subject has been sent to the drive, as the next step
  // does.
  axis.stop.configurations[1] = {.ramp = 20, .controller_stays_on = 0};
  ASSERT_EQ(execute(MC_QX_InitAxisSubjectPar, {.Subject = Subject::StopConfiguration}),
            Outcome::done());
  const struct {
    float stop_setting;
    bool drive_switches_off;
    McAxisState state;
    ErrorCode error;
  } cases[] = {
      {1, false, McAxisState::Stopping, ErrorCode::AbortedByOtherBlock},
      {255, true, McAxisState::ErrorStop, ErrorCode::DriveInErrorState},
  };
  for (const auto& each : cases) {
    ASSERT_EQ(set_parameter(Parameter::StopSetting, each.stop_setting), Outcome::done());
    make_ready();
    auto& stop = add(MC_Stop, {.Deceleration = 100});
    ASSERT_EQ(execute(stop), Outcome::done());
    if (each.drive_switches_off) {
      write_par(ParId::ControllerCommand, std::uint16_t{to_underlying(Action::SwitchOff)});
    }
    run_cycles(2);
    EXPECT_EQ(axis.controller.on, 0);
    EXPECT_EQ(state(), each.state);
    EXPECT_EQ(Outcome::of(*power), Outcome::failed(each.error));
    // The case leaves a held stop and a failed power block behind, and in one case the axis in
    // ErrorStop, so the next one needs a fresh start.
    restart();
  }
}

TEST_F(Power, ABlockThatStartsWhileTheAxisIsInitialisedWaitsForIt) {
  switch_controller_on();
  // Stops in the gap where the NC manager has its axes ready but the library hasn't finished with
  // this one. The check below makes sure the gap was really met; in it a block has to show Busy
  // and not an error.
  ASSERT_TRUE(plc().run_until_axes_ready());
  ASSERT_FALSE(axis.nc_object->mc_obj->init.done) << "the library has yet to initialise it";
  auto& on = add(MC_Power, {.Enable = true});
  run_cycles();
  EXPECT_TRUE(on.Busy);
  EXPECT_FALSE(on.Error);
  EXPECT_EQ(await(on), Outcome::done());
}

TEST_F(Power, ASecondInstanceCannotTakeAPoweredAxis) {
  // The instance that powered the axis stays enabled, so the axis is still in its hands when the
  // second one starts.
  power_on();
  EXPECT_EQ(execute(MC_Power, {}), Outcome::failed(ErrorCode::NotInThisState));
}

TEST_F(Power, SwitchingOffAbortsAHeldStop) {
  make_ready();
  auto& stop = add(MC_Stop, {.Deceleration = 100});
  ASSERT_EQ(execute(stop), Outcome::done());
  // The stop is already done and merely holding the axis. Losing the axis to the power block turns
  // its Done into CommandAborted.
  power->Enable = false;
  ASSERT_TRUE(run_until([&] { return stop.CommandAborted; }));
  EXPECT_FALSE(stop.Done);
  ASSERT_TRUE(run_until([&] { return power->State == 0; }));
  EXPECT_EQ(state(), McAxisState::Disabled);
}

TEST_F(Power, AnOverrideOfZeroHoldsMovesUntilItIsRaised) {
  make_ready();
  auto& override = add(MC_SetOverride, {.VelFactor = 0, .AccFactor = 1, .Enable = true});
  ASSERT_TRUE(run_until([&] { return override.Enabled; }));
  auto& move = add(MC_MoveAbsolute,
                   {.Position = 10, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  // A factor of 0 neither refuses nor ends a move: it is accepted, stays Busy and gets nowhere
  // until the factor rises.
  run_for(500ms);
  EXPECT_EQ(position(), 0);
  EXPECT_TRUE(move.Busy);

  // Taking Enable away doesn't bring the factors back to 1, so the move still stands half a second
  // later. It takes a new factor together with Enable to let it go on to 10.
  override.Enable = false;
  run_cycles(2);
  run_for(500ms);
  EXPECT_EQ(position(), 0) << "the last factors stay in force";
  override.VelFactor = 1;
  override.Enable = true;
  EXPECT_EQ(await(move), Outcome::done());
  EXPECT_EQ(position(), 10);
}

/// What happens to the axis of a block that is on.
enum class WhileOn { ControllerFallsOff, AxisInputChanges };

struct PowerWhileOn : Power, testing::WithParamInterface<WhileOn> {};

TEST_P(PowerWhileOn, AnEnabledBlockFailsOnceItsControllerIsOffOrItsAxisInputChanges) {
  make_ready();
  run_cycles(5);
  ASSERT_EQ(Outcome::of(*power), Outcome::done());
  KVX10AXIS_typ stranger{};
  ErrorCode expected{};
  switch (GetParam()) {
    case WhileOn::ControllerFallsOff:
      // The command goes straight to the drive while Enable stays true, so the block finds its
      // controller off without having asked for it.
      write_par(ParId::ControllerCommand, std::uint16_t{to_underlying(Action::SwitchOff)});
      expected = ErrorCode::DriveInErrorState;
      break;
    case WhileOn::AxisInputChanges:
      // A zeroed structure given at the start would be AxisStructureInvalid. Once the block is on,
      // the changed input is what counts, and the error is AxisChanged.
      power->Axis = &stranger;
      expected = ErrorCode::AxisChanged;
      break;
  }
  run_cycles(2);
  EXPECT_EQ(Outcome::of(*power), Outcome::failed(expected));
  EXPECT_FALSE(power->Status);
}

INSTANTIATE_TEST_SUITE_P(Changes, PowerWhileOn,
                         testing::Values(WhileOn::ControllerFallsOff, WhileOn::AxisInputChanges));

}  // namespace
}  // namespace kvx10::test
