// Two axes move while the host's recorder writes what they do to a CSV file, one row a cycle:
// a servo axis on the software drive with a motor behind it, and a conveyor on a POWERLINK drive.
//
//     recording [file.csv]

#include <cstdio>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/recorder.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;
using kvx10::host::Signal;

int main(int argc, char** argv) {
  const char* csv = argc > 1 ? argv[1] : "recording.csv";
  KVX10AXIS_typ servo{};
  KVX10AXIS_typ conveyor{};

  kvx10::host::Machine machine;
  machine.add_axis("Servo", servo).on_software_drive(/*node*/ 1).with_servo_plant();
  machine.add_axis("Conveyor", conveyor).on_powerlink(/*node*/ 1);
  kvx10::host::Controller plc{machine};

  kvx10::host::Recorder recorder{plc, csv};
  recorder
      .record(machine.axis("Servo"), {Signal::SetPosition, Signal::ActualPosition, Signal::LagError,
                                      Signal::State, Signal::LoadPosition})
      .record(machine.axis("Conveyor"), {Signal::MonitorPosition, Signal::State});

  struct Axis {
    MC_Power_typ power;
    MC_Home_typ home;
    MC_MoveAbsolute_typ move;
  } axes[] = {
      {{.Axis = &servo, .Enable = true},
       {.Axis = &servo, .HomingMode = kvx10::HomingMode::Direct},
       {.Axis = &servo,
        .Position = 2000,
        .Velocity = 4000,
        .Acceleration = 20000,
        .Deceleration = 20000}},
      {{.Axis = &conveyor, .Enable = true},
       {.Axis = &conveyor, .HomingMode = kvx10::HomingMode::Direct},
       {.Axis = &conveyor,
        .Position = 1000,
        .Velocity = 1000,
        .Acceleration = 5000,
        .Deceleration = 5000}},
  };
  plc.add_program(kvx10::host::TaskClass{1}, [&] {
    for (Axis& axis : axes) {
      MC_Power(&axis.power);
      axis.home.Execute = axis.power.Status;
      MC_Home(&axis.home);
      axis.move.Execute = axis.home.Done;
      MC_MoveAbsolute(&axis.move);
    }
  });
  const bool done = plc.run_until([&] { return axes[0].move.Done && axes[1].move.Done; }, 10s);
  std::printf("%zu rows of both axes are in %s.\n", recorder.rows(), csv);
  return done && recorder.problems().empty() ? 0 : 1;
}
