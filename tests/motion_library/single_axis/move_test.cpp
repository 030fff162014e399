// Movements of one axis on the software drive, through the library, the NC manager and the drive.

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::Field;

/// The PLCopen state that `MC_ReadStatus` shows, by name.
std::string shown_state(const MC_ReadStatus_typ& status) {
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
    // Two outputs on at once give a name such as "Disabled+Homing", which no expected list
    // contains, so overlapping states fail the test. With none on, the result is empty.
    if (on) shown += shown.empty() ? name : std::string{"+"} + name;
  }
  return shown;
}

struct Move : AxisRig {
  MC_ReadStatus_typ* status = nullptr;
  std::vector<std::string> states;  ///< Each state that the status block has shown, once.

  void watch_states() {
    status = &add(MC_ReadStatus, {.Enable = true});
    each_cycle([this] {
      const std::string shown = shown_state(*status);
      // Compared only with the last entry, so a state that returns later is listed again. Empty
      // names, from cycles in which the block shows no state yet, are skipped.
      if (!shown.empty() && (states.empty() || states.back() != shown)) states.push_back(shown);
    });
  }
};

TEST_F(Move, PowerHomeAndMoveAbsoluteEndAtTheTargetInTheTimeOfTheProfile) {
  watch_states();
  // Lets the status block show Disabled before the power comes on; otherwise the list could begin
  // with StandStill.
  run_cycles(2);
  power_on();
  EXPECT_EQ(execute(MC_Home, {.Position = 0, .HomingMode = HomingMode::Direct}), Outcome::done());
  run_cycles(2);

  auto& move = add(MC_MoveAbsolute,
                   {.Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  // The clock starts with the first movement, which leaves the time for sending the command out of
  // the measurement.
  ASSERT_TRUE(run_until([&] { return axis.monitor.position != 0; }));
  const host::Duration started = plc().now();
  ASSERT_EQ(await(move), Outcome::done());
  const double seconds = std::chrono::duration<double>(plc().now() - started).count();
  // Reaching 50 at 100 takes 0.5 s and 12.5 units, and braking takes the same. The remaining 75
  // units at 50 take 1.5 s, 2.5 s in all.
  EXPECT_NEAR(seconds, 2.5, 0.05);
  EXPECT_EQ(axis.monitor.position, 1000);
  run_cycles(2);
  EXPECT_THAT(states, ElementsAre("Disabled", "StandStill", "Homing", "StandStill",
                                  "DiscreteMotion", "StandStill"));

  writes.clear();
  move.Position = 50;
  ASSERT_EQ(execute(move), Outcome::done());
  // Only the target has changed, so velocity and ramps are not sent again and the start command is
  // the single write.
  EXPECT_THAT(writes, ElementsAre(Field(&DriveWrite::par_id, ParId::StartAbsoluteMove)));
  EXPECT_EQ(axis.monitor.position, 500);
}

}  // namespace
}  // namespace kvx10::test
