// An absolute encoder whose range is shorter than the travel, and a retained record that gives the
// axis its position back after the controller has been off.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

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

/// The power fails while a cycle updates the retained record of a moving axis: after any byte
/// that the update stores, in either order within a copy, copy A before copy B.
struct TornRecord : AxisRig {
  using Image = std::array<std::uint8_t, sizeof(EndlessPosRecord)>;

  EndlessPosRecord record{};  ///< Retained: it outlives the restarts.

  /// The 16-bit counter of `EndlessRestore`, whose range is shorter than the travel.
  TornRecord() {
    described.with_parameter_table("encoder16", {{ParId::Encoder1Increments, "65536"}})
        .with_plant(std::make_shared<host::ServoPlant>(
            host::Mechanics{.encoder = {.type = GdvIfType::Encoder16,
                                        .increments_per_unit = 65536 / 10'000.0,
                                        .increments_per_revolution = 65536}}));
  }

  void attach() {
    ASSERT_EQ(execute(MC_QX_InitEndlessPosition, {.DataAddress = &record}), Outcome::done());
  }

  /// The record as the block that attaches it has repaired it, before any cycle updates it.
  EndlessPosRecord attach_and_read() {
    auto& init = add(MC_QX_InitEndlessPosition, {.DataAddress = &record});
    init.Execute = true;
    std::optional<EndlessPosRecord> repaired;
    const auto observer = plc().add_observer(host::TaskClass{1}, [&] {
      if (!repaired && init.Done) repaired = record;
    });
    EXPECT_TRUE(run_until([&] { return repaired || init.Error; }));
    plc().remove_program(observer);
    return repaired.value_or(EndlessPosRecord{});
  }

  /// The record before and after one cycle's update, while the axis moves.
  std::pair<Image, Image> one_update() {
    power_on();
    attach();
    EXPECT_EQ(execute(MC_Home, {.Position = 0, .HomingMode = HomingMode::Direct}), Outcome::done());
    auto& move =
        add(MC_MoveVelocity, {.Velocity = 100, .Acceleration = 1000, .Deceleration = 1000});
    trigger(move);
    run_for(200ms);
    std::vector<Image> images;
    const auto observer = plc().add_observer(
        host::TaskClass{1}, [&] { images.push_back(std::bit_cast<Image>(record)); });
    run_cycles(2);
    plc().remove_program(observer);
    EXPECT_GE(images.size(), 2U);
    EXPECT_NE(images[0], images[1]) << "the record did not change";
    return {images[0], images[1]};
  }

  /// The orders in which an update may store the bytes of the record.
  static std::vector<std::vector<std::size_t>> store_orders() {
    constexpr std::size_t copy = sizeof(EndlessPosition);
    std::vector<std::size_t> ascending(2 * copy);
    std::iota(ascending.begin(), ascending.end(), 0);
    std::vector<std::size_t> descending = ascending;
    std::reverse(descending.begin(), descending.begin() + copy);
    std::reverse(descending.begin() + copy, descending.end());
    return {ascending, descending};
  }
};

TEST_F(TornRecord, TheRestoreGivesTheOldPositionOrTheNewOne) {
  const auto [before, after] = one_update();
  const EndlessPosition old_copy = std::bit_cast<EndlessPosRecord>(before).a;
  const EndlessPosition new_copy = std::bit_cast<EndlessPosRecord>(after).a;
  const auto same = [](const EndlessPosition& x, const EndlessPosition& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
  };
  unsigned old_ones = 0;
  unsigned new_ones = 0;
  for (const auto& order : store_orders()) {
    for (std::size_t stored = 0; stored <= order.size(); ++stored) {
      Image torn = before;
      for (std::size_t i = 0; i < stored; ++i) torn[order[i]] = after[order[i]];
      record = std::bit_cast<EndlessPosRecord>(torn);
      restart();
      const EndlessPosRecord restored = attach_and_read();
      EXPECT_TRUE(same(restored.a, restored.b)) << "after " << stored << " bytes";
      old_ones += same(restored.a, old_copy);
      new_ones += same(restored.a, new_copy);
      EXPECT_TRUE(same(restored.a, old_copy) || same(restored.a, new_copy))
          << "after " << stored << " bytes the record holds " << restored.a.position << ", not "
          << old_copy.position << " or " << new_copy.position;
    }
  }
  EXPECT_GT(old_ones, 0U);
  EXPECT_GT(new_ones, 0U);
}

}  // namespace
}  // namespace kvx10::test
