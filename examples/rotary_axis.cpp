// A rotary table that keeps its position over a restart, also when it is turned meanwhile. Its
// period is 360 degrees, in tenths of a degree on the drive. The position lives in a retained
// record, attached to the axis after every start; homing with `Restore` then takes it back without
// moving, from the encoder's count.

#include <cstdio>
#include <memory>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;

namespace {

KVX10AXIS_typ table{};
EndlessPosRecord kept{};  // retained: it outlives a power failure

struct Program {
  MC_Power_typ power{.Axis = &table, .Enable = true};
  MC_QX_InitEndlessPosition_typ attach{.Axis = &table, .DataAddress = &kept, .Execute = true};
  MC_Home_typ home{.Axis = &table};
  MC_MoveAbsolute_typ move{
      .Axis = &table, .Velocity = 90, .Acceleration = 360, .Deceleration = 360};
  MC_ReadActualPosition_typ position{.Axis = &table, .Enable = true};

  void cycle() {
    MC_QX_InitEndlessPosition(&attach);
    MC_Power(&power);
    home.Execute = power.Status && attach.Done;
    MC_Home(&home);
    MC_MoveAbsolute(&move);
    MC_ReadActualPosition(&position);
  }
};

}  // namespace

int main() {
  kvx10::host::Machine machine;
  // An absolute encoder on the table's shaft: 65536 increments in one turn of 3600 drive units,
  // a count that it keeps while the controller is off.
  auto plant = std::make_shared<kvx10::host::ServoPlant>(
      kvx10::host::Mechanics{.encoder = {.type = kvx10::GdvIfType::Encoder16,
                                         .increments_per_unit = 65536.0 / 3600,
                                         .increments_per_revolution = 65536}});
  machine.add_axis("Table", table)
      .on_software_drive(1)
      .with_plant(plant)
      .with_period(3600, 10)
      .with_parameter_table("encoder", {{kvx10::ParId::Encoder1Increments, "65536"}})
      .with_parameters([](KVX10AXIS_typ& axis) { axis.encoder.units = 3600; });
  kvx10::host::Controller plc{machine};

  // The first start: home where the table stands, then turn it a quarter.
  auto program = std::make_unique<Program>();
  program->home.HomingMode = kvx10::HomingMode::Direct;
  auto id = plc.add_program(kvx10::host::TaskClass{1}, [&] { program->cycle(); });
  if (!plc.run_until([&] { return program->home.Done; }, 10s)) return 1;
  program->move.Position = 90.0F;
  program->move.Execute = true;
  if (!plc.run_until([&] { return program->move.Done; }, 10s)) return 1;
  plc.run_for(1s);
  std::printf("Before the restart: %.2f degrees\n", double{program->position.Position});

  // A power failure, during which someone turns the table by hand by 45 degrees. The blocks start
  // afresh; only the retained record and the machine stay.
  plc.remove_program(id);
  plc.restart();
  plant->push(450);
  program = std::make_unique<Program>();
  program->home.HomingMode = kvx10::HomingMode::Restore;
  id = plc.add_program(kvx10::host::TaskClass{1}, [&] { program->cycle(); });
  if (!plc.run_until([&] { return program->home.Done || program->home.Error; }, 10s)) return 1;
  plc.run_for(10ms);
  std::printf("After the restart:  %.2f degrees\n", double{program->position.Position});
  return program->home.Done && program->position.Position == 135.0F ? 0 : 1;
}
