#include "core/actions/stop_actions.hpp"

#include "core/commands/movement_marks.hpp"
#include "core/commands/setup_kinds.hpp"

namespace kvx10::nc {
namespace {

Verdict stop(const ActionCall& call) {
  if (call.object.is_real_axis()) call.object.extension().stop.busy = true;
  accept_stop(call.object, {MovementState::Stop, MovementDetail::StopCommand});
  return NcCmdState::Stop;
}

Verdict halt(const ActionCall& call) {
  accept_stop(call.object, {MovementState::Basis, MovementDetail::Halt});
  return NcCmdState::Halt;
}

/// The setup area shows the stop until the next poll, or until a save that is running has ended.
/// A save is not polled: it runs in the idle task from the setup's record, which a poll of the
/// drive's setup would end, and clear, under it.
Verdict stop_setup(const ActionCall& call) {
  AxisCycle& cycle = call.object.cycle();
  SetupRun& setup = call.object.extension().setup;
  cycle.marks.setup_stop_requested = true;
  if (setup.structure == nullptr) setup.structure = &call.subject_structure();

  SetupArea& area = setup.structure->setup;
  area.active = true;
  area.mode = SetupMode::Stopping;
  if (!setup.saving) {
    SetupFields{area, setup.kind}.show(SetupMode::Stopping);
    cycle.setup_running = true;
    setup.poll_countdown = call.object.mod().cycles_per_100_ms;
  }
  return NcCmdState::StopSetup;
}

constexpr ActionRow rows[] = {
    {actions::stop, stop},
    {actions::halt, halt, For::RealAxis, NcStatus::InvalidAction},
    {actions::stop_setup, stop_setup, For::RealAxis, NcStatus::InvalidObjectType},
};

}  // namespace

Verdict serve_stop_action(const ActionCall& call) {
  if (call.object.is_axis()) return serve(rows, call.action, call);
  return call.object.type == NcObjectType::ModulePart ? NcStatus::InvalidSubject
                                                      : NcStatus::InvalidObjectType;
}

}  // namespace kvx10::nc
