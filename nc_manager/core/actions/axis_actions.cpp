/*
 * Turns an action on an axis into the command state to queue, or answers it on the spot.
 * serve_axis_action hands transfer subjects on and looks up the rest in `rows`, where movements
 * and setups are first reduced to one subject per family. A handler typically tests for refusal,
 * resets the status that the application watches, and returns a Verdict. This runs in the caller's
 * task while the dispatcher holds the command's busy byte, so old outcomes are gone before the
 * command is queued. Service requests that become a command first copy the service block into the
 * object's extension.
 */
#include "core/actions/axis_actions.hpp"

#include <kvx10/nc_coupling.hpp>

#include "core/actions/transfer_actions.hpp"
#include "core/commands/movement_commands.hpp"
#include "core/commands/movement_marks.hpp"
#include "core/commands/parameter_groups.hpp"
#include "core/commands/reset.hpp"
#include "core/commands/setup_kinds.hpp"
#include "core/idle/messages.hpp"

namespace kvx10::nc {
namespace {

// SwitchOn switches the suspension on, not the object. The work goes to the idle task, so no
// command is queued and the answer is the status of the post.
Verdict suspend(const ActionCall& call) {
  const bool suspended = call.action.action == Action::SwitchOn;
  return NcStatus{post(call.object.list(), idle::SuspendObject{&call.object, suspended})};
}

// The outcome is cleared before the command is queued, and the response travels as the command's
// parameter.
Verdict command_error(const ActionCall& call) {
  CommandErrorRequest& request = call.object.axis().command_error;
  request.done = request.failed = false;
  return {NcCmdState::CommandError, request.response};
}

// Parameter groups

Verdict init_group(const ActionCall& call) {
  // The group's row supplies both the mark to take back and the command state, so one handler
  // serves every subject that has a plain Init row.
  const ParameterGroup& group = parameter_group(call.action.subject);
  mark_group_not_done(call.object, group);
  call.object.extension().error = false;
  return group.state;
}

/// A virtual axis has no controller, and only shows the state that it is asked for.
Verdict init_controller(const ActionCall& call) {
  // On a real axis init_group runs for both actions, because its resets are needed either way.
  // Only the state differs: InitAndSwitchOn replaces the group's own state. A virtual axis gets
  // its group marked done at once and queues nothing.
  NcObj& object = call.object;
  const bool switch_on = call.action.action == Action::InitAndSwitchOn;
  if (object.is_real_axis()) {
    const Verdict init = init_group(call);
    return switch_on ? NcCmdState::InitControllerAndSwitchOn : init;
  }
  object.extension().error = false;
  if (switch_on) object.axis().controller.on = true;
  mark_group_done(object, parameter_group(Subject::Controller));
  return NcStatus::Ok;
}

// On a virtual axis anything but SwitchOn shows the controller as off. AdoptActualPosition would
// therefore switch it off, which is why its row admits real axes only.
Verdict switch_controller(const ActionCall& call) {
  if (call.object.is_real_axis()) return NcCmdState::SwitchController;
  call.object.axis().controller.on = call.action.action == Action::SwitchOn;
  return NcStatus::Ok;
}

// Trigger stop has its own mark under the basis movement instead of a parameter group, so
// init_group cannot serve it. A virtual axis never gets here; its row answers InvalidSubject.
Verdict init_trigger_stop(const ActionCall& call) {
  call.object.axis().basis.trigger_stop.initialised = false;
  call.object.extension().error = false;
  return NcCmdState::InitTriggerStop;
}

// Leaves simulation.initialised alone, since switching does not invalidate the parameters that
// init_simulation loads.
Verdict switch_simulation(const ActionCall& call) {
  call.object.extension().error = call.object.extension().done = false;
  return NcCmdState::SwitchSimulation;
}

// Init, InitAndSwitchOn and Read all end in the same command state. What tells them apart later is
// the action that the dispatcher has stored in the command's request.
Verdict init_simulation(const ActionCall& call) {
  call.object.extension().error = call.object.extension().done = false;
  call.object.axis().simulation.initialised = false;
  return NcCmdState::InitSimulation;
}

// The two resets overlap. Init clears only the object's init status, Save only the outcome of the
// init module, and InitAndLoad clears both.
Verdict global(const ActionCall& call) {
  NcObj& object = call.object;
  const Action action = call.action.action;
  if (is_one_of(action, Action::Init, Action::InitAndLoad)) {
    DeleteInitStatusAxObj(object);
    object.extension().error = false;
  }
  if (action != Action::Init) {
    InitModuleStatus& status = object.axis().init_module;
    status.done = status.error = false;
    status.ident = 0;
  }
  return action == Action::Save ? NcCmdState::GlobalSave : NcCmdState::GlobalInit;
}

// Movements

Verdict start_homing(const ActionCall& call) {
  NcObj& object = call.object;
  KVX10AXIS_typ& axis = object.axis();
  // Tested before anything is changed, so that a refused start leaves the movement state and the
  // homed mark as they were.
  if (object.cycle().marks.held) return NcStatus::Busy;

  // The current movement detail is passed back in, so homing changes the state but keeps the
  // detail.
  accept_start(object, {MovementState::Homing, axis.movement.detail});
  object.cycle().homing = HomingStatus::Starting;
  // The reference counts as lost from the moment of acceptance, not from the start of the
  // movement. An application that sees Ok cannot mistake the old mark for the result of the new
  // homing.
  axis.homing.homed = false;
  if (call.action.action == Action::InitAndStart)
    axis.initialised = axis.homing.initialised = false;
  return NcCmdState::StartHoming;
}

Verdict start_move(const ActionCall& call) {
  NcObj& object = call.object;
  KVX10AXIS_typ& axis = object.axis();
  const bool ends_at_trigger = move_kind_of(call.action.subject).end != MoveEnd::AsPlanned;
  // Both refusals must stay ahead of accept_start, which already publishes the new movement state.
  // A move that ends at a trigger is refused on a virtual axis.
  if (object.cycle().marks.held) return NcStatus::Busy;
  if (ends_at_trigger && object.is_virtual_axis()) return NcStatus::InvalidSubject;

  // The detail is the numeric value of the subject itself, not of its family, so the values of
  // MovementDetail must match those of the movement subjects.
  accept_start(object, {MovementState::Basis, MovementDetail{to_underlying(call.action.subject)}});
  axis.basis.in_position = false;
  if (call.action.action == Action::InitAndStart) {
    axis.initialised = axis.basis.initialised = false;
    // Only a move that ends at a trigger needs the trigger stop parameters again; other moves
    // leave their mark untouched.
    if (ends_at_trigger) axis.basis.trigger_stop.initialised = false;
  }
  return NcCmdState::StartMove;
}

// Requests in the service block

/// The application may prepare its next request while the command is still running.
const ServiceBlock& take_service_block(NcObj& object) {
  // Assigns the axis's block to the extension and returns a reference to that copy. Pointers in
  // the block are copied as pointers, so the record behind `data` is still the application's own.
  return object.extension().service = object.axis().service;
}

/// Reading does no harm to the library's drive function blocks, so it is allowed to everybody.
Action with_rights_to_read(Action action) {
  // Both options are stripped only for the comparison. A plain Read comes back with Library added,
  // a Read with DataText keeps that option too, and a write comes back unchanged.
  const Action plain = without(without(action, ActionOption::DataText), ActionOption::Library);
  return plain == Action::Read ? with(action, ActionOption::Library) : action;
}

// Text and data requests differ only in the command state. DataText is therefore taken out of the
// stored action, and the state carries that choice from here on.
Verdict service(const ActionCall& call) {
  NcObj& object = call.object;
  const Action action = call.action.action;
  take_service_block(object);
  // Set after the copy was taken, so `pending` appears in the application's block and not in the
  // extension.
  object.axis().service.answer = ServiceBlock::pending;
  object.command.request.action = with_rights_to_read(without(action, ActionOption::DataText));
  return has(action, ActionOption::DataText) ? NcCmdState::ServiceText : NcCmdState::ServiceData;
}

Verdict copy_hardware_info(const ActionCall& call) {
  // Reads the axis's block directly. The action is answered at once, so no copy has to outlive the
  // call.
  auto* record = call.object.axis().service.data.as<DriveInformation>();
  if (record == nullptr) return NcStatus::NullRecord;
  *record = {.valid = true, .hardware = call.object.mod().net.hardware.info};
  return NcStatus::Ok;
}

// A null list is not refused here: write_list and read_list queue their command either way.
void clear_outcome(ParList* list) {
  if (list == nullptr) return;
  list->transferred = list->reserved_2 = 0;
  list->reserved_5 = 0;
  list->done = list->error = list->cancelled = false;
}

Verdict write_list(const ActionCall& call) {
  NcObj& object = call.object;
  auto* list = take_service_block(object).data.as<ParList>();
  // A list that starts a movement has to pass the same test as start_move. On Busy the list keeps
  // its previous outcome, because clear_outcome comes later.
  if (list != nullptr && list->flags.has(ParListFlag::Movement)) {
    if (object.cycle().marks.held) return NcStatus::Busy;
    accept_start(object, {MovementState::ByList, MovementDetail::None});
    object.axis().basis.in_position = false;
  }
  clear_outcome(list);
  return NcCmdState::WriteList;
}

// Needs no test for a held axis, as reading a list starts no movement.
Verdict read_list(const ActionCall& call) {
  clear_outcome(take_service_block(call.object).data.as<ParList>());
  call.object.command.request.action = with_rights_to_read(call.action.action);
  return NcCmdState::ReadList;
}

// Only the outcome is reset; the caller's other fields in the request stay as given. Without a
// request the command is queued all the same.
Verdict couple(const ActionCall& call) {
  if (auto* request = take_service_block(call.object).data.as<CouplingRequest>()) {
    request->done = request->error = false;
    request->received_par_id = ParId::None;
  }
  return NcCmdState::NetworkCoupling;
}

Verdict request_broadcast_point(const ActionCall& call) {
  if (auto* request = take_service_block(call.object).data.as<BroadcastPointRequest>()) {
    // The request is rebuilt from defaults, so old outcomes and unused inputs vanish together.
    // With data, node, bit offset and bit length are kept. Without data only broadcast_point keeps
    // the length: a length of 16 sent with broadcast_point_64 falls back to the default.
    BroadcastPointRequest fresh{.task_class = request->task_class};
    // Zero means that the caller named no task class, and the one it is taken to run in is filled
    // in.
    if (fresh.task_class == 0) fresh.task_class = call.serving_task_class();
    if (request->data || call.action == actions::broadcast_point) {
      fresh.bit_length = request->bit_length;
    }
    if (request->data) {
      fresh.node = request->node;
      fresh.data = request->data;
      fresh.bit_offset = request->bit_offset;
    }
    *request = fresh;
  }
  return NcCmdState::BroadcastDataPoint;
}

// Setups

constexpr Verdict no_setup_on_virtual_axis =
    Verdict::reporting(NcCmdState::ReportError, ErrorCode::NotForThisObjectType);

// For a CNC setup the structure may belong to another owner than the called object. Its address is
// kept in the extension so that the command can find the same area again.
SetupArea& announce_setup(const ActionCall& call, SetupMode mode) {
  KVX10AXIS_typ& structure = call.subject_structure();
  call.object.extension().requested_setup = &structure;
  structure.setup.active = true;
  structure.setup.mode = mode;
  return structure.setup;
}

// On a virtual axis the caller still gets Ok, since the verdict carries a command; the error
// appears when that command reports it. For a real axis all results of an earlier run are cleared
// before the command is queued.
Verdict start_setup(const ActionCall& call) {
  if (call.object.is_virtual_axis()) return no_setup_on_virtual_axis;
  const SetupMode kind = setup_kind_of(call.action.subject);
  SetupArea& area = announce_setup(call, kind);

  const SetupFields fields{area, kind};
  fields.show(SetupMode{fields.sub_mode()});
  fields.done() = fields.error() = false;
  fields.set_quality(0.0F);
  if (kind == SetupMode::FromTable) area.saved_ident = 0;
  // Phasing results are zeroed so that values from an earlier run cannot pass for new ones.
  if (kind == SetupMode::MotorPhasing) {
    area.motor_phasing.commutation_offset = 0.0F;
    area.motor_phasing.pole_pairs = 0;
  }
  call.object.cycle().marks.setup_starting = true;
  return NcCmdState::StartSetup;
}

// Saving is announced as a setup mode of its own, so `done` and `error` of the whole area are
// cleared, not those of one setup kind.
Verdict save_setup(const ActionCall& call) {
  if (call.object.is_virtual_axis()) return no_setup_on_virtual_axis;
  SetupArea& area = announce_setup(call, SetupMode::Saving);
  area.done = area.error = false;
  area.saved_ident = 0;
  return NcCmdState::SaveSetup;
}

// Gives a subject a row, so that its unsupported actions are answered as wrong actions and not as
// an unknown subject.
Verdict refuse(const ActionCall&) { return NcStatus::InvalidAction; }

/// The rows of the basis movements and of the setups each stand for their whole family.
constexpr Subject any_move = Subject::RelativeMove;
constexpr Subject any_setup = Subject::Setup;

// Example: SetupController with Start is looked up as Setup with Start and reaches start_setup. A
// subject outside both families keeps its own value, and so needs its own rows.
Subject family_of(Subject subject) {
  using enum Subject;
  if (is_one_of(move_kind_of(subject).basic, AbsoluteMove, RelativeMove, NegativeMove,
                PositiveMove)) {
    return any_move;
  }
  const bool is_setup = is_one_of(subject, SetupController, SetupInductionMotor,
                                  SetupSynchronousMotor, SetupMotorPhasing, SetupCurrentRipple);
  return is_setup ? any_setup : subject;
}

// Other objects are told InvalidAction instead of the default InvalidSubject, because they do know
// the subject. Init of Simulation on a virtual axis is such a case.
constexpr ActionRow real_axis_only(NcAction action, Verdict (*handler)(const ActionCall&)) {
  return {action, handler, For::RealAxis, NcStatus::InvalidAction};
}

// What the library sends most often comes first.
constexpr ActionRow rows[] = {
    {actions::write_list, write_list},
    {actions::write_library_list, write_list},
    {actions::read_list, read_list},
    {actions::read_library_list, read_list},
    {actions::write_par_id, service},
    {actions::read_par_id, service},
    {actions::write_par_id_text, service},
    {actions::read_par_id_text, service},
    {{Subject::Service, Action::LibraryWrite}, service},
    {{Subject::Service, Action::LibraryRead}, service},
    {{Subject::Service, Action::LibraryWriteText}, service},
    {{Subject::Service, Action::LibraryReadText}, service},
    {actions::copy_hardware_info, copy_hardware_info},

    {actions::controller_on, switch_controller},
    {actions::controller_off, switch_controller},
    real_axis_only({Subject::Controller, Action::AdoptActualPosition}, switch_controller),
    {actions::start_homing, start_homing},
    {actions::init_and_start_homing, start_homing},
    {{any_move, Action::Start}, start_move},
    {{any_move, Action::InitAndStart}, start_move},
    {{Subject::Move, Action::None}, refuse},  // The subject is known, though only for a stop.

    {actions::global_init, global},
    {{Subject::Global, Action::InitAndLoad}, global},
    {actions::load_init_parameters, global},
    {actions::save_init_parameters, global},
    {{Subject::Limits, Action::Init}, init_group},
    {{Subject::Encoder, Action::Init}, init_group},
    {{Subject::DigitalInputs, Action::Init}, init_group},
    {{Subject::BasisMove, Action::Init}, init_group},
    {{Subject::StopConfiguration, Action::Init}, init_group},
    {{Subject::Homing, Action::Init}, init_group},
    {{Subject::Controller, Action::Init}, init_controller},
    {{Subject::Controller, Action::InitAndSwitchOn}, init_controller},
    {{Subject::TriggerStop, Action::Init}, init_trigger_stop, For::RealAxis},
    real_axis_only(actions::force_inputs, run_command<NcCmdState::ForceInputs>),

    {{Subject::Simulation, Action::SwitchOn}, switch_simulation},
    {{Subject::Simulation, Action::SwitchOff}, switch_simulation},
    real_axis_only({Subject::Simulation, Action::Init}, init_simulation),
    real_axis_only({Subject::Simulation, Action::InitAndSwitchOn}, init_simulation),
    real_axis_only({Subject::Simulation, Action::Read}, init_simulation),

    {actions::couple_send, couple},
    {actions::couple_receive, couple},
    {actions::broadcast_point_64, request_broadcast_point},
    {actions::broadcast_point, request_broadcast_point},
    {{any_setup, Action::Start}, start_setup},
    {{any_setup, Action::Save}, save_setup},
    {actions::command_error, command_error},
    {{Subject::Object, Action::SwitchOn}, suspend},
    {{Subject::Object, Action::SwitchOff}, suspend},
};

}  // namespace

// The family serves only as the key. The handler receives the unchanged call, which start_move and
// start_setup need to tell the members of a family apart.
Verdict serve_axis_action(const ActionCall& call) {
  if (is_transfer_subject(call.action.subject)) return serve_transfer_action(call);
  return serve(rows, {family_of(call.action.subject), call.action.action}, call);
}

}  // namespace kvx10::nc
