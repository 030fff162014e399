// The smallest program that moves an axis: switch the controller on, declare the present position
// to be 0, and move to 100 units.

#include <cstdio>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;

int main() {
  KVX10AXIS_typ feeder{};

  kvx10::host::Machine machine;
  machine.add_axis("Feeder", feeder).on_software_drive(/*node*/ 1);
  kvx10::host::Controller plc{machine};

  MC_Power_typ power{.Axis = &feeder, .Enable = true};
  MC_Home_typ home{.Axis = &feeder, .Position = 0, .HomingMode = kvx10::HomingMode::Direct};
  MC_MoveAbsolute_typ move{
      .Axis = &feeder, .Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100};
  MC_ReadActualPosition_typ position{.Axis = &feeder, .Enable = true};

  plc.add_program(kvx10::host::TaskClass{1}, [&] {  // the application's cyclic program
    MC_Power(&power);
    home.Execute = power.Status;
    MC_Home(&home);
    move.Execute = home.Done;
    MC_MoveAbsolute(&move);
    MC_ReadActualPosition(&position);
  });
  plc.run_until([&] { return move.Done || move.Error; }, 30s);
  std::printf("Feeder at %.1f units: Done %d, ErrorID %u\n", double{position.Position}, move.Done,
              static_cast<unsigned>(move.ErrorID));
  return move.Done ? 0 : 1;
}
