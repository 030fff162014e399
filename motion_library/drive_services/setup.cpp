// The six setup blocks: one engine, and for each kind of setup a row of what is its own.
//
// A setup holds the axis's setup semaphore from its start to its end, so that no list reaches the
// drive meanwhile. A stop takes nothing: it is sent to whichever setup runs.

#include <kvx10/mc/setup.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

// pass decodes fb.State into these values, and a number that it does not handle, Finished
// included, gives idle.
enum class State : std::uint8_t {
  Idle = 0,
  Send = 1,
  SendStop = 2,
  Running = 3,
  Saving = 4,
  Stopping = 5,
  Finished = 200,
};

/// How the NC manager shows the end of a setup.
struct SetupEnd {
  // Both stay false as long as the setup has not ended, which watch_setup uses to recognise one
  // that never ran.
  bool done = false;
  bool failed = false;
};

SetupEnd end_of(const SetupStatus& status) { return {status.done != 0, status.error != 0}; }

// What each kind of setup has of its own: its subject, the mode that the NC manager shows while
// it runs, where its parameters go and where its end and its results show.

/// What both motor identifications take alike: the motor's name plate and its line.
template <class Parameters, class To>
void place_motor_data(const Parameters& p, To& to) {
  // Relies on both parameter types and both target types using the same member names. What only
  // the induction motor needs, such as its rated frequency, is added by its own place.
  to.sub_mode = p.SubMode;
  to.rated_voltage = p.RatedVoltage;
  to.rated_current = p.RatedCurrent;
  to.rated_speed = p.RatedSpeed;
  to.rated_torque = p.RatedTorque;
  to.pole_pairs = p.PolePairs;
  to.peak_current = p.PeakCurrent;
  to.peak_torque = p.PeakTorque;
  to.thermal_tripping_time = p.TrippingTime;
  to.phase = p.Phase;
  to.voltage_constant = p.VoltageConstant;
  to.maximum_speed = p.MaxSpeed;
  to.stall_torque = p.StallTorque;
  to.torque_constant = p.TorqueConstant;
  to.stall_current = p.StallCurrent;
  to.line_cross_section = p.LineCrossSection;
  to.inverter_amplification = p.InverterAmplification;
  to.inverter_exponent = p.InverterExponent;
}

// Left without a definition, so that a block type without a row of its own fails to compile. Each
// row supplies the same names, which the states below use without knowing the kind.
template <class Fb>
struct Setup;

template <>
struct Setup<MC_QX_SetupController_typ> {
  static constexpr FbId id = FbId::SetupController;
  static constexpr Subject subject = Subject::SetupController;
  static constexpr SetupMode mode = SetupMode::Controller;

  // Each option is a switch that may be 0 or 1. The other kinds accept their parameters as they
  // are.
  static bool is_valid(const SetupControllerParameter& p) {
    return p.Options[0] <= 1 && p.Options[1] <= 1;
  }
  static void place(const SetupControllerParameter& p, SetupArea& area) {
    ControllerSetup& to = area.controller;
    to.sub_mode = p.SubMode;
    to.options[0] = p.Options[0];
    to.options[1] = p.Options[1];
    to.maximum_current_percent = p.MaxCurrentPercent;
    to.maximum_speed_percent = p.MaxSpeedPercent;
    to.maximum_distance = p.MaxDistance;
    to.maximum_lag_error = p.MaxLagError;
    to.gain_percent = p.GainPercent;
    to.signal_order = p.SignalOrder;
    to.maximum_gain = p.MaxGain;
    to.acceleration = p.Acceleration;
    to.signal_type = p.SignalType;
    to.signal_start_frequency = p.SignalStartFrequency;
    to.signal_stop_frequency = p.SignalStopFrequency;
    to.signal_duration = p.SignalDuration;
  }
  static SetupEnd end(const SetupArea& area) { return end_of(area.controller.status); }
  // The controller setup has no results of its own to show, but the engine calls this for every
  // kind.
  static void show_results(MC_QX_SetupController_typ&, const SetupArea&) {}
};

template <>
struct Setup<MC_QX_SetupInductionMotor_typ> {
  static constexpr FbId id = FbId::SetupInductionMotor;
  static constexpr Subject subject = Subject::SetupInductionMotor;
  static constexpr SetupMode mode = SetupMode::InductionMotor;

