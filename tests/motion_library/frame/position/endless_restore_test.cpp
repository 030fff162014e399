// An absolute encoder whose range is shorter than the travel, and a retained record that gives the
// axis its position back after the controller has been off.

#include <cmath>
#include <memory>
#include <ostream>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct Setting {
  bool inverted;
  std::int32_t period;  ///< [drive units]

  friend std::ostream& operator<<(std::ostream& out, const Setting& setting) {
    return out << (setting.inverted ? "inverted" : "standard") << ", period " << setting.period;
  }
};

/// A 16-bit counter that makes 65536 increments in a revolution, which is 10000 drive units. The
/// machine starts at 0.35 of a range, so that 2.5 ranges later a turn of 0.3 crosses the wrap.
struct EndlessRestore : AxisRig, testing::WithParamInterface<Setting> {
  static constexpr double range = 10'000;  ///< [drive units]

  EndlessPosRecord record{};  ///< Retained: it outlives the restarts.
  host::AxisPlant* plant = nullptr;

  EndlessRestore() {
    const Setting setting = GetParam();
    described.with_servo_plant()
        .with_period(setting.period, units_factor)
        .with_parameter_table("encoder16", {{ParId::Encoder1Increments, "65536"}})
        .with_parameters([&](KVX10AXIS_typ& parameters) {
          if (setting.inverted) parameters.encoder.count_direction = CountDirection::Inverted;
        });
    described.with_plant(std::make_shared<host::ServoPlant>(
        host::Mechanics{.start_position = 0.35 * range,
                        .encoder = {.type = GdvIfType::Encoder16,
                                    .increments_per_unit = 65536 / range,
                                    .increments_per_revolution = 65536}}));
    plant = &described.plant_as<host::AxisPlant>();
  }

  /// Where the machine is, as the axis counts [drive units].
  [[nodiscard]] double machine_position(double homed_at) const {
    const double travel = plant->position() - homed_at;
    return GetParam().inverted ? -travel : travel;
  }

  void attach() {
    EXPECT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  }

  /// The drive's position, within the period on an axis that has one.
  [[nodiscard]] double shown(double position) const {
    const std::int32_t period = GetParam().period;
    return period == 0 ? position : position - period * std::floor(position / period);
  }
};

TEST_P(EndlessRestore, FindsThePositionThatTheAxisWasTurnedToWhileTheControllerWasOff) {
  power_on();
  attach();
  ASSERT_EQ(execute(MC_Home, {.Position = 0, .HomingMode = HomingMode::Direct}), Outcome::done());
  const double homed_at = plant->position();
  ASSERT_EQ(execute(MC_MoveAdditive, {.Distance = static_cast<float>(2.5 * range / units_factor),
                                      .Velocity = 2000,
                                      .Acceleration = 20'000,
                                      .Deceleration = 20'000}),
            Outcome::done());
  run_cycles(10);
  ASSERT_NEAR(machine_position(homed_at), 2.5 * range, 50);

  const double before = plant->position();
  plant->push(0.3 * range);
  restart();
  ASSERT_GT(std::floor(plant->position() / range), std::floor(before / range))
      << "the counter has wrapped";
  power_on();
  attach();
  ASSERT_EQ(execute(MC_Home, {.HomingMode = HomingMode::Restore}), Outcome::done());
  run_cycles(10);
  const double error = shown(axis.monitor.position) - shown(machine_position(homed_at));
  EXPECT_NEAR(std::remainder(error, GetParam().period == 0 ? 1e12 : GetParam().period), 0, 2)
      << "at " << axis.monitor.position << ", the machine at " << machine_position(homed_at);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, EndlessRestore,
                         testing::Values(Setting{false, 0}, Setting{true, 0}, Setting{false, 7200},
                                         Setting{true, 7200}));

}  // namespace
}  // namespace kvx10::test
