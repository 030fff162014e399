// The smallest program that moves an axis: switch the controller on, declare the present position
// to be 0, and move to 100 units.

#include <cstdio>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;
using kvx10::host::Controller;
using kvx10::host::Machine;

int main() {
  KVX10AXIS_typ feeder{};

  Machine machine;
  machine.add_axis("Feeder", feeder).on_software_drive(/*node*/ 1);
  Controller plc{machine};

  MC_Power_typ power{.Axis = &feeder, .Enable = true};
  MC_Home_typ home{.Axis = &feeder, .Position = 0, .HomingMode = kvx10::HomingMode::Direct};
  MC_MoveAbsolute_typ move{
      .Axis = &feeder, .Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100};
  MC_ReadActualPosition_typ position{.Axis = &feeder, .Enable = true};

  // The application's cyclic program: every block is called in every cycle.
  plc.add_program(kvx10::host::TaskClass{1}, [&] {
    MC_Power(&power);
    home.Execute = power.Status;
    MC_Home(&home);
    move.Execute = home.Done;
    MC_MoveAbsolute(&move);
    MC_ReadActualPosition(&position);
  });

  if (!plc.run_until([&] { return move.Done || move.Error || home.Error || power.Error; }, 30s) ||
      !move.Done) {
    std::printf("The move did not end: error %u\n%s", static_cast<unsigned>(move.ErrorID),
                plc.log_text().c_str());
    return 1;
  }
  std::printf("At %.1f units after %.3f s\n", double{position.Position},
              std::chrono::duration<double>(plc.now()).count());
  return 0;
}
