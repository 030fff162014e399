/*
 * Runs a setup of an axis from its start through polling to its results, and handles stopping and
 * saving. cmd_ax_setup sends the parameters and sets setup_running; cmd_read_pident_state then
 * reads state, quality and results in that order. Both keep their place in the command's step
 * between cycles. They share the SetupRun in the axis extension, which also points to the
 * structure that shows the outcome, and end_setup clears it.
 */
#include "core/commands/setup_commands.hpp"

#include <utility>

#include "core/commands/internal_list.hpp"
#include "core/commands/request.hpp"
#include "core/commands/setup_kinds.hpp"
#include "core/errors/error_records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

enum class StartStep : std::uint8_t { Check, ReadTable, Send };
enum class PollStep : std::uint8_t { State, Quality, Results };

/// The bit of the drive's setup state that says "running". Any other one is a failure.
constexpr std::uint32_t state_running = 0x1;

/// The low byte of `Action::Stop`; the type of the object follows it.
constexpr std::uint8_t stop_command = 5;

/// Differs from whatever the application sets, so that its values are sent again afterwards.
constexpr Override unknown_overrides{0xFFFF, 0xFFFF};

// The run must have a structure, as the pointer is followed without a test.
SetupFields fields_of(const SetupRun& setup) { return {setup.structure->setup, setup.kind}; }

/// Takes back what the action has shown, which is not about the setup that is running.
bool refuse_if_active(NcObj& object) {
  // Either a running setup or a pending save blocks a new one. The structure of the refused
  // request is made to show what is really active, which may be of another kind.
  const SetupRun& setup = object.extension().setup;
  if (!object.cycle().setup_running && !setup.saving) return false;
  write_err_rec(object, error_of(ErrorCode::SetupActive));
  SetupArea& area = object.extension().requested_setup->setup;
  area.active = true;
  area.mode = setup.saving ? SetupMode::Saving : setup.kind;
  return true;
}

Progress end_failed(NcObj& object) {
  // The error must be set before end_setup, which wipes the pointer to the structure.
  fields_of(object.extension().setup).error() = true;
  end_setup(object);
  return Progress::Ended;
}

bool begin_setup(NcObj& object) {
  AxisExtension& extension = object.extension();
  SetupRun& setup = extension.setup;
  const SetupMode kind = setup_kind_of(object.command.request.subject);
  const SetupFields fields{extension.requested_setup->setup, kind};
  if (refuse_if_active(object)) {
    // Asking again for the kind that is already running is not shown as an error in the structure:
    // its sub-mode is displayed instead. Any other kind, and any request during a save, sets the
    // error.
    const bool is_the_running_one = object.cycle().setup_running && setup.kind == kind;
    fields.show(is_the_running_one ? SetupMode{setup.sub_mode} : SetupMode::None);
    if (!is_the_running_one) fields.error() = true;
    return false;
  }
  // Assigning the whole run also discards what an earlier one left, such as its quality and last
  // state bits.
  setup = {.kind = kind, .sub_mode = fields.sub_mode(), .structure = extension.requested_setup};
  object.drive_channel().list.clear();
  return true;
}

// Must follow the reading of the table, since the list is built from the setup area as it stands
// now.
void complete_list(NcObj& object) {
  AxisExtension& extension = object.extension();
  SetupRun& setup = extension.setup;
  const SetupArea& area = setup.structure->setup;
  add_setup_parameters(object.drive_channel().list, area, setup.kind);
  if (setup.kind == SetupMode::Controller && needs_full_override(area.controller)) {
    setup.overrides_reset = true;
    object.cycle().last_sent.overrides = unknown_overrides;
  }
}

/// A start that a stop has cut short is polled like one that got through.
Progress send_list(NcObj& object) {
  AxisCycle& cycle = object.cycle();
  // A stop clears setup_starting. The list is then continued only if a request is still
  // unanswered, and a failed list no longer counts as a failed setup.
  if (cycle.marks.setup_starting || object.command.waiting) {
    if (par_init_execute(object) == Progress::Busy) return Progress::Busy;
    if (!object.drive_channel().list.success && cycle.marks.setup_starting) {
      return end_failed(object);
    }
  }
  cycle.setup_running = true;
  // Counted in cycles: at a cycle time of 2 ms, 100 ms are 50 cycles.
  object.extension().setup.poll_countdown = object.mod().cycles_per_100_ms;
  return Progress::Ended;
}

Progress start_setup(NcObj& object) {
  Command& command = object.command;
  // The steps are separate tests rather than a switch, so a setup that needs no table gets from
  // Check to Send in one call. Later calls re-enter at the stored step.
  if (command.step_as<StartStep>() == StartStep::Check) {
    if (!begin_setup(object)) return Progress::Ended;
    command.go_to(StartStep::ReadTable);
  }
  if (command.step_as<StartStep>() == StartStep::ReadTable) {
    if (object.extension().setup.kind == SetupMode::FromTable) {
      const Answer read = run_in_idle_task(object, idle::ReadSetupTable{&object});
      if (read == Answer::Waiting) return Progress::Busy;
      if (read != Answer::Confirmed) return end_failed(object);
    }
    complete_list(object);
    command.go_to(StartStep::Send);
  }
  return send_list(object);
}

