// The loadable module, started and served by the NC manager.

#include <kvx10/gdv_config.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/platform/nc_service.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

class DriveModule : public AxisRig {
 protected:
  /// Homes where the load stands, and returns how far it has gone after a move of 500 units.
  double travel_of_a_move() {
    make_ready();
    EXPECT_EQ(
        execute(MC_MoveAbsolute,
                {.Position = 500, .Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000}),
        Outcome::done());
    run_for(300ms);
    return described.plant_as<host::AxisPlant>().position() / units_factor;
  }

  KVX10AXIS_typ second{};
};

TEST_F(DriveModule, TwoNodesBootAndKeepTheirOwnValues) {
  machine.add_axis("Second", second).on_software_drive(2);
  ASSERT_TRUE(plc().run_until_axes_ready()) << plc().log_text();
  EXPECT_EQ(read_par<std::uint16_t>(ParId::BootState, &second), 32);

  write_par(ParId::UserInteger1, 11);
  write_par(ParId::UserInteger1, 22, &second);
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 11);
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1, &second), 22);
}

TEST_F(DriveModule, MovesTheDefaultServo) {
  described.with_servo_plant();
  EXPECT_NEAR(travel_of_a_move(), 500, 0.2);
}

TEST_F(DriveModule, MovesTheDefaultStepper) {
  described.with_stepper_plant();
  machine.add_axis("Second", second).on_software_drive(2).with_stepper_plant();
  EXPECT_NEAR(travel_of_a_move(), 500, 0.2);
}

TEST_F(DriveModule, StartsAfreshAfterARestart) {
  write_par(ParId::UserInteger1, 11);
  restart();
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 0);
}

TEST_F(DriveModule, LogsWhenItCannotAskForItsConfiguration) {
  switch_controller_on(host::Start::PlatformOnly);
  plc().hide_symbol("ncalloc");
  plc().start_libraries();
  const host::LogEntry* entry = plc().logged("KvxGdv: pGDV_NcCfg access function not available");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->number, 10560);
}

TEST_F(DriveModule, PrefersAMotionFrameworkAndWithdrawsAtItsExit) {
  static GdvNcCfg config;
  config = {};
  switch_controller_on(host::Start::PlatformOnly);
  plc().export_symbol(platform::symbols::wmcGetGdvCfgPtr,
                      [](std::uint16_t, std::uint16_t, void*& record) {
                        record = &config;
                        return platform::status::ok;
                      });
  plc().start_libraries();
  EXPECT_EQ(config.marker, 0x3143);
  ASSERT_TRUE(config.start);

  const std::uint32_t time_us = 0;
  config.time_us = &time_us;
  EXPECT_EQ(config.start(nullptr), 11);
  EXPECT_EQ(config.start(&config), 0);
  EXPECT_TRUE(config.cyclic);
  plc().stop_libraries();
  EXPECT_FALSE(config.start || config.cyclic);
}

}  // namespace
}  // namespace kvx10::test
