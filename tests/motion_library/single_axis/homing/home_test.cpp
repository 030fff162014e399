// Homing through the library, the NC manager and the software drive.

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "frame/locks.hpp"
#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Runs homing blocks cycle by cycle on simulated axes and compares the block's outcome with what
// the axis then shows: its position, its state and the parameters written to the drive. A test
// first describes the axis, then powers it on where the mode needs that, and only then homes it.
// Positions given to the blocks are in units of ten drive units, while `axis.monitor`, the homing
// group and the retained record hold drive units. The tests with a record attach it before homing,
// since Direct fills it and Restore reads it back.
struct Home : AxisRig {};

TEST_F(Home, TheEdgeOfTheReferenceSwitchBecomesThePosition) {
  constexpr double switch_from = 300;  // Where the machine's switch begins [drive units].
  described.with_servo_plant().with_parameters([](KVX10AXIS_typ& p) {
    p.homing.search_speed = 200;
    // The tolerance at the end of the test rests on this speed: a faster approach would travel
    // further per cycle and detect the edge less exactly.
    p.homing.trigger_speed = 10;
    p.homing.acceleration = 1000;
  });
  auto& plant = described.plant_as<host::AxisPlant>();
  plant.change_mechanics([&](host::Mechanics& mechanics) {
    mechanics.reference_switch = host::Zone{.from = switch_from};
  });
  power_on();
  auto& home = add(MC_Home, {.Position = 5, .HomingMode = HomingMode::ReferenceSwitch});
  ASSERT_EQ(execute(home), Outcome::done());
  run_cycles(2);
  EXPECT_EQ(axis.homing.mode, 1) << "the drive's mode of the reference switch";
  EXPECT_EQ(axis.homing.homed, 1);
  // The encoder counts whole drive units, and a cycle at the trigger speed travels 0.01 units.
  const double edge = position() - (plant.position() - switch_from) / units_factor;
  // `edge` is the shown position less the way that the plant has gone past the switch. If the
  // plant stops at 304, it is 0.4 units beyond 300, so the axis should show about 5.4. The
  // tolerance is one drive unit, 0.1, and two cycles of travel at 0.01.
  EXPECT_NEAR(edge, 5, 0.1 + 0.02);
}

TEST_F(Home, ModesThatTheAxisCannotTakeAreRefused) {
  described.with_period(3600, units_factor);
  use_virtual_axis();
  // A null axis stands for the rig's own `axis`, as in calls that leave `.Axis` out. The
  // controller stays off throughout, which is why the search for the switch ends in ControllerOff.
  const std::tuple<HomingMode, float, KVX10AXIS_typ*, ErrorCode> cases[] = {
      {HomingMode{15}, 0, nullptr, ErrorCode::InvalidInput},
      {HomingMode::SwitchGate, 0, &virtual_axis, ErrorCode::InvalidInput},
      // `Position` is compared with the period in drive units.
      {HomingMode::Direct, 3600.5F, nullptr, ErrorCode::TargetOutsidePeriod},
      {HomingMode::ReferenceSwitch, 0, nullptr, ErrorCode::ControllerOff},
  };
  for (const auto& [mode, position, which, error] : cases) {
    EXPECT_EQ(execute(MC_Home, {.Axis = which, .Position = position, .HomingMode = mode}),
              Outcome::failed(error))
        << to_underlying(mode);
  }
  EXPECT_EQ(execute(MC_Home, {.Position = 360, .HomingMode = HomingMode::Direct}), Outcome::done())
      << "the period itself passes; the controller may be off";
  // Homing passes through the Homing state, but with the controller off it must end in Disabled
  // again and not in StandStill.
  EXPECT_EQ(axis.nc_object->mc_obj->state, McAxisState::Disabled);
}

TEST_F(Home, ModeAxisStructureSendsTheStructuresOwnHomingGroup) {
  power_on();
  axis.homing.mode = 0;
  axis.homing.position = 77;
  ASSERT_EQ(execute(MC_Home, {.Position = 5, .HomingMode = HomingMode::AxisStructure}),
            Outcome::done());
  EXPECT_EQ(axis.homing.position, 77);
  // The structure's 77 is already in drive units and arrives unscaled. Had the block used its own
  // `Position` of 5, the monitor would show 50.
  EXPECT_EQ(axis.monitor.position, 77);
}

