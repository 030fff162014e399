/*
 * Starts the controller for a test and runs function blocks on it until they show a result. Nearly
 * every call goes through `plc()`, which switches the controller on at its first use and waits for
 * the axes. Blocks and the watch for drive writes are registered as cyclic programs, whose IDs are
 * kept so that `restart` can remove them.
 */
#include "support/axis_rig.hpp"

#include <algorithm>
#include <limits>
#include <ostream>

namespace kvx10::test {

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
  if (outcome == Outcome::none()) return out << "nothing";
  if (outcome.is_done) out << "done ";
  if (outcome.is_aborted) out << "aborted ";
  if (outcome.error != ErrorCode::None) out << "error " << to_underlying(outcome.error);
  return out;
}

// Follows the interface of the real axis, so an emulated drive has to be chosen before this call.
host::AxisDescription& AxisRig::use_virtual_axis() {
  host::AxisDescription& added =
      machine.add_virtual_axis("Virtual", virtual_axis).with_period(0, units_factor);
  return described.interface_kind == InterfaceKind::Powerlink ? added.on_powerlink(1)
                                                              : added.on_software_drive(1);
}

host::Controller& AxisRig::plc() {
  if (!plc_) {
    switch_controller_on();
    await_initialisation();
  }
  return *plc_;
}

void AxisRig::switch_controller_on(host::Start how) {
  plc_.emplace(machine, how);
  // Needs `plc_` to be set already: it registers a program through `plc()`, which would otherwise
  // switch the controller on again.
  watch_writes();
}

void AxisRig::watch_writes() {
  writes.clear();
  // The watch lives in the mutable lambda and so keeps its state from one cycle to the next.
  each_cycle([this, watch = DriveWriteWatch{}]() mutable { watch.collect(writes); });
}

void AxisRig::restart() {
  for (const platform::ProgramId program : programs_) plc().remove_program(program);
  programs_.clear();
  // The instance belonged to a program just removed, so the pointer would dangle.
  power = nullptr;
  plc().restart();
  // The old watch was removed with the other programs.
  watch_writes();
  await_initialisation();
}

void AxisRig::await_initialisation() {
  // Ready axes are not enough; the library must also have given each one a state. Axes without a
  // structure have none to wait for.
  const auto has_state = [](const host::AxisDescription& each) {
    return each.structure == nullptr || each.structure->plcopen_state != PlcopenState::Unknown;
  };
  EXPECT_TRUE(plc_->run_until_axes_ready()) << plc_->log_text();
  EXPECT_TRUE(plc_->run_until([&] { return std::ranges::all_of(machine.axes, has_state); }, 10s))
      << "error " << to_underlying(axis.message.current.number) << '\n'
      << plc_->log_text();
}

void AxisRig::each_cycle(std::function<void()> program) {
  programs_.push_back(plc().add_program(machine.nc_task_class, std::move(program)));
}

void AxisRig::power_on(KVX10AXIS_typ* which) {
  power = &add(MC_Power, {.Axis = which, .Enable = true});
  EXPECT_EQ(await(*power), Outcome::done());
}

void AxisRig::make_ready(float position, KVX10AXIS_typ* which) {
  power_on(which);
  EXPECT_EQ(
      execute(MC_Home, {.Axis = which, .Position = position, .HomingMode = HomingMode::Direct}),
      Outcome::done());
  run_cycles();
}

void AxisRig::access_par(void (*block)(MC_QX_ReadParID_typ*), ParId par_id, void* value,
                         KVX10AXIS_typ* which) {
  const MC_QX_ReadParID_typ inputs{
      .Axis = which, .ParID = par_id, .DataAddress = value, .DataType = ParTypeWord::any()};
  EXPECT_EQ(execute(block, inputs), Outcome::done())
      << "ParID " << to_underlying(par_id) << ", drive error "
      << to_underlying(axis.message.current.number);
}

float AxisRig::parameter(Parameter number, KVX10AXIS_typ* which) {
  auto& read = add(MC_ReadParameter, {.Axis = which, .ParameterNumber = number});
  // Not a number equals nothing, so a failed read cannot pass for an expected value.
  return execute(read).is_done ? read.Value : std::numeric_limits<float>::quiet_NaN();
}

// Returns the outcome instead of checking it, so that a test can also expect a refusal.
Outcome AxisRig::set_parameter(Parameter number, float value, KVX10AXIS_typ* which) {
  return execute(MC_WriteParameter, {.Axis = which, .ParameterNumber = number, .Value = value});
}

}  // namespace kvx10::test
