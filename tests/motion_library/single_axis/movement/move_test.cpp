// Movements of one axis on the software drive, through the library, the NC manager and the drive.

#include <algorithm>

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::Field;

/// The PLCopen state that `MC_ReadStatus` shows, by name.
std::string shown_state(const MC_ReadStatus_typ& status) {
  // A table rather than a chain of conditions, so that two flags set at once show up: StandStill
  // with Homing gives "StandStill+Homing", which matches no expected name. With no flag set the
  // result is empty.
  const std::pair<bool, const char*> states[] = {{status.Errorstop, "Errorstop"},
                                                 {status.Disabled, "Disabled"},
                                                 {status.Stopping, "Stopping"},
                                                 {status.StandStill, "StandStill"},
                                                 {status.DiscreteMotion, "DiscreteMotion"},
                                                 {status.ContinuousMotion, "ContinuousMotion"},
                                                 {status.SynchronizedMotion, "SynchronizedMotion"},
                                                 {status.Homing, "Homing"}};
  std::string shown;
  for (const auto& [on, name] : states) {
    if (on) shown += shown.empty() ? name : std::string{"+"} + name;
  }
  return shown;
}

// The rig with an optional record of the axis states. `status` is null until `watch_states` has
// run.
struct Move : AxisRig {
  MC_ReadStatus_typ* status = nullptr;
  std::vector<std::string> states;  ///< Each state that the status block has shown, once.

  // To be called before the axis is powered, or the record lacks the states up to then. The hook
  // reads `status` in each cycle, so the block is added first.
  void watch_states() {
    status = &add(MC_ReadStatus, {.Enable = true});
    each_cycle([this] {
      const std::string shown = shown_state(*status);
      // An empty name, as before the block shows any state, is left out. Just a change is
      // appended: a state that lasts appears once, but one that comes back appears again, as
      // StandStill does three times in the next test.
      if (!shown.empty() && (states.empty() || states.back() != shown)) states.push_back(shown);
    });
  }
};