TEST_F(Home, ModeDefaultUsesTheModeThatTheAxisStartedWith) {
  power_on();
  axis.homing.mode = 1;  // The application's, which the block does not take.
  ASSERT_EQ(execute(MC_Home, {.Position = 3, .HomingMode = HomingMode::Default}), Outcome::done());
  // The block has put the starting mode, 0, back into the structure over the application's 1, so a
  // mode changed at run time does not survive a Default homing.
  EXPECT_EQ(axis.homing.mode, 0);
  EXPECT_EQ(position(), 3);
}

TEST_F(Home, APeriodOffsetRenamesThePositionWithinThePeriod) {
  described.with_period(3600, units_factor);
  make_ready();
  // The target of 400 lies past the period of 360, so the axis stops at 4000 drive units, in its
  // second period. This makes the offset below differ from one computed within the first period,
  // where the axis would stand at 400.
  ASSERT_EQ(execute(MC_MoveAbsolute, {.Position = 400,
                                      .Velocity = 500,
                                      .Acceleration = 1000,
                                      .Deceleration = 1000,
                                      .Direction = Direction::BeyondPeriod}),
            Outcome::done());
  writes.clear();
  ASSERT_EQ(execute(MC_Home, {.Position = 100, .HomingMode = HomingMode::PeriodOffset}),
            Outcome::done());
  // The axis stands at 4000 and is to be called 100 units, or 1000 drive units, so the base is
  // 3000. It is the only write: the drive gets no homing command and the axis does not move.
  EXPECT_THAT(writes, testing::ElementsAre(DriveWrite{ParId::PeriodOffset, 4000 - 1000}));
  auto& read = add(MC_ReadActualPosition, {.Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; }));
  EXPECT_NEAR(read.Position, 100, 0.01);
}

// Without a period there is nothing to shift within: the block still ends as done, but its
// `Position` of 100 has no effect and the axis stays at 0.
TEST_F(Home, APeriodOffsetWithoutAPeriodSendsABaseOfZero) {
  make_ready();
  writes.clear();
  ASSERT_EQ(execute(MC_Home, {.Position = 100, .HomingMode = HomingMode::PeriodOffset}),
            Outcome::done());
  EXPECT_THAT(writes, testing::ElementsAre(DriveWrite{ParId::PeriodOffset, 0}));
  EXPECT_EQ(position(), 0);
}

TEST_F(Home, ANewEdgeWhileHomingRunsIsRefusedAndTheAxisLeavesHoming) {
  described.with_parameters([](KVX10AXIS_typ& p) {
    p.homing.search_speed = 200;
    p.homing.trigger_speed = 10;
    p.homing.acceleration = 1000;
  });
  power_on();
  auto& home = add(MC_Home, {.HomingMode = HomingMode::ReferenceSwitch});
  trigger(home);
  run_cycles(5);
  ASSERT_EQ(axis.nc_object->mc_obj->state, McAxisState::Homing);
  // The same instance is started again while its first search is still running. The second edge is
  // answered with an error, and it also ends the homing that was under way.
  EXPECT_EQ(execute(home), Outcome::failed(ErrorCode::MovementNotAllowed));
  // The state is checked one cycle after the error is shown, to give the axis time to leave
  // Homing.
  run_cycles();
  EXPECT_EQ(axis.nc_object->mc_obj->state, McAxisState::StandStill);
}

TEST_F(Home, TheSoftwareDriveRefusesTheModesOfOtherDrives) {
  power_on();
  for (const HomingMode mode :
       {HomingMode::DrivePulse, HomingMode::DrivePulseCorrected, HomingMode::DriveBlock}) {
    EXPECT_EQ(execute(MC_Home, {.HomingMode = mode}), Outcome::failed(ErrorCode::HomingFailed))
        << to_underlying(mode);
    EXPECT_EQ(axis.message.current.number, ErrorCode{31240});
    // Each refused mode leaves an error on the axis. Without the reset, the next pass could fail
    // because of the previous mode and not its own.
    EXPECT_EQ(execute(MC_Reset, {}), Outcome::done());
  }
}

