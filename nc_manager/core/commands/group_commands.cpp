#include "core/commands/group_commands.hpp"

#include "core/commands/parameter_groups.hpp"
#include "core/commands/request.hpp"
#include "core/commands/single_commands.hpp"

namespace kvx10::nc {
namespace {

enum class ListStep : std::uint8_t { Build, Run };

enum class SimulationModel : std::uint16_t { None = 0, Extended = 2 };

void build(InternalParList& list, const NcObj& object, const ParameterGroup& group) {
  list.clear();
  const auto add = object.is_real_axis() ? group.add_for_axis : group.add_for_virtual_axis;
  if (add != nullptr) add(list, object);
}

void remember_controller_mode(NcObj& object, const InternalParList& list) {
  const InternalParList::Entry& first = list.entries.front();
  if (list.count > 0 && first.par_id == ParId::ControllerMode) {
    object.cycle().last_sent.controller_mode = first.value[0];
  }
}

/// Returns the answer of the idle task, which it has also shown in the axis structure.
Answer load_or_save(NcObj& object, const NcMessage& message) {
  const Answer answer = run_in_idle_task(object, message);
  InitModuleStatus& status = object.axis().init_module;
  if (answer != Answer::Waiting) (answer == Answer::Confirmed ? status.done : status.error) = true;
  return answer;
}

/// Stage n, from 1 on, is the nth group.
Progress send_all_groups(NcObj& object) {
  const std::span<const ParameterGroup> groups = parameter_groups();
  for (std::uint8_t& stage = object.command.stage; stage <= groups.size(); ++stage) {
    const ParameterGroup& group = groups[stage - 1];
    if (!group.is_needed_by(object)) continue;
    if (send_group(object, group) == Progress::Busy) return Progress::Busy;
    if (object.list().has_library() && object.extension().error) break;
  }
  return Progress::Ended;
}

/// Calls `visit` with the ParID and the member of each value, for a write only those of the model.
template <class Visit>
void for_each_simulation_value(SimulationGroup& simulation, bool all, Visit visit) {
  const SimulationModel model{simulation.model};
  visit(ParId::SimulationAdditiveLoadSource, simulation.option);
  if (all || model != SimulationModel::None) {
    visit(ParId::SimulationModelParameter1, simulation.basic[0]);
    visit(ParId::SimulationModelParameter2, simulation.basic[1]);
    visit(ParId::SimulationModelParameter3, simulation.basic[2]);
  }
  if (all || model == SimulationModel::Extended) {
    visit(ParId::SimulationModelParameter4, simulation.extended[0]);
    visit(ParId::SimulationModelParameter5, simulation.extended[1]);
    visit(ParId::SimulationModelParameter6, simulation.extended[2]);
    visit(ParId::SimulationModelParameter8, simulation.extended[4]);
    visit(ParId::SimulationModelParameter7, simulation.extended[3]);
  }
  visit(ParId::SimulationModel, simulation.model);
}

void build_simulation_list(InternalParList& list, SimulationGroup& simulation, Action action) {
  list.clear();
  if (action == Action::Read) {
    for_each_simulation_value(simulation, true,
                              [&](ParId id, auto& value) { list.add_read(id, value); });
    return;
  }
  for_each_simulation_value(simulation, false, [&](ParId id, auto& value) { list.add(id, value); });
  if (action == Action::InitAndSwitchOn) list.add(ParId::SimulationCommand, Action::SwitchOn);
}

}  // namespace

Progress send_group(NcObj& object, const ParameterGroup& group, OnRefusal on_refusal) {
  Command& command = object.command;
  InternalParList& list = object.drive_channel().list;
  if (command.step_as<ListStep>() == ListStep::Build) {
    build(list, object, group);
    command.go_to(ListStep::Run);
  }
  if (par_init_execute(object, on_refusal) == Progress::Busy) return Progress::Busy;

  command.go_to(ListStep::Build);
  if (list.success) {
    remember_controller_mode(object, list);
    mark_group_done(object, group);
  } else {
    group.initialised(object.axis()) = false;
    report_to_library(object, false);
  }
  return Progress::Ended;
}

Progress cmd_init(NcObj& object) {
  // Without a block that reacts to the first error, the user is shown all of them.
  return send_group(object, parameter_group(object.command.state),
                    object.list().has_library() ? OnRefusal::Stop : OnRefusal::Continue);
}

Progress cmd_contr_init_sw_on(NcObj& object) {
  if (object.command.stage == 0) {
    if (send_group(object, parameter_group(Subject::Controller)) == Progress::Busy) {
      return Progress::Busy;
    }
    if (!object.axis().controller.initialised) return Progress::Ended;
    ++object.command.stage;
  }
  return cmd_switch_controller(object, Action::SwitchOn);
}

Progress cmd_global_init(NcObj& object) {
  Command& command = object.command;
  if (command.stage == 0) {
    if (command.request.action != Action::Init) {
      const Answer loaded = load_or_save(object, idle::LoadInitParameters{&object});
      if (loaded != Answer::Confirmed) return progress_of(loaded);
      if (command.request.action == Action::Load) return Progress::Ended;
    }
    ++command.stage;
  }
  return send_all_groups(object);
}

Progress cmd_global_save(NcObj& object) {
  return progress_of(load_or_save(object, idle::SaveInitParameters{&object}));
}

Progress cmd_simulation_init(NcObj& object) {
  Command& command = object.command;
  InternalParList& list = object.drive_channel().list;
  SimulationGroup& simulation = object.axis().simulation;
  if (command.step_as<ListStep>() == ListStep::Build) {
    build_simulation_list(list, simulation, command.request.action);
    command.go_to(ListStep::Run);
  }
  const Progress progress =
      command.request.action == Action::Read ? par_read_execute(object) : par_init_execute(object);
  if (progress == Progress::Ended) {
    simulation.initialised = list.success;
    report_to_library(object, list.success);
  }
  return progress;
}

}  // namespace kvx10::nc
