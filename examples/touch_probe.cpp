// A touch probe: a sensor on trigger input 1 sees a mark on the moving axis, and the drive latches
// the position at the sensor's rising edge, from its time stamp rather than from the cycle.

#include <cstdio>
#include <memory>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;

int main() {
  KVX10AXIS_typ conveyor{};

  // Ten drive units make a unit of the axis. The mark passes the sensor from 375.5 to 400 units of
  // the axis; the plant counts in drive units.
  kvx10::host::Mechanics mechanics;
  mechanics.triggers[0].mark = kvx10::host::Zone{3755, 4000};
  kvx10::host::Machine machine;
  machine.add_axis("Conveyor", conveyor)
      .on_software_drive(1)
      .with_plant(std::make_shared<kvx10::host::ServoPlant>(mechanics))
      .with_period(0, 10);
  kvx10::host::Controller plc{machine};

  MC_Power_typ power{.Axis = &conveyor, .Enable = true};
  MC_Home_typ home{.Axis = &conveyor, .HomingMode = kvx10::HomingMode::Direct};
  MC_MoveVelocity_typ move{
      .Axis = &conveyor, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000};
  MC_TouchProbe_typ probe{
      .Axis = &conveyor,
      .TriggerInput = {.TriggerSource = kvx10::TriggerSource::Trigger1,
                       .TriggerEdge = kvx10::TriggerEdge::Rising,
                       .TriggerPositionSource = kvx10::TriggerPositionSource::ActualPosition,
                       .TriggerSlot = 1}};
  MC_Stop_typ stop{.Axis = &conveyor, .Deceleration = 1000};

  plc.add_program(kvx10::host::TaskClass{1}, [&] {
    MC_Power(&power);
    home.Execute = power.Status;
    MC_Home(&home);
    probe.Execute = home.Done;  // armed before the axis moves
    MC_TouchProbe(&probe);
    move.Execute = probe.Busy;
    MC_MoveVelocity(&move);
    stop.Execute = probe.Done;
    MC_Stop(&stop);
  });

  if (!plc.run_until([&] { return stop.Done || probe.Error || move.Error; }, 10s)) return 1;
  std::printf("The mark passed the sensor at %.2f units.\n", double{probe.RecordedPosition});
  return probe.RecordedPosition > 375.3F && probe.RecordedPosition < 375.7F ? 0 : 1;
}