  static bool is_valid(const SetupInductionMotorParameter&) { return true; }
  static void place(const SetupInductionMotorParameter& p, SetupArea& area) {
    InductionMotorSetup& to = area.induction_motor;
    place_motor_data(p, to);
    to.rated_frequency = p.RatedFrequency;
    to.power_factor = p.PowerFactor;
    to.magnetizing_current = p.MagnetizingCurrent;
  }
  static SetupEnd end(const SetupArea& area) { return end_of(area.induction_motor.status); }
  static void show_results(MC_QX_SetupInductionMotor_typ& fb, const SetupArea& area) {
    fb.Quality = area.induction_motor.quality;
  }
};

template <>
struct Setup<MC_QX_SetupSynchronMotor_typ> {
  static constexpr FbId id = FbId::SetupSynchronMotor;
  static constexpr Subject subject = Subject::SetupSynchronousMotor;
  static constexpr SetupMode mode = SetupMode::SynchronousMotor;

  static bool is_valid(const SetupSynchronMotorParameter&) { return true; }
  static void place(const SetupSynchronMotorParameter& p, SetupArea& area) {
    SynchronousMotorSetup& to = area.synchronous_motor;
    place_motor_data(p, to);
  }
  static SetupEnd end(const SetupArea& area) { return end_of(area.synchronous_motor.status); }
  static void show_results(MC_QX_SetupSynchronMotor_typ& fb, const SetupArea& area) {
    fb.Quality = area.synchronous_motor.quality;
  }
};

template <>
struct Setup<MC_QX_SetupMotorPhasing_typ> {
  static constexpr FbId id = FbId::SetupMotorPhasing;
  static constexpr Subject subject = Subject::SetupMotorPhasing;
  static constexpr SetupMode mode = SetupMode::MotorPhasing;

  static bool is_valid(const SetupMotorPhasingParameter&) { return true; }
  static void place(const SetupMotorPhasingParameter& p, SetupArea& area) {
    area.motor_phasing.sub_mode = p.SubMode;
    area.motor_phasing.current = p.Current;
    area.motor_phasing.time = p.Time;
  }
  static SetupEnd end(const SetupArea& area) { return end_of(area.motor_phasing.status); }
  static void show_results(MC_QX_SetupMotorPhasing_typ& fb, const SetupArea& area) {
    fb.PolePairs = area.motor_phasing.pole_pairs;
    fb.CommutationOffset = area.motor_phasing.commutation_offset;
  }
};

template <>
struct Setup<MC_QX_SetupIsqRipple_typ> {
  static constexpr FbId id = FbId::SetupIsqRipple;
  static constexpr Subject subject = Subject::SetupCurrentRipple;
  static constexpr SetupMode mode = SetupMode::CurrentRipple;

  static bool is_valid(const SetupIsqRippleParameter&) { return true; }
  static void place(const SetupIsqRippleParameter& p, SetupArea& area) {
    area.current_ripple.sub_mode = p.SubMode;
    area.current_ripple.reference_system = static_cast<std::uint8_t>(p.ReferenceSystem);
    area.current_ripple.position_offset = p.PositionOffset;
    area.current_ripple.speed = p.Speed;
  }
  static SetupEnd end(const SetupArea& area) { return end_of(area.current_ripple.status); }
  static void show_results(MC_QX_SetupIsqRipple_typ& fb, const SetupArea& area) {
    fb.Quality = area.current_ripple.quality;
  }
};

/// Its parameters are the table's name alone.
template <>
struct Setup<MC_QX_SetupFromParTabObj_typ> {
  static constexpr FbId id = FbId::SetupFromParTabObj;
  static constexpr Subject subject = Subject::Setup;
  static constexpr SetupMode mode = SetupMode::FromTable;

  static bool is_valid(const SetupHeader&) { return true; }
  static void place(const SetupHeader&, SetupArea&) {}
  // There is no status of its own for this kind, so the end is read from the area's common fields.
  static SetupEnd end(const SetupArea& area) { return {area.done != 0, area.error != 0}; }
  static void show_results(MC_QX_SetupFromParTabObj_typ&, const SetupArea&) {}
};

template <class Fb>
constexpr BlockKind<SetupLock> kind_of() {
  return {.id = Setup<Fb>::id,
          .finished = State::Finished,
          .network = NetworkCheck::Never,
          .edge_ends_error = true,
          .traces_owner = true};
}

template <class Fb>
void take_parameters(Fb& fb) {
  // The copy keeps later changes of the inputs from a request that still waits in Send. A block
  // without a Parameter input has only the table's name to store.
  if constexpr (requires { fb.Parameter; }) {
    fb.ParameterValue = fb.Parameter;
  } else {
    set_text(fb.ParameterValue.DataObjectName, text_of(fb.DataObjectName));
  }
}

