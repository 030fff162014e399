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

}  // namespace
}  // namespace kvx10::test
