/*
 * Builds the requests that start a homing or a basis movement, or stop one, and follows each until
 * the drive has answered. A start may first send its trigger stop and its parameter group,
 * resuming at `command.stage` from call to call. Starts run under `object.command` and stops under
 * `object.high_priority`, so both can be under way together; the movement marks connect them. A
 * start that has not been sent yet is refused once a stop has been asked for, and both report
 * their end through the marks.
 */
#include "core/commands/movement_commands.hpp"

#include "core/commands/group_commands.hpp"
#include "core/commands/input_bits.hpp"
#include "core/commands/movement_marks.hpp"
#include "core/commands/parameter_groups.hpp"
#include "core/commands/request.hpp"
#include "core/commands/single_commands.hpp"

namespace kvx10::nc {
namespace {

// Kept as a number in `command.stage`, in the order of sending, so that a call resumes where the
// last one had to wait.
enum class Stage : std::uint8_t { TriggerStop, Group, Start };

struct Write {
  ParId par_id;
  ParValue value{};
};

bool is_homing(const NcObj& object) { return object.command.state == NcCmdState::StartHoming; }

Write homing_start(const NcObj& object) {
  const HomingGroup& homing = object.axis().homing;
  const HomingOptions& options = homing.options;
  Write start{TwinParId{ParId::StartHoming, ParId::VirtualStartHoming}.of(object)};
  // The position goes first, low byte first, then the mode and one byte of options. An option
  // counts as set only when it is exactly 1; a 2 is sent as not set.
  ByteWriter{start.value}
      .le(homing.position)
      .byte(homing.mode)
      .byte(bits_of({options.negative_edge == 1, options.negative_search == 1,
                     options.negative_approach == 1, options.reference_pulse == 1,
                     options.no_reversal == 1}));
  return start;
}

Write move_start(const NcObj& object) {
  const BasisMovementGroup& basis = object.axis().basis;
  const MoveKind kind = move_kind_of(object.command.request.subject);
  // The value is the target followed by the kind of end: `AbsoluteMoveToTrigger` becomes the
  // absolute start with a last byte of 1. A move in one direction has no target and sends its
  // speed in that place.
  const auto start = [&](TwinParId par_id, auto target) {
    Write write{par_id.of(object)};
    ByteWriter{write.value}.le(target).le(kind.end);
    return write;
  };
  using enum ParId;
  switch (kind.basic) {
    case Subject::RelativeMove:
      return start({StartRelativeMove, VirtualStartRelativeMove}, basis.target);
    case Subject::AbsoluteMove:
      return start({StartAbsoluteMove, VirtualStartAbsoluteMove}, basis.target);
    case Subject::NegativeMove:
      return start({StartNegativeMove, VirtualStartNegativeMove}, basis.parameters.negative_speed);
    default:
      return start({StartPositiveMove, VirtualStartPositiveMove}, basis.parameters.positive_speed);
  }
}

/// The stages before the start. `Answer::Refused` when one of them has failed.
Answer send_parameters(NcObj& object) {
  Command& command = object.command;
  if (Stage{command.stage} == Stage::TriggerStop) {
    // A homing also comes out as `AsPlanned`, so it skips the trigger stop.
    if (move_kind_of(command.request.subject).end != MoveEnd::AsPlanned) {
      if (cmd_init_trigger_stop(object) == Progress::Busy) return Answer::Waiting;
      // `Progress` only tells that the sending has ended; whether it succeeded has to be read from
      // the status.
      if (!object.axis().basis.trigger_stop.initialised) return Answer::Refused;
    }
    command.stage = to_underlying(Stage::Group);
  }
  if (Stage{command.stage} == Stage::Group) {
    const auto& group = parameter_group(is_homing(object) ? Subject::Homing : Subject::BasisMove);
    if (send_group(object, group) == Progress::Busy) return Answer::Waiting;
    if (!group.initialised(object.axis())) return Answer::Refused;
    command.stage = to_underlying(Stage::Start);
  }
  return Answer::Confirmed;
}

Answer start(NcObj& object) {
  const auto is_too_late = [&object] {
    // Once a request is out its answer has to be collected, so a stop is looked for only while
    // nothing is outstanding.
    return !object.command.waiting && start_is_overtaken(object.cycle().marks);
  };
  if (object.command.request.action == Action::InitAndStart) {
    if (is_too_late()) return Answer::Refused;
    if (const Answer sent = send_parameters(object); sent != Answer::Confirmed) return sent;
  }
  // Asked again, as a stop may have come in during the cycles in which the parameters were sent.
  if (is_too_late()) return Answer::Refused;
  const Write write = is_homing(object) ? homing_start(object) : move_start(object);
  return write_parameter(object, write.par_id, write.value);
}

void note_homing_started(NcObj& object) {
  if (object.is_real_axis()) {
    object.cycle().homing = HomingStatus::AwaitingDrive;
  } else {
    // A virtual axis only takes the position over.
    object.axis().movement.state = MovementState::None;
    object.axis().homing.homed = true;
  }
}

Write stop_of(const NcObj& object) {
  if (object.high_priority.state == NcCmdState::Halt) return {ParId::Halt};
  const StopRequest& request = object.extension().stop;
  if (request.mode == StopMode::Configured) {
    return {TwinParId{ParId::Stop, ParId::VirtualStop}.of(object), {object.axis().stop.index}};
  }
  // A virtual axis does not return here: its `SwitchOff` goes on to the stop with a deceleration.
  if (request.mode == StopMode::SwitchOff && object.is_real_axis()) return {ParId::Quickstop};

  Write stop{TwinParId{ParId::StopWithDeceleration, ParId::VirtualStopWithDeceleration}.of(object)};
  store_le(stop.value, 0, request.deceleration);
  return stop;
}

}  // namespace

Progress cmd_move(NcObj& object) {
  const Answer answer = start(object);
  if (answer == Answer::Waiting) return Progress::Busy;
  // The axis is updated only for a start that the drive has confirmed; a refused or overtaken one
  // leaves the homing status as it was.
  if (answer == Answer::Confirmed && is_homing(object)) note_homing_started(object);
  end_start(object, answer == Answer::Confirmed);
  return Progress::Ended;
}

Progress hprio_cmd_move_stop(NcObj& object) {
  Command& command = object.high_priority;
  StopRequest& request = object.extension().stop;
  // Done before the request goes out, and not repeated in the calls that wait for the answer.
  if (object.is_virtual_axis() && request.mode == StopMode::SwitchOff && !command.waiting) {
    object.axis().controller.on = false;
  }
  const Write stop = stop_of(object);
  const Answer answer = exchange(object, command, {RequestKind::Write, stop.par_id, stop.value});
  if (answer == Answer::Waiting) return Progress::Busy;

  // This also takes back the mark of a start, so one still sending its parameters finds itself
  // overtaken afterwards.
  end_stop(object, answer == Answer::Confirmed);
  // Back to the default mode for the next stop, with only the deceleration kept. A halt leaves the
  // stop request alone.
  if (command.state == NcCmdState::Stop) request = {.deceleration = request.deceleration};
  return Progress::Ended;
}

}  // namespace kvx10::nc
