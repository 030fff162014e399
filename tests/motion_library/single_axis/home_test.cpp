// Homing through the library, the NC manager and the software drive.

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct Home : AxisRig {};

TEST_F(Home, TheEdgeOfTheReferenceSwitchBecomesThePosition) {
  constexpr double switch_from = 300;  // Where the machine's switch begins [drive units].
  described.with_servo_plant().with_parameters([](KVX10AXIS_typ& p) {
    p.homing.search_speed = 200;
    p.homing.trigger_speed = 10;
    p.homing.acceleration = 1000;
  });
  auto& plant = described.plant_as<host::AxisPlant>();
  plant.mechanics.reference_switch = host::Zone{.from = switch_from};
  power_on();
  auto& home = add(MC_Home, {.Position = 5, .HomingMode = HomingMode::ReferenceSwitch});
  ASSERT_EQ(execute(home), Outcome::done());
  run_cycles(2);
  EXPECT_EQ(axis.homing.mode, 1) << "the drive's mode of the reference switch";
  EXPECT_EQ(axis.homing.homed, 1);
  // The encoder counts whole drive units, and a cycle at the trigger speed travels 0.01 units.
  const double edge = position() - (plant.position() - switch_from) / units_factor;
  EXPECT_NEAR(edge, 5, 0.1 + 0.02);
}

/// An axis that keeps its position in a retained record.
struct Restore : Home, testing::WithParamInterface<bool> {
  EndlessPosRecord record{};  ///< Retained: it outlives the restarts.

  void attach() {
    EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  }

  Outcome home(HomingMode mode, float position = 0) {
    return execute(MC_Home, {.Position = position, .HomingMode = mode});
  }
};

TEST_P(Restore, TheRecordBringsThePositionBackAfterARestart) {
  if (GetParam()) described.with_servo_plant();
  power_on();
  attach();
  ASSERT_EQ(home(HomingMode::Direct, 123.4F), Outcome::done());
  run_cycles(2);
  EXPECT_NEAR(position(), 123.4, 0.05);

  restart();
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
  if (GetParam()) described.with_servo_plant();
  power_on();
  attach();
  ASSERT_EQ(home(HomingMode::Direct, 10), Outcome::done());
  const EndlessPosRecord good = record;
  record.a.crc ^= 1;
  ASSERT_EQ(home(HomingMode::Restore), Outcome::done());
  EXPECT_EQ(record.a.crc, record.b.crc);
  EXPECT_NEAR(position(), 10, 0.05);

  // Attached without a good copy, the record is no longer kept current.
  record = good;
  record.a.crc ^= 1;
  record.b.crc ^= 1;
  attach();
  writes.clear();
  EXPECT_EQ(home(HomingMode::Restore), Outcome::failed(ErrorCode::PermanentMemoryInvalid));
  EXPECT_THAT(writes, testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SimulatedAndWithEncoder, Restore, testing::Bool());

}  // namespace
}  // namespace kvx10::test
