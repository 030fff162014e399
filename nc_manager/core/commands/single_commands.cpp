/*
 * Runs the short commands of an object, most of which exchange one parameter with the drive. Each
 * function is called again while it returns Busy: the first call sends the request, and later ones
 * look for the answer. Once the answer is no longer Waiting, the function stores the outcome where
 * its requester looks for it, be it the axis structure, a function block or the state of a
 * sequence. Errors fetched from the drive or found here go into the object's error records.
 */
#include "core/commands/single_commands.hpp"

#include "core/channels/cyclic.hpp"
#include "core/commands/input_bits.hpp"
#include "core/commands/request.hpp"
#include "core/errors/error_records.hpp"

namespace kvx10::nc {
namespace {

// In each of these pairs, `of(object)` picks the parameter that fits the object, so one command
// serves both sides of an axis.
constexpr TwinParId override_par{ParId::Override, ParId::VirtualOverride};
constexpr TwinParId trigger_error_par{ParId::TriggerError, ParId::VirtualTriggerError};
constexpr TwinParId error_record_par{ParId::ErrorRecord, ParId::VirtualErrorRecord};
constexpr TwinParId start_sequence_par{ParId::StartSequence, ParId::VirtualStartSequence};

/// Leaves the object free for a cycle, or overrides that change all the time would lock out every
/// other command.
constexpr std::uint8_t cycles_between_overrides = 1;

/// Makes the drive choose the time itself.
constexpr std::uint32_t automatic_live_sign_time = 0xFFFF'FFFF;

// Takes the error out of the answer to the last read, so it may be called only after that read has
// been confirmed.
void enter_drive_error(NcObj& object) {
  const ErrorRecord error = error_of_answer(ParId::None, answer_data(object));
  // The status word may still show an error that has been fetched already.
  if (error.empty()) return;
  write_err_rec(object, error);
  // The drive reports an aborted sequence only through this error, so whoever waits for the
  // sequence learns of it here. The error record is written first and is already there when the
  // sequence shows its failure.
  if (error.number == ErrorCode::SequenceAborted) fail_sequence(object);
}

}  // namespace

// Sets one of the two flags and leaves the other as it is, so both must have been cleared before
// the command was started.
void report_to_library(NcObj& object, bool success) {
  if (!object.list().has_library()) return;
  (success ? object.extension().done : object.extension().error) = true;
}

// Only a real axis asks its drive. Otherwise the flag in the axis structure changes at once, and
// the command ends in the same call because the answer starts out as Confirmed.
Progress cmd_switch_simulation(NcObj& object) {
  const Action action = object.command.request.action;
  Answer answer = Answer::Confirmed;
  if (object.is_real_axis()) {
    answer = write_parameter(object, ParId::SimulationCommand, action);
  } else {
    // Any action other than SwitchOn switches the simulation off.
    object.axis().simulation.on = action == Action::SwitchOn;
  }
  // Reports once, when the exchange is over. Every ending except a confirmation counts as a
  // failure.
  if (answer != Answer::Waiting) report_to_library(object, answer == Answer::Confirmed);
  return progress_of(answer);
}

Progress cmd_switch_controller(NcObj& object, Action action) {
  return progress_of(write_parameter(object, ParId::ControllerCommand, action));
}

// Packs the forced values into one byte, a bit for each input. Only the exact value 1 sets its
// bit.
Progress cmd_force_inputs(NcObj& object) {
  const std::uint8_t values =
      bits_of(object.axis().inputs.forced_value, [](Bool8 value) { return value == 1; });
  return progress_of(write_parameter(object, ParId::InputForceValues, values));
}

Progress cmd_write_override(NcObj& object) {
  LastSent& last_sent = object.cycle().last_sent;
  // Taken over on the first call only. The user may change the override while the answer is
  // outstanding, and `last_sent` must go on showing what was really sent.
  if (!object.command.waiting) last_sent.overrides = object.axis().basis.override;
  const Answer answer = write_parameter(object, override_par.of(object), last_sent.overrides);
  // The pause follows a failed write too, or a drive that refuses the override would keep the
  // object busy.
  if (answer != Answer::Waiting) last_sent.override_pause = cycles_between_overrides;
  return progress_of(answer);
}

Progress cmd_init_trigger_stop(NcObj& object) {
  TriggerStop& trigger_stop = object.axis().basis.trigger_stop;
  ParValue value{};
  // The distance comes first in little-endian order, then the event byte. The rest of the value
  // stays 0 from its initialisation.
  ByteWriter{value}.le(trigger_stop.distance).byte(trigger_stop.event);

  const Answer answer = write_parameter(object, ParId::TriggerStop, value);
  if (answer == Answer::Waiting) return Progress::Busy;
  if (answer == Answer::Confirmed) {
    // Success shows in this flag and is not reported to the library here; only a failure is.
    trigger_stop.initialised = true;
  } else {
    report_to_library(object, false);
  }
  return Progress::Ended;
}

// The outcome goes to the request in the axis structure, as done or failed, and not to the
// library.
Progress cmd_command_error(NcObj& object) {
  const Answer answer =
      write_parameter(object, trigger_error_par.of(object), object.command.parameter);
  if (answer == Answer::Waiting) return Progress::Busy;
  CommandErrorRequest& request = object.axis().command_error;
  (answer == Answer::Confirmed ? request.done : request.failed) = true;
  return Progress::Ended;
}

Progress cmd_read(NcObj& object) {
  ChannelStatus& status = object.drive_channel().status;
  const AxisStatusBits& bits = object.status_bits();
  // With no message shown, the command ends without any traffic. Once the read is under way the
  // test is skipped, as the answer still has to be collected even if the bits have changed
  // meanwhile.
  if (!object.command.waiting && !bits.show_message(status.word())) return Progress::Ended;

  const Answer answer = read_parameter(object, error_record_par.of(object));
  if (answer == Answer::Confirmed) enter_drive_error(object);
  if (answer == Answer::Lost) {
    // Else a drive that no longer answers would be asked again and again.
    status.clear(bits.error);
    status.clear(bits.warning);
  }
  return progress_of(answer);
}

// Reads two values one after the other, with the command remembering the step between calls. If
// either read fails, the command ends and the axis is not marked as homed.
Progress cmd_read_homing_status(NcObj& object) {
  enum class Step : std::uint8_t { PulseDistance, Offset };
  HomingGroup& homing = object.axis().homing;

  if (object.command.step_as<Step>() == Step::PulseDistance) {
    const Answer answer = read_parameter(object, ParId::HomingPulseDistance);
    if (answer != Answer::Confirmed) return progress_of(answer);
    homing.reference_pulse_distance = load_le<float>(answer_data(object));
    // There is no return here: the second read begins in the same call.
    object.command.go_to(Step::Offset);
  }
  const Answer answer = read_parameter(object, ParId::HomingOffset);
  if (answer != Answer::Confirmed) return progress_of(answer);
  homing.offset = load_le<std::int32_t>(answer_data(object));
  // Set only after both values are stored, so that whoever sees the axis homed also finds the
  // matching offset.
  homing.homed = true;
  object.cycle().homing = HomingStatus::Idle;
  return Progress::Ended;
}

Progress cmd_action_error(NcObj& object) {
  write_err_rec(object, error_of(ErrorCode{object.command.parameter}));
  return Progress::Ended;
}

// The sequence counts as started only once the drive has confirmed its index. Without a user block
// there is no index to send, so the command fails before any exchange.
Progress cmd_par_sequ_init(NcObj& object) {
  const DatBlockUser* user = object.extension().sequence_user;
  if (user == nullptr) {
    write_err_rec(object, {ParId::StartSequence, ErrorCode::BlockStructureAddressZero});
    fail_sequence(object);
    return Progress::Ended;
  }
  const Answer answer = write_parameter(object, start_sequence_par.of(object), user->index);
  if (answer == Answer::Confirmed) {
    object.cycle().sequence.start();
  } else if (answer != Answer::Waiting) {
    fail_sequence(object);
  }
  return progress_of(answer);
}

// Uses the high-priority exchange and so does not occupy the object's ordinary command. The due
// flag belongs to the module and is cleared only by a confirmation.
Progress hprio_cmd_set_t_nw_ctrl(NcObj& object) {
  const Answer answer = exchange(
      object, object.high_priority,
      {RequestKind::Write, ParId::NetworkLiveSignTime, bytes_of(automatic_live_sign_time)});
  if (answer == Answer::Confirmed) object.mod().cycle().live_sign_due = false;
  return progress_of(answer);
}

}  // namespace kvx10::nc