/// An axis that keeps its position in a retained record.
TEST_F(Home, AVirtualAxisTakesThePeriodOffsetAndTheRestoreToo) {
  use_virtual_axis().with_period(3600, units_factor);
  power_on(&virtual_axis);
  EXPECT_EQ(
      execute(MC_Home,
              {.Axis = &virtual_axis, .Position = 20, .HomingMode = HomingMode::PeriodOffset}),
      Outcome::done());
  // The init block takes the record by address, and the homing below fills it through that
  // address, so the variable has to stay in place while the axis uses it.
  EndlessPosRecord record{};
  EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.Axis = &virtual_axis, .DataAddress = &record}),
            Outcome::done());
  EXPECT_EQ(
      execute(MC_Home, {.Axis = &virtual_axis, .Position = 30, .HomingMode = HomingMode::Direct}),
      Outcome::done());
  // 30 units are 300 drive units. Direct homing has stored them by the time the block is done,
  // without a further cycle.
  EXPECT_EQ(record.a.position, 300);
  EXPECT_EQ(execute(MC_Home, {.Axis = &virtual_axis, .HomingMode = HomingMode::Restore}),
            Outcome::done());
  EXPECT_EQ(virtual_axis.monitor.position, 300);
}

/// The axis's position encoder, whose revolutions have 10000 increments.
enum class Encoder {
  Simulated,
  Within31Bits,  ///< It counts 4096 revolutions.
  Beyond31Bits,  ///< It counts all 2^32 increments, which are no power of two of revolutions.
};

/// With or without a period of 360 units.
struct Restore : Home, testing::WithParamInterface<std::tuple<Encoder, bool>> {
  // The axis is described in the constructor, so the encoder and period are settled before a test
  // body powers it on.
  Restore() { describe(std::get<0>(GetParam()), std::get<1>(GetParam())); }

  void describe(Encoder encoder, bool with_period) {
    if (encoder != Encoder::Simulated) described.with_servo_plant();
    // 4096 revolutions of 10000 increments are 40,960,000, well within 31 bits. `Beyond31Bits`
    // gets no table and keeps the full range: 2^32 / 10000 is about 429,496.73, so the count wraps
    // in the middle of a revolution.
    if (encoder == Encoder::Within31Bits) {
      described.with_parameter_table(
          "encrange", {{ParId::Encoder1CountingRange, std::to_string(4096 * 10000)}});
    }
    if (with_period) described.with_period(3600, units_factor);
  }

  EndlessPosRecord record{};  ///< Retained: it outlives the restarts.

  // Has to be called again after `restart()`: the record's contents survive, but the axis's link
  // to it does not.
  void attach() {
    EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  }

  Outcome home(HomingMode mode, float position = 0) {
    return execute(MC_Home, {.Position = position, .HomingMode = mode});
  }
};

TEST_P(Restore, TheRecordBringsThePositionBackAfterARestart) {
  power_on();
  attach();
  ASSERT_EQ(home(HomingMode::Direct, 123.4F), Outcome::done());
  run_cycles(2);
  // Half a drive unit: 123.4 units are 1234 drive units, and the servo plant may stand slightly
  // off while it holds position.
  EXPECT_NEAR(position(), 123.4, 0.05);

  restart();
  // Guards the rest of the test: if the position had survived the restart, Restore would appear to
  // work without reading the record.
  EXPECT_NE(axis.monitor.position, 1234) << "a restarted drive has lost its reference";
  power_on();
  attach();
  ASSERT_EQ(home(HomingMode::Restore), Outcome::done());
  run_cycles(2);
  EXPECT_NEAR(position(), 123.4, 0.05);
  auto& read = add(MC_ReadActualPosition, {.Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; }));
  EXPECT_NEAR(read.Position, 123.4, 0.05);
}