// Chosen for the table setup, whose stored value is the header itself. The template below serves
// the kinds that carry the header as a member.
std::string_view name_in(const SetupHeader& header) { return text_of(header.DataObjectName); }

template <class Parameters>
std::string_view name_in(const Parameters& parameters) {
  return name_in(parameters.Header);
}

// Either sign is enough, so a setup counts as running even while only one of the two fields shows
// it.
bool setup_runs(const SetupArea& area) { return area.active != 0 || area.mode != SetupMode::None; }

/// The axis shows Homing only while a setup runs; a stop or an error that has come since stays.
/// Gives the owner that it had back, for the trace of the setup's end. Called under the axis's
/// lock.
FbId leave_setup(McObj& axis, FbId id) {
  // Has to be read before release_axis, since the caller still needs it for the trace.
  const FbId owner = axis.owner.fb;
  if (axis.state == McAxisState::Setup) axis.set_state(McAxisState::Disabled);
  // send sets only the pending state, and watch_setup the actual one later. A setup that ends in
  // between must have the pending state withdrawn as well.
  if (axis.pending_state == McAxisState::Setup) axis.pending_state = McAxisState::Disabled;
  // An axis that another block owns by now is left to that block.
  if (owner == id) release_axis(axis);
  return owner;
}

// The states

template <class Fb>
Step start(Fb& fb, const McObj& axis) {
  using enum Action;
  if (!is_one_of(fb.Command, Start, Stop, Save)) return fail(ErrorCode::InvalidInput);
  if constexpr (requires { fb.Parameter; }) {
    if (!Setup<Fb>::is_valid(fb.Parameter)) return fail(ErrorCode::InvalidInput);
  }
  fb.CommandValue = fb.Command;
  // Branches off before the checks of the axis, so a stop is also possible while the axis is not
  // disabled.
  if (fb.Command == Stop) return go_to(State::SendStop);
  // The NC manager sets up real axes only, and would leave a virtual one's fields as they are.
  if (axis.is_virtual()) return fail(ErrorCode::NotForThisAxisType);
  // Only Start needs the axis disabled. Save goes on in whatever state the axis is.
  if (fb.Command == Start && axis.state != McAxisState::Disabled) {
    return fail(ErrorCode::NotInThisState);
  }
  take_parameters(fb);
  return go_to(State::Send);
}

template <class Fb>
Step send(Fb& fb, McObj& axis) {
  using S = Setup<Fb>;
  // A new edge while the request still waits starts over with the current command and parameters.
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = initDone(axis)) return *obstacle;
  // The semaphore is taken before the axis's lock. Each way out before the action is sent gives it
  // back, so a waiting instance does not block the setups of others.
  if (!lockSetup(axis, fb.SetupKey)) return retry();
  const McObjLock lock{axis};
  if (!lock) {
    unlockSetup(axis, fb.SetupKey);
    return retry();
  }
  SetupArea& area = axis.app->setup;
  set_text(area.data_object, name_in(fb.ParameterValue));
  // The setup area belongs to the axis and is shared by all kinds, so it is written only with both
  // locks held. A retry writes it completely again.
  S::place(fb.ParameterValue, area);
  if (!send_action(axis, {S::subject, fb.CommandValue}, S::id)) {
    unlockSetup(axis, fb.SetupKey);
    return retry();
  }
  // Saving moves nothing, so neither the state nor the last block of the axis is changed.
  if (fb.CommandValue == Action::Save) return next_call(State::Saving);
  // Announces the setup before the NC manager shows it. watch_setup sets the actual state once the
  // mode appears.
  axis.pending_state = McAxisState::Setup;
  axis.last.fb = S::id;
  return next_call(State::Running);
}

template <class Fb>
Step watch_setup(Fb& fb, McObj& axis) {
  using S = Setup<Fb>;
  // Only an edge with Stop is acted on here. An edge with any other command leaves the running
  // setup alone.
  if (is_new_edge(fb) && fb.Command == Action::Stop) return restart();
  const McObjLock lock{axis};
  if (!lock) return retry();
  const SetupArea& area = axis.app->setup;
  const SetupEnd end = S::end(area);
  // Nothing active and neither outcome shown means that there is no setup left to wait for, which
  // counts as aborted.
  const bool never_ran = area.active == 0 && !end.done && !end.failed;
  if (area.mode == SetupMode::Stopping || never_ran) {
    return aborted().owned_by(leave_setup(axis, S::id));
  }
  // The outcome counts only once the mode has gone back to None. Until then the block keeps
  // waiting, even if a flag is already set.
  if (area.mode == SetupMode::None && (end.done || end.failed)) {
    const FbId owner = leave_setup(axis, S::id);
    // If both flags are set, done decides and the results are shown.
    if (!end.done) return fail(ErrorCode::SetupFailed).owned_by(owner);
    S::show_results(fb, area);
    return done();
  }
  // The axis is claimed only when the NC manager shows this kind's own mode. An error stop or a
  // stop that has come meanwhile must not be overwritten by Setup.
  if (area.mode == S::mode &&
      !is_one_of(axis.state, McAxisState::ErrorStop, McAxisState::Stopping)) {
    axis.set_state(McAxisState::Setup);
    axis.owner.fb = S::id;
  }
  return stay();
}

