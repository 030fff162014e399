// The mistakes that the troubleshooting table in docs/ explains, with what each one shows.

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;

/// One axis that powers, homes unless told not to, and moves to 100.
class Mistakes : public testing::Test {
 protected:
  Mistakes() { machine.add_axis("Feeder", feeder).on_software_drive(1); }

  void run(KVX10AXIS_typ& target, float velocity = 50, bool homing = true) {
    power = {.Axis = &target, .Enable = true};
    home = {.Axis = &target, .HomingMode = HomingMode::Direct};
    move = {.Axis = &target,
            .Position = 100,
            .Velocity = velocity,
            .Acceleration = 100,
            .Deceleration = 100};
    plc.emplace(machine);
    plc->add_program(TaskClass{1}, [&, homing] {
      MC_Power(&power);
      home.Execute = homing && power.Status;
      MC_Home(&home);
      move.Execute = power.Status && (!homing || home.Done);
      MC_MoveAbsolute(&move);
    });
    plc->run_for(5s);
  }

  KVX10AXIS_typ feeder{};
  Machine machine;
  std::optional<Controller> plc;
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
};

TEST_F(Mistakes, AnAxisThatIsNotDeployedIsInvalid) {
  KVX10AXIS_typ undeployed{};
  run(undeployed);
  EXPECT_TRUE(power.Error);
  EXPECT_EQ(power.ErrorID, ErrorCode::AxisStructureInvalid);
}

TEST_F(Mistakes, AMoveBeforeHomingIsRefused) {
  run(feeder, 50, /*homing*/ false);
  EXPECT_TRUE(move.Error);
  EXPECT_EQ(move.ErrorID, ErrorCode::AxisNotHomed);
}

TEST_F(Mistakes, ASpeedAboveTheLimitIsTheDrivesError) {
  run(feeder, 1e7F);
  EXPECT_TRUE(move.Error);
  EXPECT_EQ(move.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(feeder.message.current.number, ErrorCode::SpeedExceedsLimit);
}

TEST_F(Mistakes, ATargetBeyondASoftwareEndIsTheDrivesError) {
  machine.axis("Feeder").with_parameters([](auto& p) { p.limits.positive_software_end = 50; });
  run(feeder);
  EXPECT_EQ(move.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(feeder.message.current.number, ErrorCode{5001});
}

}  // namespace
}  // namespace kvx10::host
