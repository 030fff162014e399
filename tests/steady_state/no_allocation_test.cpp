// Once the controller has started, its cycles take no memory: neither from the heap nor from the
// platform, while the axes switch on, home, move, stop and switch off, and send their set
// positions.
//
// The heap is counted by replacing the global allocation functions of this program, which the
// loaded modules call as well. The program has this one test so that nothing else is counted.
// The axes run on software drives, so that all three modules work in the task classes; an
// emulated POWERLINK drive stands for a device on the wire and records every request it gets.

#include <cstdlib>
#include <new>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace {

std::size_t heap_allocations = 0;

void* counted_allocation(std::size_t size, std::size_t alignment) {
  ++heap_allocations;
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  void* memory = alignment <= alignof(std::max_align_t)
                     ? std::malloc(size == 0 ? 1 : size)
                     : std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
  if (memory == nullptr) throw std::bad_alloc{};
  return memory;
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size, 1); }
void* operator new[](std::size_t size) { return counted_allocation(size, 1); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;

/// What an application does with one axis, step by step.
struct AxisProgram {
  KVX10AXIS_typ axis{};
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_Stop_typ stop{};
  MC_ReadActualPosition_typ position{};
  DriveStatusRecord record{};
  MC_QX_ReadDriveStatus_typ status{};
  MC_QX_AxisErrorCollector_typ errors{};
  MC_QX_InitSendParID_typ send{};
  MC_QX_ReceiveParIDOnPLC_typ sent{};

  void connect() {
    power = {.Axis = &axis};
    home = {.Axis = &axis, .HomingMode = HomingMode::Direct};
    move = {.Axis = &axis,
            .Position = 20000,
            .Velocity = 10000,
            .Acceleration = 100000,
            .Deceleration = 100000};
    stop = {.Axis = &axis, .Deceleration = 100000};
    position = {.Axis = &axis, .Enable = true};
    status = {.Axis = &axis, .DataAddress = &record, .Enable = true};
    errors = {.Axis = kvx10::whole_network, .Enable = true};
    send = {.Axis = &axis, .ParID = ParId::SetPosition, .Execute = true};
    sent = {
        .Axis = &axis, .ParID = ParId::SetPosition, .Mode = ReceiveMode::Position, .Enable = true};
  }

  void cycle() {
    MC_Power(&power);
    MC_Home(&home);
    MC_MoveAbsolute(&move);
    MC_Stop(&stop);
    MC_ReadActualPosition(&position);
    MC_QX_ReadDriveStatus(&status);
    MC_QX_AxisErrorCollector(&errors);
    MC_QX_InitSendParID(&send);
    if (send.Done) MC_QX_ReceiveParIDOnPLC(&sent);
  }

  [[nodiscard]] bool failed() const {
    return power.Error || home.Error || move.Error || stop.Error || position.Error ||
           status.Error || errors.Error || send.Error || sent.Error;
  }
};

class SteadyState : public testing::Test {
 protected:
  SteadyState() {
    for (AxisProgram& program : programs) program.connect();
    machine.add_axis("Simulated", programs[0].axis).on_software_drive(1);
    machine.add_axis("Servo", programs[1].axis).on_software_drive(2).with_servo_plant();
    machine.add_axis("Stepper", programs[2].axis).on_software_drive(3).with_stepper_plant();
  }

  /// Runs cycle by cycle, so that waiting itself creates nothing, until every axis shows `done`.
  template <class Done>
  bool cycle_until(Controller& plc, Done done, int max_cycles = 5000) {
    for (int cycles = 0; cycles < max_cycles; ++cycles) {
      bool all = true;
      for (const AxisProgram& program : programs) all = all && done(program);
      if (all) return true;
      plc.run_cycles(1);
    }
    return false;
  }

  AxisProgram programs[3];
  Machine machine;
};

TEST_F(SteadyState, NoTaskClassTakesMemoryWhileAxesSwitchOnHomeMoveAndStop) {
  Controller plc{machine};
  plc.add_program(TaskClass{1}, [this] {
    for (AxisProgram& program : programs) program.cycle();
  });
  ASSERT_TRUE(plc.run_until_axes_ready()) << plc.log_text();
  ASSERT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return each.axis.initialised != 0; }));
  plc.run_cycles(10);

  const std::size_t heap_before = heap_allocations;
  const MemoryUse platform_before = plc.memory_use();

  for (AxisProgram& program : programs) program.power.Enable = true;
  EXPECT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return each.power.Status; }));
  for (AxisProgram& program : programs) program.home.Execute = true;
  EXPECT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return each.home.Done; }));
  for (AxisProgram& program : programs) program.move.Execute = true;
  EXPECT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return each.move.Done; }));

  // A second move, stopped half way.
  for (AxisProgram& program : programs) {
    program.move.Execute = false;
    program.move.Position = 0;
  }
  plc.run_cycles(1);
  for (AxisProgram& program : programs) program.move.Execute = true;
  plc.run_cycles(1000);
  for (AxisProgram& program : programs) program.stop.Execute = true;
  EXPECT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return each.stop.Done; }));
  for (AxisProgram& program : programs) {
    program.stop.Execute = false;
    program.power.Enable = false;
  }
  EXPECT_TRUE(cycle_until(plc, [](const AxisProgram& each) { return !each.power.Status; }));
  plc.run_cycles(10);

  const std::size_t heap_allocations_in_cycles = heap_allocations - heap_before;
  const MemoryUse platform_after = plc.memory_use();
  for (const AxisProgram& program : programs) {
    EXPECT_FALSE(program.failed()) << program.axis.identity.name;
    EXPECT_TRUE(program.move.CommandAborted) << program.axis.identity.name;
    EXPECT_TRUE(program.sent.Valid) << program.axis.identity.name;
  }
  EXPECT_EQ(heap_allocations_in_cycles, 0U);
  EXPECT_EQ(platform_after.allocations, platform_before.allocations);
  EXPECT_EQ(platform_after.bytes, platform_before.bytes);
}

}  // namespace
}  // namespace kvx10::host