TEST_F(Move, PowerHomeAndMoveAbsoluteEndAtTheTargetInTheTimeOfTheProfile) {
  watch_states();
  // Gives the status block time to show Disabled before power changes the state.
  run_cycles(2);
  power_on();
  EXPECT_EQ(execute(MC_Home, {.Position = 0, .HomingMode = HomingMode::Direct}), Outcome::done());
  run_cycles(2);

  auto& move = add(MC_MoveAbsolute,
                   {.Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  // The axis starts when its speed is first above 0; it is then 1 cycle into the profile.
  ASSERT_TRUE(run_until([&] { return axis.monitor.speed != 0; }));
  const host::Duration started = plc().now() - machine.cycle;
  ASSERT_EQ(await(move), Outcome::done());
  const double seconds = std::chrono::duration<double>(plc().now() - started).count();
  // Each ramp takes 50 / 100 = 0.5 s and covers 12.5 units. The 75 units between them take 1.5 s
  // at 50 units/s, which makes 2.5 s in all.
  EXPECT_NEAR(seconds, 2.5, 0.003);
  // The monitor counts in drive units, 10 to the unit.
  EXPECT_EQ(axis.monitor.position, 1000);
  // The status block needs these cycles to show the standstill after the move is done.
  run_cycles(2);
  EXPECT_THAT(states, ElementsAre("Disabled", "StandStill", "Homing", "StandStill",
                                  "DiscreteMotion", "StandStill"));

  // The second move differs from the first in its target alone. The drive still has the speed and
  // the ramps, so the start command must be the one write.
  writes.clear();
  move.Position = 50;
  ASSERT_EQ(execute(move), Outcome::done());
  EXPECT_THAT(writes, ElementsAre(Field(&DriveWrite::par_id, ParId::StartAbsoluteMove)));
  EXPECT_EQ(axis.monitor.position, 500);
}

TEST_F(Move, AStopAbortsAVelocityMoveAndBrakesWithItsDeceleration) {
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  EXPECT_TRUE(move.Busy);

  auto& stop = add(MC_Stop, {.Deceleration = 100});
  trigger(stop);
  // The speed first below 50 marks the start of the braking. The position is taken here, not at
  // the trigger, as the axis travels on at full speed until the stop takes effect.
  ASSERT_TRUE(run_until([&] { return speed() < 50; }));
  const double braking_from = position();
  EXPECT_EQ(await(move), Outcome::aborted());
  EXPECT_EQ(await(stop), Outcome::done());
  // The braking distance is 50² / (2 · 100) = 12.5 units. The tolerance is 3 cycles of 1 ms at 50
  // units/s, 0.15 units.
  EXPECT_NEAR(position() - braking_from, 12.5, 0.15);  // Within 3 cycles at 50 units/s.
  EXPECT_EQ(speed(), 0);
}

TEST_F(Move, TheOverrideScalesARunningVelocityMove) {
  make_ready();
  auto& velocity = add(MC_ReadActualVelocity, {.Enable = true});
  auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  EXPECT_NEAR(velocity.Velocity, 50, 0.01);

  // Added while the move runs and without a new edge on it: the override has to reach a movement
  // that has already started.
  auto& override = add(MC_SetOverride, {.VelFactor = 0.5, .AccFactor = 1, .Enable = true});
  ASSERT_TRUE(run_until([&] { return override.Enabled; }));
  // Slowing from 50 to 25 units/s takes 0.25 s at 100 units/s², so after a second the speed has
  // settled.
  run_for(1s);
  EXPECT_TRUE(velocity.Valid);
  EXPECT_NEAR(velocity.Velocity, 25, 0.01);
}

TEST_F(Move, AMoveBeyondTheSoftwareEndIsRefusedAndTheDrivesErrorCanBeReadAndReset) {
  // Gives the error number 5001 a text under the name "deutsch", by which the block below asks for
  // it. Other numbers leave the row as it is.
  machine.add_module(
      host::make_error_text_module("deutsch", {.error = [](ErrorCode code, host::ErrorText& row) {
                                     if (code == ErrorCode{5001})
                                       row = {"Zielposition hinter der Endlage", ""};
                                   }}));
  make_ready();
  // The limit of 50 units is 500 drive units, and the target of 100 units lies beyond it.
  ASSERT_EQ(set_parameter(Parameter::PositiveSoftwareLimit, 50), Outcome::done());
  EXPECT_EQ(axis.limits.positive_software_end, 500);

  auto& move = add(MC_MoveAbsolute,
                   {.Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  // The move reports the library's own error. The drive's number, 5001, is kept at the axis and is
  // read with MC_ReadAxisError further down.
  EXPECT_EQ(execute(move), Outcome::failed(ErrorCode::InvalidInput));
  run_for(100ms);
  EXPECT_EQ(position(), 0);

  // The block takes the text's lines as the axis structure sets them.
  axis.message.text.format = text_format::terminate_lines;
  // Lines start 100 bytes apart, so the buffer of 200 holds two of them and the second begins at
  // `text + 100`.
  axis.message.text.columns = 100;
  char text[200]{};
  // Added without Enable, as the name of the text module is set afterwards. Enabled at once, the
  // block could begin with the name still empty.
  auto& errors = add(MC_ReadAxisError, {.DataAddress = text, .DataLength = sizeof text});
  set_text(errors.DataObjectName, "deutsch");
  errors.Enable = true;
  ASSERT_TRUE(run_until([&] { return errors.Valid; })) << text;
  EXPECT_EQ(errors.AxisErrorID, ErrorCode{5001});
  // A lower bound, as the number of errors that the drive holds besides this one is not the matter
  // of the test.
  EXPECT_GE(errors.AxisErrorCount, 1);
  EXPECT_STREQ(text + 100, "Zielposition hinter der Endlage");

  EXPECT_EQ(execute(MC_Reset, {}), Outcome::done());
  run_cycles(2);
  // The block has stayed enabled, so it must follow the reset by itself: the count falls to 0 and
  // the outputs remain valid.
  EXPECT_EQ(errors.AxisErrorCount, 0);
  EXPECT_TRUE(errors.Valid);
}

TEST_F(Move, PositionsThatNoDrivePositionMatchesAreRefusedBeforeAnythingIsSent) {
  make_ready();
  constexpr float beyond = 3e8F;  // 3e9 drive units.
  // Making the axis ready writes to the drive too. Those writes are dropped, so that the check
  // after the loop sees those of the refused calls alone.
  writes.clear();
  // NaN needs a case of its own: every ordered comparison with it is false, so a check that merely
  // looks for values beyond a bound would let it pass.
  for (const float position : {NAN, beyond, -beyond}) {
    SCOPED_TRACE(position);
    const auto refused = Outcome::failed(ErrorCode::InvalidInput);
    EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = position, .Velocity = 10}), refused);
    EXPECT_EQ(execute(MC_MoveAdditive, {.Distance = position, .Velocity = 10}), refused);
    // The distance of 1 is valid, so the refusal can come from the stop distance alone.
    EXPECT_EQ(execute(MC_QX_MoveAdditiveTriggStop, {.TriggerInput = {TriggerSource::Trigger1},
                                                    .Distance = 1,
                                                    .StopDistance = position}),
              refused);
    EXPECT_EQ(execute(MC_Home, {.Position = position, .HomingMode = HomingMode::Direct}), refused);
    // The same value gives another error here, since the blocks that write parameters have their
    // own code for a bad value.
    EXPECT_EQ(set_parameter(Parameter::PositiveSoftwareLimit, position),
              Outcome::failed(ErrorCode::InvalidParameterValue));
  }
  // Covers the 15 calls of the loop, five for each of the three values.
  EXPECT_THAT(writes, testing::IsEmpty());
  EXPECT_EQ(execute(MC_Home, {.Position = NAN, .HomingMode = HomingMode::PeriodOffset}),
            Outcome::done())
      << "without a period the position is not used";
}

TEST_F(Move, AVirtualAxisRefusesASpeedThatItsPositionCannotFollowAndStaysAtRest) {
  use_virtual_axis();
  make_ready(0, &virtual_axis);
  MC_MoveVelocity_typ move{
      .Axis = &virtual_axis, .Velocity = 1e30F, .Acceleration = 1000, .Deceleration = 1000};
  // 1e30 is a finite number, so a check for NaN and infinity alone would not catch it.
  EXPECT_EQ(execute(MC_MoveVelocity, move), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(virtual_axis.plcopen_state, PlcopenState::StandStill);
  // The same inputs with a speed of 100 are accepted, which shows that the speed was the reason
  // and that the refusal left the axis usable.
  move.Velocity = 100;
  auto& running = add(MC_MoveVelocity, move);
  trigger(running);
  EXPECT_TRUE(run_until([&] { return running.InVelocity; }));
  EXPECT_EQ(execute(MC_Stop, {.Axis = &virtual_axis}), Outcome::done());
}

TEST_F(Move, AnAdditiveMoveAddsToTheTargetOfTheRunningOne) {
  make_ready();
  const float velocity = 50, ramp = 100;
  auto& absolute =
      add(MC_MoveAbsolute,
          {.Position = 100, .Velocity = velocity, .Acceleration = ramp, .Deceleration = ramp});
  trigger(absolute);
  // After 0.2 s at 100 units/s² the axis has covered about 2 units and is still speeding up, far
  // from its target of 100.
  run_for(200ms);
  auto& additive =
      add(MC_MoveAdditive,
          {.Distance = 10, .Velocity = velocity, .Acceleration = ramp, .Deceleration = ramp});
  trigger(additive);
  EXPECT_EQ(await(absolute), Outcome::aborted());
  EXPECT_EQ(await(additive), Outcome::done());
  // The distance counts from the target of the aborted move: 100 + 10 = 110. Counted from where
  // the axis was, it would end near 12.
  EXPECT_EQ(position(), 110);

  // With no move running, the same block adds its distance to the position reached: 110 + 10 =
  // 120.
  EXPECT_EQ(execute(additive), Outcome::done()) << "from where the axis stands";
  EXPECT_EQ(position(), 120);
}

TEST_F(Move, ANewEdgeWhileTheMoveRunsTakesTheNewTarget) {
  make_ready();
  auto& move = add(MC_MoveAbsolute,
                   {.Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  // By now the axis is at about 4.5 units with 30 units/s and needs another 4.5 to stop, so the
  // new target of 20 can still be reached without turning back.
  run_for(300ms);
  move.Position = 20;
  // The block is still busy with the first target. The changed input takes effect with this edge.
  trigger(move);
  EXPECT_TRUE(move.Busy);
  double furthest = position();
  // Follows the axis in each cycle while `await` runs, as the final position alone would not show
  // a detour towards 100.
  each_cycle([&] { furthest = std::max(furthest, position()); });
  EXPECT_EQ(await(move), Outcome::done());
  EXPECT_EQ(position(), 20);
  EXPECT_LT(furthest, 25) << "it has turned to the new target at once";
}

TEST_F(Move, AVelocityMoveIsNeverDoneAndEndsWhenAHaltTakesTheAxis) {
  make_ready();
  EXPECT_EQ(execute(MC_Halt, {.Deceleration = 100}), Outcome::done()) << "also at a standstill";

  auto& move = add(MC_MoveVelocity, {.Velocity = 20, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  // A move with a target would report Done at some time. This one holds its speed and stays in
  // velocity for as long as it is left alone.
  run_for(1s);
  EXPECT_TRUE(move.InVelocity);
  EXPECT_TRUE(move.Busy);
  // Taking Execute away changes the output but not the movement: the axis still belongs to the
  // move until the halt takes it.
  move.Execute = false;
  run_cycles();
  EXPECT_FALSE(move.InVelocity) << "it follows Execute";
  EXPECT_TRUE(move.Busy);

  auto& halt = add(MC_Halt, {.Deceleration = 0});  // The limit of the axis stands in.
  trigger(halt);
  EXPECT_EQ(await(move), Outcome::aborted());
  EXPECT_EQ(await(halt), Outcome::done());
  EXPECT_EQ(speed(), 0);
  EXPECT_EQ(execute(MC_MoveVelocity, {.Velocity = -1}), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Move, ATriggerEdgeEndsTheMoveAtTheStopDistanceBehindIt) {
  // The trigger input comes from the plant, whose marks are set before the axis is made ready.
  described.with_servo_plant();
  auto& plant = described.plant_as<host::AxisPlant>();
  plant.change_mechanics([&](host::Mechanics& mechanics) {
    mechanics.triggers[0].mark = host::Zone{.from = 300};  // 30 units.
  });
  make_ready();
  EXPECT_EQ(execute(MC_QX_MoveAbsoluteTriggStop,
                    {.TriggerInput = {TriggerSource::Trigger1, TriggerEdge::Rising},
                     .Position = 100,
                     .Velocity = 10,
                     .Acceleration = 100,
                     .Deceleration = 100,
                     .StopDistance = 5}),
            Outcome::done());
  // The sensor at 30 and the stop distance of 5 end the move at 35 rather than at its target of
  // 100. Done is reported for this end as well.
  EXPECT_NEAR(position(), 35, 0.2);

  // The new mark at 50 lies ahead of the axis at 35, so the input is low again and the next move
  // meets a fresh rising edge.
  plant.change_mechanics(
      [&](host::Mechanics& mechanics) { mechanics.triggers[0].mark = host::Zone{.from = 500}; });
  EXPECT_EQ(execute(MC_QX_MoveAdditiveTriggStop,
                    {.TriggerInput = {TriggerSource::Trigger1, TriggerEdge::Rising},
                     .Distance = 100,
                     .Velocity = 10,
                     .Acceleration = 100,
                     .Deceleration = 100,
                     .StopDistance = 2}),
            Outcome::done());
  // 50 + 2 = 52. Without the edge the move would have gone on to about 135.
  EXPECT_NEAR(position(), 52, 0.2);

  plant.change_mechanics(
      [&](host::Mechanics& mechanics) { mechanics.triggers[0].mark = host::Zone{.from = 600}; });
  EXPECT_EQ(execute(MC_QX_MoveVelocityTriggStop,
                    {.TriggerInput = {TriggerSource::Trigger1, TriggerEdge::Rising},
                     .Velocity = 10,
                     .Acceleration = 100,
                     .Deceleration = 100,
                     .StopDistance = 3}),
            Outcome::done());
  // 60 + 3 = 63. This move has no target of its own, so the edge is what ends it.
  EXPECT_NEAR(position(), 63, 0.2);
  EXPECT_EQ(
      execute(MC_QX_MoveVelocityTriggStop, {.TriggerInput = {TriggerSource{21}}, .Velocity = 10}),
      Outcome::failed(ErrorCode::TriggerInputInvalid));
}

}  // namespace
}  // namespace kvx10::test
