#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/host/plants.hpp>

namespace kvx10::host {
namespace {

template <class Pv>
Pv& variable(const std::vector<Variable>& variables, const std::string& name) {
  for (const Variable& variable : variables) {
    if (variable.name == name) return *static_cast<Pv*>(variable.address);
  }
  throw std::out_of_range{name};
}

TEST(AxisPlant, FollowsMechanicsThatChangeWhileItRuns) {
  ServoPlant plant;
  const std::vector<Variable> variables = plant.connect("Axis");
  const auto& encoder = variable<GdvEncoder32Pv>(variables, "Axis_Enc1");
  const auto& digital = variable<GdvDigitalIoPv>(variables, "Axis_DiDo");
  const auto step_by = [&](double distance) {
    plant.push(distance);
    plant.step(Duration{1000}, Duration{1000});
  };
  step_by(100);
  EXPECT_EQ(encoder.counter, 100U);

  plant.change_mechanics([](Mechanics& mechanics) {
    mechanics.travel = {.from = -50, .to = 150};
    mechanics.positive_end_switch = 120;
    mechanics.reference_switch = Zone{130, 140};
    mechanics.encoder.increments_per_unit = 4;
  });
  step_by(35);
  EXPECT_EQ(encoder.counter, 540U);
  EXPECT_TRUE(digital.positive_end_switch && digital.reference_switch);
  EXPECT_FALSE(plant.brake_holds());

  plant.change_mechanics([](Mechanics& mechanics) { mechanics.brake = BrakeSettings{}; });
  step_by(100);
  EXPECT_EQ(plant.position(), 150) << "at the hard stop";
  EXPECT_FALSE(digital.reference_switch);
  EXPECT_TRUE(plant.brake_holds());
  EXPECT_EQ(plant.mechanics().travel.to, 150);
}

TEST(AxisPlant, AnEncodersCounterStartsAgainAtTheEndOfItsCountingRange) {
  ServoPlant plant{{.encoder = {.counting_range = 1000}}};
  const std::vector<Variable> variables = plant.connect("Axis");
  const auto& encoder = variable<GdvEncoder32Pv>(variables, "Axis_Enc1");
  for (const auto& [distance, counter] : {std::pair{999.0, 999U}, {2.0, 1U}, {-1003.0, 998U}}) {
    plant.push(distance);
    plant.step(Duration{1000}, Duration{1000});
    EXPECT_EQ(encoder.counter, counter) << "at " << plant.position();
  }
  plant.change_mechanics([](Mechanics& mechanics) { mechanics.encoder.counting_range = 0; });
  plant.step(Duration{2000}, Duration{1000});
  EXPECT_EQ(encoder.counter, 0xFFFFFFFEU) << "the range of the variable";
}

}  // namespace
}  // namespace kvx10::host
