// The mistakes that the troubleshooting table in docs/ explains, with what each one shows.

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// One axis that powers, homes unless told not to, and moves to 100, while `MC_ReadAxisError`
/// shows its records with their English texts and `MC_ReadStatus` its state.
class Mistakes : public testing::Test {
 protected:
  Mistakes() { machine.add_axis("Feeder", feeder).on_software_drive(1); }

  void start(KVX10AXIS_typ& target, float velocity = 50, bool homing = true) {
    power = {.Axis = &target, .Enable = true};
    home = {.Axis = &target, .HomingMode = HomingMode::Direct};
    move = {.Axis = &target,
            .Position = 100,
            .Velocity = velocity,
            .Acceleration = 100,
            .Deceleration = 100};
    errors = {.Axis = &target, .DataAddress = text, .DataLength = sizeof text};
    std::strcpy(errors.DataObjectName, "$$DgxEtxEn");
    errors.Enable = true;
    status = {.Axis = &target, .Enable = true};
    plc.emplace(machine);
    target.message.text.columns = 80;  // the start clears the axis structure
    plc->add_program(TaskClass{1}, [&, homing] {
      MC_Power(&power);
      home.Execute = homing && power.Status;
      MC_Home(&home);
      move.Execute = power.Status && (!homing || home.Done);
      MC_MoveAbsolute(&move);
      MC_ReadAxisError(&errors);
      MC_ReadStatus(&status);
    });
  }

  void run(KVX10AXIS_typ& target, float velocity = 50, bool homing = true) {
    start(target, velocity, homing);
    plc->run_for(5s);
  }

  /// The records as `MC_ReadAxisError` shows them one after the other, each acknowledged in turn:
  /// its number, then its text with the blanks that pad the lines squeezed to one.
  std::vector<std::string> shown_records() {
    std::vector<std::string> shown;
    for (int record = 0; record < 8 && errors.AxisErrorCount != 0; ++record) {
      std::istringstream words{std::string{text, strnlen(text, sizeof text)}};
      std::string line = std::to_string(static_cast<unsigned>(errors.AxisErrorID));
      for (std::string word; words >> word;) line += ' ' + word;
      shown.push_back(line);
      errors.Acknowledge = true;
      plc->run_for(10ms);
      errors.Acknowledge = false;
      plc->run_for(10ms);
    }
    return shown;
  }

  KVX10AXIS_typ feeder{};
  Machine machine;
  std::optional<Controller> plc;
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_ReadAxisError_typ errors{};
  MC_ReadStatus_typ status{};
  char text[240]{};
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
  EXPECT_THAT(
      shown_records(),
      ElementsAre("5026 Basis movements: Start movement with absolute target position Basis "
                  "movement parameters (with override) exceed speed limit value",
                  "29217 Invalid input parameter PLCopen_FB: FB_MC_MoveAbsolute"));
}

TEST_F(Mistakes, ATargetBeyondASoftwareEndIsTheDrivesError) {
  machine.axis("Feeder").with_parameters([](auto& p) { p.limits.positive_software_end = 50; });
  run(feeder);
  EXPECT_EQ(move.ErrorID, ErrorCode::InvalidInput);
  EXPECT_EQ(feeder.message.current.number, ErrorCode{5001});
}

// A configured node that does not answer holds up the start of the whole network, the other
// drives included, until its time-out of 45 s; then its blocks lose the drive.
TEST_F(Mistakes, AnAbsentNodeTimesOutTheStartAfter45Seconds) {
  KVX10AXIS_typ conveyor{};
  machine.add_axis("Conveyor", conveyor).on_powerlink(3);
  machine.powerlink().drive(3).plugged_in = false;
  start(conveyor);

  plc->run_for(44s);
  EXPECT_TRUE(power.Busy);
  EXPECT_FALSE(power.Error);
  EXPECT_NE(feeder.network.phase, NetPhase::Running);
  EXPECT_THAT(shown_records(), IsEmpty());

  plc->run_for(2s);
  EXPECT_TRUE(power.Error);
  EXPECT_EQ(power.ErrorID, ErrorCode::CommunicationLost);
  EXPECT_TRUE(status.Errorstop);
  EXPECT_EQ(feeder.network.phase, NetPhase::Running);
  EXPECT_THAT(shown_records(),
              ElementsAre("29265 Loss of communication with the drive PLCopen_FB: FB_MC_Power",
                          "32280 Timeout for enable of acyclic network communication Timeout "
                          "[sec]: 45"));

  // Plugged in, the node starts by itself; a reset and a new power-on bring the axis back.
  plc->drive(3).plug_in();
  MC_Reset_typ reset{.Axis = &conveyor};
  plc->add_program(TaskClass{1}, [&] { MC_Reset(&reset); });
  plc->run_for(10s);
  EXPECT_EQ(conveyor.network.phase, NetPhase::Running);
  reset.Execute = true;
  power.Enable = false;
  plc->run_for(100ms);
  EXPECT_TRUE(reset.Done);
  power.Enable = true;
  plc->run_for(100ms);
  EXPECT_TRUE(power.Status);
}

}  // namespace
}  // namespace kvx10::host