template <class Fb>
Step watch_save(Fb& fb, const McObj& axis) {
  const SetupArea& area = axis.app->setup;
  // The outcome is read only after the mode has returned to None. If neither flag is set then, the
  // block goes on waiting.
  if (area.mode != SetupMode::None) return stay();
  if (area.done != 0) {
    fb.DataObjectIdent = area.saved_ident;
    return done();
  }
  return area.error != 0 ? fail(ErrorCode::SetupFailed) : stay();
}

/// A stop that finds no setup running has nothing to do, whatever the last setup's outcome.
template <class Fb>
Step send_stop(Fb&, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  // leave_setup also runs here, in case the axis still shows a setup that has already ended.
  if (!setup_runs(axis.app->setup)) {
    static_cast<void>(leave_setup(axis, Setup<Fb>::id));
    return done().traced();
  }
  if (!send_action(axis, actions::stop_setup, Setup<Fb>::id)) return retry();
  // The setup may not have been entered yet. Without this the axis would keep Setup as its pending
  // state after the stop.
  if (axis.pending_state == McAxisState::Setup) axis.pending_state = McAxisState::Disabled;
  return next_call(State::Stopping);
}

template <class Fb>
Step await_stop(Fb&, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  const SetupArea& area = axis.app->setup;
  // Waits for the activity to end and not for the mode. The axis is then given back if this kind
  // still owns it. If another kind does, its own instance releases it in watch_setup.
  if (area.active != 0) return stay();
  // A setup that its own instance has stopped has nobody else to give the axis back.
  const FbId owner = leave_setup(axis, Setup<Fb>::id);
  // A setup of this kind that shows an error makes the stop fail too, with the former owner kept
  // for the trace.
  if (Setup<Fb>::end(area).failed) return fail(ErrorCode::SetupFailed).owned_by(owner);
  return done();
}

template <class Fb>
Step pass(Fb& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Send: return send(fb, axis);
    case State::SendStop: return send_stop(fb, axis);
    case State::Running: return watch_setup(fb, axis);
    case State::Saving: return watch_save(fb, axis);
    case State::Stopping: return await_stop(fb, axis);
    default: return idle();
  }
}

// The body shared by all six blocks, with the type of the instance selecting the row of Setup.
template <class Fb>
void SetupFun(Fb* fb) {
  if (!is_awake(fb)) return;
  run_block(*fb, kind_of<Fb>(), pass<Fb>);
  // Results are shown only together with Done. In every other call that gets this far they are set
  // to 0, so values of an earlier setup do not linger.
  if (fb->Done) return;
  fb->DataObjectIdent = 0;
  // The outputs differ between the blocks, so each is cleared only where the type has it.
  // CommutationOffset exists together with PolePairs and needs no test of its own.
  if constexpr (requires { fb->Quality; }) fb->Quality = 0;
  if constexpr (requires { fb->PolePairs; }) {
    fb->PolePairs = 0;
    fb->CommutationOffset = 0;
  }
}

}  // namespace
}  // namespace kvx10::mc

using kvx10::mc::SetupFun;

void MC_QX_SetupController(MC_QX_SetupController_typ* fb) { SetupFun(fb); }
void MC_QX_SetupInductionMotor(MC_QX_SetupInductionMotor_typ* fb) { SetupFun(fb); }
void MC_QX_SetupSynchronMotor(MC_QX_SetupSynchronMotor_typ* fb) { SetupFun(fb); }
void MC_QX_SetupMotorPhasing(MC_QX_SetupMotorPhasing_typ* fb) { SetupFun(fb); }
void MC_QX_SetupIsqRipple(MC_QX_SetupIsqRipple_typ* fb) { SetupFun(fb); }
void MC_QX_SetupFromParTabObj(MC_QX_SetupFromParTabObj_typ* fb) { SetupFun(fb); }
