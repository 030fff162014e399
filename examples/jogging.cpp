// Jogging within a window: while the operator holds the plus button, the axis travels up to the
// window's upper end and rests exactly there. Releasing the button halts it at once.

#include <cstdio>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;

int main() {
  KVX10AXIS_typ slide{};

  kvx10::host::Machine machine;
  machine.add_axis("Slide", slide).on_software_drive(1);
  kvx10::host::Controller plc{machine};

  MC_Power_typ power{.Axis = &slide, .Enable = true};
  MC_Home_typ home{.Axis = &slide, .HomingMode = kvx10::HomingMode::Direct};
  MC_QX_JogLimitPosition_typ jog{.Axis = &slide,
                                 .Velocity = 100,
                                 .Acceleration = 1000,
                                 .Deceleration = 1000,
                                 .FirstPosition = 0,
                                 .LastPosition = 200};
  MC_ReadActualPosition_typ position{.Axis = &slide, .Enable = true};
  bool plus_button = false;  // the operator's button

  plc.add_program(kvx10::host::TaskClass{1}, [&] {
    MC_Power(&power);
    home.Execute = power.Status;
    MC_Home(&home);
    jog.Enable = home.Done;
    jog.JogPositive = plus_button;
    MC_QX_JogLimitPosition(&jog);
    MC_ReadActualPosition(&position);
  });
  if (!plc.run_until([&] { return jog.Active; }, 10s)) return 1;

  // Held for a second, then released: the axis halts short of the window's end.
  plus_button = true;
  plc.run_for(1s);
  plus_button = false;
  plc.run_for(500ms);
  std::printf("Released after 1 s: at %.1f units\n", double{position.Position});

  // Held until the axis rests at the end of the window.
  plus_button = true;
  if (!plc.run_until([&] { return jog.LimitReached; }, 10s)) return 1;
  std::printf("Held: rests at %.1f units, LimitReached %d\n", double{position.Position},
              jog.LimitReached);
  return position.Position == 200 && !jog.Error ? 0 : 1;
}
