/*
 * Tests whole automat programs on a software drive, and the unit conversions behind them on plain
 * values. The program tests write the two-state program through a block, then move the master or
 * write the program again, and compare the writes with what the drive must still hold from before.
 * The slave's shadow and its `automat_owner` decide how much of a program is sent, so a test
 * changes the owner to force a full one.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "frame/automat/units.hpp"
#include "motion_library/frame/automat/automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using test::Outcome;
using testing::ElementsAre;

struct AutomatProgram : AutomatRig {
  /// Runs the program block to its end.
  Outcome write(KVX10AXIS_typ& slave, ParId master) {
    auto& block = program([master](AutomatWriter& writer) { two_states(writer, master); });
    block.Axis = &slave;
    return execute(block);
  }

  /// A stop of the running automat ramps the slave down, and the drive takes no start and no reset
  /// meanwhile.
  void stop_automat() {
    write_par(ParId::AutomatCommand, AutCommand::Stop);
    run_for(std::chrono::milliseconds{100});
  }

  /// The compensation limits that the drive's state reset sets, which cannot be read back: the
  /// axis's positive speed and acceleration limits.
  std::array<float, 3> drive_reset_limits() {
    // One parameter serves both accelerations, since the reset gives the two compensation limits
    // the same value.
    const auto acceleration = read_par<float>(ParId::MaxPositiveAcceleration);
    return {read_par<float>(ParId::MaxPositiveSpeed), acceleration, acceleration};
  }
};

TEST_F(AutomatProgram, ATwoStateProgramCouplesTheSlaveFromItsStartPosition) {
  start_master();
  ASSERT_EQ(write(axis, ParId::VirtualPosition), Outcome::done());
  EXPECT_EQ(actual_state(), 0);

  // State 0 holds the slave at 0 until the master reaches 1000. State 1 then moves it 2 per master
  // unit, to 1000 at 1500 and 2000 at 2000, and it rests there until the next start at 5000.
  run_master_to(990);
  EXPECT_NEAR(slave_position(), 0, 2);
  run_master_to(1500);
  EXPECT_NEAR(slave_position(), 1000, 4);
  EXPECT_EQ(actual_state(), 1);
  run_master_to(2010);
  EXPECT_NEAR(slave_position(), 2000, 2);
  run_master_to(4990);
  EXPECT_NEAR(slave_position(), 2000, 2);
  EXPECT_EQ(actual_state(), 0);
}

TEST_F(AutomatProgram, ARewriteUnderTheSameOwnerSendsOnlyTheRestart) {
  start_master();
  ASSERT_EQ(write(axis, ParId::VirtualPosition), Outcome::done());
  // The automat must be at rest before the rewrite, because the drive takes no start while the
  // slave ramps down.
  stop_automat();
  const std::size_t from = writes.size();
  ASSERT_EQ(write(axis, ParId::VirtualPosition), Outcome::done());
  // The settings equal the shadow and are left out, so just the two commands remain.
  EXPECT_THAT(writes_since(from), ElementsAre(DriveWrite{ParId::AutomatCommand, 261},
                                              DriveWrite{ParId::AutomatCommand, 260}));
}

TEST_F(AutomatProgram, AVirtualSlaveIsRewrittenWithTheStartAlone) {
  make_ready();
  object(axis);
  ASSERT_EQ(write(virtual_axis, ParId::InputSetPosition), Outcome::done());
  const std::size_t from = writes.size();
  ASSERT_EQ(write(virtual_axis, ParId::InputSetPosition), Outcome::done());
  EXPECT_THAT(writes_since(from), ElementsAre(DriveWrite{ParId::VirtualAutomatCommand, 260}));
}

TEST_F(AutomatProgram, AnotherOwnerMakesTheProgramBeginWithTheResetAsTheDriveHasIt) {
  start_master();
  ASSERT_EQ(write(axis, ParId::VirtualPosition), Outcome::done());
  stop_automat();
  // Stands in for another block having programmed the automat. The shadow still matches the
  // program, so the owner alone causes the reset.
  object(axis).automat_owner = FbId::GearIn;
  const std::size_t from = writes.size();
  ASSERT_EQ(write(axis, ParId::VirtualPosition), Outcome::done());
  const auto sent = writes_since(from);
  // Without this check the range of four below could reach past the end of a shorter list.
  ASSERT_GE(sent.size(), 4U);
  EXPECT_THAT(
      std::vector(sent.begin(), sent.begin() + 4),
      ElementsAre(DriveWrite{ParId::AutomatReset, 255}, DriveWrite{ParId::AutomatReset, 0},
                  DriveWrite{ParId::AutomatReset, 1}, DriveWrite{ParId::AutomatFunctionMode, 2}));
  // After a reset the shadow must hold what the drive then holds. Otherwise a later write could be
  // left out as unchanged although the drive has another value.
  const auto limits = drive_reset_limits();
  for (const std::uint8_t state : {0, 1}) {
    const AutShadowState& shadow = object(axis).automat.states[state];
    EXPECT_THAT(limits, ElementsAre(shadow.max_slave_speed, shadow.max_slave_acceleration_1,
                                    shadow.max_slave_acceleration_2))
        << "state " << int{state};
  }
}

TEST(AutomatUnits, AValueThatIsNoNumberOrDoesNotFitIsRefused) {
  McModulo slave;
  slave.set_factor(1000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(to_drive_position(par_id_units, nan), std::nullopt);
  EXPECT_EQ(to_drive_position(par_id_units, 3e9f), std::nullopt);
  // The factor counts before the range is checked: 3e6 * 1000 = 3e9 does not fit an int32.
  EXPECT_EQ(to_drive_position(slave, 3e6f), std::nullopt);
  EXPECT_EQ(to_drive_position(slave, -2.5f), -2500);
  // PlusHalf differs from the default for negative values: -2500 + 0.5 = -2499.5, which is cut to
  // -2499.
  EXPECT_EQ(to_drive_position(slave, -2.5f, Rounding::PlusHalf), -2499);
  EXPECT_EQ(to_drive_position(par_id_units, 2.5f), 3);
  EXPECT_EQ(to_drive_interval(par_id_units, -1), std::nullopt);
  // An interval is unsigned, so 3e9 fits here although it is refused as a position, while a
  // negative one is refused.
  EXPECT_EQ(to_drive_interval(par_id_units, 3e9f), 3000000000U);
  EXPECT_EQ(to_drive_interval(slave, 1.5f), 1500U);
  EXPECT_EQ(to_drive_rate(slave, std::numeric_limits<float>::infinity()), std::nullopt);
}

TEST(AutomatUnits, TheNextStartPositionLiesAtOrAheadOfTheMasterByWholePeriods) {
  McModulo master{.period = 3600};
  ModuloInit(master, 10000);
  // 10000 lies 2800 into its period, whose base is 7200. A start at 500 gives 7700, which is
  // behind the master, so one period is added: 11300. A start at 2800 meets the master exactly and
  // is accepted, unless Beyond asks for the next one.
  EXPECT_EQ(next_start_position(master, 10000, 500), 11300);
  EXPECT_EQ(next_start_position(master, 10000, 2800), 10000);
  EXPECT_EQ(next_start_position(master, 10000, 2800, StartAhead::Beyond), 13600);
  EXPECT_EQ(next_start_position(master, 10000, 3000), 10200) << "ahead already";

  // A master that has travelled far beyond its base still takes one division, and positions wrap.
  McModulo fast{.period = 1};
  ModuloInit(fast, 0);
  EXPECT_EQ(next_start_position(fast, 2'000'000'000, 0), 2'000'000'000);
  ModuloInit(master, 2'147'480'000);
  // The master has passed the int32 limit. From the base at 2147479200 it has travelled 800 + 7296
  // = 8096, so the start at 0 needs three periods, 10800, to lie ahead.
  EXPECT_EQ(next_start_position(master, -2'147'480'000, 0),
            wrapping_add(master.actual.base, 3 * 3600));
  EXPECT_EQ(next_start_position(McModulo{}, 10000, 500), 500) << "without a period";
}

}  // namespace
}  // namespace kvx10::mc