TEST_P(Restore, ADamagedCopyIsRepairedFromTheOtherAndTwoFailWithoutDriveTraffic) {
  power_on();
  attach();
  ASSERT_EQ(home(HomingMode::Direct, 10), Outcome::done());
  const EndlessPosRecord good = record;
  // One flipped bit makes the checksum of copy `a` wrong while `b` stays valid, so Restore has to
  // take the position from `b` and write `a` anew.
  record.a.crc ^= 1;
  ASSERT_EQ(home(HomingMode::Restore), Outcome::done());
  EXPECT_EQ(record.a.crc, record.b.crc);
  EXPECT_NEAR(position(), 10, 0.05);

  // Attached without a good copy, the record is no longer kept current.
  record = good;
  record.a.crc ^= 1;
  record.b.crc ^= 1;
  attach();
  // Cleared after attaching, so that the check below sees only what the failed Restore itself
  // would send.
  writes.clear();
  EXPECT_EQ(home(HomingMode::Restore), Outcome::failed(ErrorCode::PermanentMemoryInvalid));
  EXPECT_THAT(writes, testing::IsEmpty());
}

// `Beyond31Bits` with a period is left out because homing is refused there, which `LargeRange`
// checks.
INSTANTIATE_TEST_SUITE_P(SimulatedAndWithEncoder, Restore,
                         testing::Values(std::tuple{Encoder::Simulated, false},
                                         std::tuple{Encoder::Simulated, true},
                                         std::tuple{Encoder::Within31Bits, false},
                                         std::tuple{Encoder::Within31Bits, true},
                                         std::tuple{Encoder::Beyond31Bits, false}));

// The end of the encoder's transfer waits for a block that holds the axis's lock, which may have
// found an error meanwhile: the homing then fails and the axis stays in ErrorStop.
TEST_F(Home, AfterTheEncoderIsReadAnErrorStopStaysAndTheLockIsWaitedFor) {
  described.with_servo_plant();
  power_on();
  EndlessPosRecord record{};
  ASSERT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  auto& home = add(MC_Home, {.Position = 10, .HomingMode = HomingMode::Direct});
  // The block's internal step number while it waits for the encoder's value. If the steps of the
  // block are renumbered, this constant must follow, or the test takes the lock at another moment.
  constexpr std::uint16_t await_encoder = 6;
  trigger(home);
  ASSERT_TRUE(run_until([&] { return home.State == await_encoder; }));
  mc::McObj& object = *axis.nc_object->mc_obj;
  // The test plays the other block: it holds the lock for ten cycles, in which the homing must
  // stay Busy and leave the state alone.
  ASSERT_TRUE(mc::lockMcObj(object));
  run_cycles(10);
  EXPECT_TRUE(home.Busy);
  EXPECT_EQ(object.state, McAxisState::Homing);
  // The state changes before the lock is released, so the homing meets ErrorStop as soon as it
  // gets the lock and must not overwrite it with StandStill.
  object.set_state(McAxisState::ErrorStop);
  mc::unlockMcObj(object);
  EXPECT_EQ(await(home), Outcome::failed(ErrorCode::HomingFailed));
  EXPECT_EQ(object.state, McAxisState::ErrorStop);
  EXPECT_EQ(object.owner.fb, FbId::None) << "the axis is given back";
}

// A servo plant without a counting range table, so the encoder counts all 2^32 increments.
struct LargeRange : Home {};

TEST_F(LargeRange, ThatIsNoPowerOfTwoCannotBeFollowedInAPeriod) {
  described.with_servo_plant().with_period(3600, units_factor);
  power_on();
  EndlessPosRecord record{};
  // Attaching succeeds even with this encoder. The combination with a period is refused only when
  // the homing has to use the record.
  EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  EXPECT_EQ(execute(MC_Home, {.HomingMode = HomingMode::Direct}),
            Outcome::failed(ErrorCode::HomingFailed));
  // The record began zeroed, so a checksum of 0 shows that the failed homing stored nothing in it.
  EXPECT_EQ(record.a.crc, 0U) << "the record is left as it was";
  run_cycles();
  EXPECT_EQ(axis.nc_object->mc_obj->state, McAxisState::StandStill) << "out of Homing";
}

}  // namespace
}  // namespace kvx10::test