Progress poll_results(NcObj& object) {
  if (par_read_execute(object) == Progress::Busy) return Progress::Busy;
  if (!object.drive_channel().list.success) return end_failed(object);
  const SetupRun& setup = object.extension().setup;
  fields_of(setup).set_quality(setup.quality);
  // Done is set only after the whole list of results has been read, so the application does not
  // see it with results outstanding.
  fields_of(setup).done() = true;
  end_setup(object);
  return Progress::Ended;
}

Progress poll_quality(NcObj& object) {
  const Answer answer = read_parameter(object, ParId::SetupQuality);
  if (answer == Answer::Waiting) return Progress::Busy;
  SetupRun& setup = object.extension().setup;
  setup.quality = load_le<float>(answer_data(object));
  // A warning counts as a failure here too, and so does a confirmed quality of exactly zero.
  if (answer != Answer::Confirmed || setup.quality == 0.0F) return end_failed(object);

  InternalParList& list = object.drive_channel().list;
  // The channel's list still holds the parameters of an earlier transfer and must be emptied
  // before the results are added.
  list.clear();
  add_setup_results(list, *setup.structure, setup.kind, setup.sub_mode);
  object.command.go_to(PollStep::Results);
  return poll_results(object);
}

Progress poll_state(NcObj& object) {
  const Answer answer =
      exchange(object, object.command, {RequestKind::Read, ParId::SetupState, {}, /*silent*/ true});
  if (answer == Answer::Waiting) return Progress::Busy;
  if (answer != Answer::Confirmed) return end_failed(object);

  SetupRun& setup = object.extension().setup;
  const auto bits = load_le<std::uint32_t>(answer_data(object));
  // The state is polled again and again, so the exchange is traced only when the bits differ from
  // the last poll.
  if (std::exchange(setup.state_bits, bits) != bits) {
    write_last_requ_resp_net_trace(object.mod(), RequestKind::Read, object.type, object.channel);
  }
  // Running is tested first: 0x1 and 0x3 both mean another poll later, 0x0 goes on to the quality,
  // and 0x2 ends the setup as failed. While running, the command ends instead of answering Busy,
  // which frees the channel between polls.
  if ((bits & state_running) != 0) {
    setup.poll_countdown = object.mod().cycles_per_100_ms;
    return Progress::Ended;
  }
  if (bits != 0) return end_failed(object);
  object.command.go_to(PollStep::Quality);
  return poll_quality(object);
}

}  // namespace

Progress cmd_ax_setup(NcObj& object) {
  const Progress progress = start_setup(object);
  // Cleared however the start ended, also after a refusal.
  if (progress == Progress::Ended) object.cycle().marks.setup_starting = false;
  return progress;
}

Progress cmd_read_pident_state(NcObj& object) {
  // After a stop that found nothing to stop there is no outcome either.
  if (object.extension().setup.kind == SetupMode::None) {
    end_setup(object);
    return Progress::Ended;
  }
  switch (object.command.step_as<PollStep>()) {
    case PollStep::State: return poll_state(object);
    case PollStep::Quality: return poll_quality(object);
    default: return poll_results(object);
  }
}

Progress hprio_cmd_setup_stop(NcObj& object) {
  const std::array data{stop_command, static_cast<std::uint8_t>(object.type)};
  // Uses the high-priority command, whose waiting flag is separate from that of the normal command
  // it may overtake.
  const Answer answer =
      exchange(object, object.high_priority, {RequestKind::Write, ParId::SetupCommand, data});
  if (answer == Answer::Waiting) return Progress::Busy;
  MovementMarks& marks = object.cycle().marks;
  // Both marks go with any final answer, even a refused or lost one. Without setup_starting,
  // send_list stops treating a failed list as an error.
  marks.setup_stop_requested = marks.setup_starting = false;
  return Progress::Ended;
}

Progress cmd_ax_setup_save(NcObj& object) {
  AxisExtension& extension = object.extension();
  if (refuse_if_active(object)) {
    // Unlike a repeated start, a refused save is an error whatever is running.
    extension.requested_setup->setup.error = true;
    return Progress::Ended;
  }
  extension.setup = {.saving = true,
                     .kind = setup_kind_of(object.command.request.subject),
                     .structure = extension.requested_setup};
  // Nothing is saved here: the work is left to the module part. Until the run is cleared, its
  // saving flag makes further starts and saves fail.
  object.drive_channel().part_waiting.set(ModulePart::Waiting::SetupSave);
  return Progress::Ended;
}

void end_setup(NcObj& object) {
  SetupRun& setup = object.extension().setup;
  // There is no structure if no run was begun or it has already been cleared, so calling this
  // twice does no harm.
  if (setup.structure != nullptr) {
    fields_of(setup).show(SetupMode::None);
    setup.structure->setup.mode = SetupMode::None;
    setup.structure->setup.active = false;
  }
  setup = {};
  object.cycle().setup_running = false;
}

}  // namespace kvx10::nc
