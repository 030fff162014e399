/*
 * Runs homing as a phase machine: the start picks the first phase and move, a cyclic call watches
 * switches, pulses and the lag error, and the report of a finished move advances the braking
 * phases. A Procedure is built afresh at each entry and holds just references, so whatever must
 * survive between calls belongs in axis.homing. Once the reference is found, an offset is stored,
 * a moving axis brakes, and the Apply phase then sets the position. Normal ends and aborts both go
 * through terminate_cycle.
 */
#include "homing/homing.hpp"

#include <cmath>
#include <utility>

#include "axis.hpp"
#include "homing/block_limits.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

using enum HomingPhase;

Input end_switch_at(int side) {
  return side > 0 ? Input::PositiveEndSwitch : Input::NegativeEndSwitch;
}

/// One run of the state machine, on one axis.
class Procedure {
 public:
  explicit Procedure(GdvAxis& axis)
      : axis_{axis}, homing_{axis.homing}, parameters_{axis.homing.parameters} {}

  DriveError start();
  void cycle();
  void move_ended();
  void terminate_cycle();

 private:
  DriveError start_by_mode();
  DriveError start_at_pulse();
  DriveError start_at_switch();
  DriveError start_at_single_edge(int direction, DriveError if_reversal_needed);
  DriveError start_at_block();
  void ctrl_hw_events();

  void apply_reference();
  void handle_edges();
  void ref_switch_action(bool active);
  void take_edge();
  void end_sw_action(int side);
  ErrorCode end_switch_error(int side) const;
  void take_pulse();
  void look_for_block();
  void leave_block();
  void watch_retreat();

  void move(HomingPhase phase, int direction, float speed);
  void brake(HomingPhase phase, float deceleration);
  void error_halt(float deceleration, ErrorCode error);

  bool blocked(int direction) const {
    return limit_switch_blocks(axis_, static_cast<float>(direction));
  }
  HomingPhase search_phase(int direction) const {
    return direction == parameters_.approach_direction() ? SearchAlong : SearchAgainst;
  }
  // Read from the generator's output, because after a reversal is requested the axis still runs on
  // in the old direction while it brakes. A speed of 0 counts as positive.
  int moving_direction() const { return axis_.generator.spf.output_speed >= 0.0f ? 1 : -1; }
  float max_deceleration(int direction) const {
    const SpeedsAndRamps& limits = axis_.generator.limits;
    return direction > 0 ? limits.positive_deceleration : limits.negative_deceleration;
  }
  IntFlo actual() const { return axis_.loop.actual_position; }
  // With a position parameter of 1000 and a reference point at 400 the offset is 600, so an axis
  // that has braked at 410 becomes 1010.
  IntFlo offset_from(IntFlo reference_point) const {
    return IntFlo{parameters_.position} - reference_point;
  }
  /// How far the axis is past the blocking distance; negative within it.
  float beyond_blocking_distance() const {
    // The distance counts in both directions. With 0.25 revolutions of 1000 units and an edge at
    // 400, position 600 gives 200 - 250 = -50 and position 700 gives 50.
    return std::abs(difference(actual(), homing_.edge_position)) -
           parameters_.blocking_distance * axis_.position_encoder().scaling.units_per_revolution;
  }

  GdvAxis& axis_;
  Homing& homing_;
  const HomingParameters& parameters_;
};

void refp_cyclic_action(GdvAxis& axis) { Procedure{axis}.cycle(); }

// Moves

void Procedure::move(HomingPhase phase, int direction, float speed) {
  homing_.phase = phase;
  homing_.speed = speed;
  refp_v_move_rqst(axis_, direction, speed, parameters_.acceleration);
}

void Procedure::brake(HomingPhase phase, float deceleration) {
  homing_.phase = phase;
  // Zero marks the axis as braking; error_halt reads it to decide whether a stop still has to be
  // requested.
  homing_.speed = 0;
  refp_v_move_rqst(axis_, 0, 0, deceleration);
}

// The start

DriveError Procedure::start() {
  homing_.moves = axis_.controller.state == ControllerState::On;
  // If an end switch already blocks one direction, the single reversal that end_switch_error
  // allows is used up from the start.
  homing_.reversed_at_end_switch = blocked(+1) || blocked(-1);
  homing_.slows_at_next_edge = true;
  homing_.started_on_switch = false;
  homing_.speed = 0;
  // Must come before the registration below: a refusal returns while the cyclic call and the
  // active flag are still unset.
  if (auto error = start_by_mode()) return error;

  ctrl_hw_events();
  axis_.cyclic.enter_cycsysfct<refp_cyclic_action>(homing_.element, homing_);
  axis_.generator.event_start_status = 0;
  axis_.status.general.set(GeneralBit::HomingActive);
  return {};
}

DriveError Procedure::start_by_mode() {
  const int side = parameters_.edge_side();
  switch (parameters_.mode) {
    case HomingMode::ReferenceSwitch: return start_at_switch();
    case HomingMode::SwitchGate: {
      // With side 1 the switch is active on the positive side of its edge, so an inactive switch
      // sends the axis to +1 and an active one to -1.
      const int direction = axis_.status.is_active(Input::ReferenceSwitch) ? -side : side;
      if (blocked(direction)) return ErrorCode::HomingLimitSwitchClosed;
      return start_at_single_edge(direction,
                                  {ErrorCode::HomingParameterOutOfRange, ParId::HomingModeBits});
    }
    case HomingMode::EndSwitch:
      // An axis already on the end switch has to leave it first, and so meets the edge from the
      // other side.
      return start_at_single_edge(blocked(side) ? -side : side, ErrorCode::HomingLimitSwitchClosed);
    case HomingMode::BlockByLagError: return start_at_block();
    case HomingMode::Direct:
      if (parameters_.uses_pulse()) return start_at_pulse();
      homing_.offset = offset_from(axis_.loop.set_position);
      [[fallthrough]];
    default: homing_.phase = Apply; return {};
  }
}

DriveError Procedure::start_at_pulse() {
  int direction = parameters_.approach_direction();
  if (blocked(direction)) {
    if (!parameters_.may_reverse()) return ErrorCode::HomingLimitSwitchClosed;
    direction = -direction;
  }
  // No switch edge is involved here, so the blocking distance is measured from where the axis
  // stands.
  homing_.edge_position = actual();
  homing_.phase = SearchPulse;
  if (homing_.moves) move(SearchPulse, direction, parameters_.trigger_speed);
  return {};
}

DriveError Procedure::start_at_switch() {
  int direction = parameters_.search_direction();
  if (blocked(direction)) {
    if (!parameters_.may_reverse()) return ErrorCode::HomingLimitSwitchClosed;
    direction = -direction;
  }
  const bool on_switch = axis_.status.is_active(Input::ReferenceSwitch);
  if (parameters_.may_reverse()) {
    // Makes the first edge turn the axis round even if it is the wrong one. With search direction
    // and edge side both 1, the axis leaves the switch at its positive end, turns, crosses the
    // switch and finds the wanted edge at the other end.
    homing_.started_on_switch = on_switch;
    move(search_phase(direction), direction,
         on_switch ? parameters_.trigger_speed : parameters_.search_speed);
    return {};
  }
  // Without a reversal the first pass is the final approach. It is slow only if the edge that
  // counts is the one by which the axis is about to leave the switch.
  const bool edge_is_next = on_switch && parameters_.edge_side() != direction;
  // When false, the first edge is passed without slowing and ref_switch_action raises the flag, so
  // slowing begins at the second edge.
  homing_.slows_at_next_edge = edge_is_next;
  move(Approach, direction, edge_is_next ? parameters_.trigger_speed : parameters_.search_speed);
  return {};
}

DriveError Procedure::start_at_single_edge(int direction, DriveError if_reversal_needed) {
  HomingPhase phase = search_phase(direction);
  if (!parameters_.may_reverse()) {
    // The single pass must be the final approach, so a start in the other direction is refused
    // before a move is requested.
    if (phase != SearchAlong) return if_reversal_needed;
    phase = Approach;
  }
  move(phase, direction, parameters_.search_speed);
  return {};
}

DriveError Procedure::start_at_block() {
  if (auto error = use_block_limits(axis_)) return error;
  move(SearchBlock, parameters_.search_direction(), parameters_.search_speed);
  return {};
}

void Procedure::ctrl_hw_events() {
  homing_.watched = {};
  homing_.watched.set({Input::PositiveEndSwitch, Input::NegativeEndSwitch},
                      axis_.generator.ignore_limit_switches == 0);
  homing_.watched.set(
      Input::ReferenceSwitch,
      is_one_of(parameters_.mode, HomingMode::ReferenceSwitch, HomingMode::SwitchGate));
  // Takes the present levels as the baseline, so a switch that is active at the start is not
  // mistaken for an edge.
  homing_.last_inputs = active_inputs(axis_, homing_.watched);
}

// The cycle

void Procedure::cycle() {
  if (homing_.phase == Apply) return apply_reference();
  // Comes before the phase switch because an edge may change the phase to SearchPulse; with a
  // blocking distance of 0, a pulse in that same cycle then counts.
  handle_edges();
  const GdvEncoder& encoder = axis_.position_encoder();
  switch (homing_.phase) {
    case SearchPulse:
      if (encoder.reference_pulse != 0) take_pulse();
      break;
    case SearchBlock: look_for_block(); break;
    case Retreat: watch_retreat(); break;
    default: break;
  }
  // With the controller on, an encoder error stops the axis, and that ends the procedure.
  if (!homing_.moves && encoder.error_reported != 0) terminate_cycle();
}

void Procedure::apply_reference() {
  GdvEncoder& encoder = axis_.position_encoder();
  if (parameters_.is_absolute()) {
    get_pos_revo_sum(axis_, encoder);
    lreg_init_abs_pos_offs(axis_, parameters_.position, homing_.correction);
  } else {
    lreg_delta_position(axis_, homing_.offset);
  }
  encoder.set_homed(true);
  terminate_cycle();
}

// Switches

void Procedure::handle_edges() {
  const Flags<Input> active = active_inputs(axis_, homing_.watched);
  const Flags<Input> changed =
      (active ^ std::exchange(homing_.last_inputs, active)) & homing_.watched;
  if (changed.has(Input::ReferenceSwitch)) ref_switch_action(active.has(Input::ReferenceSwitch));
  for (const int side : {+1, -1}) {
    const Input end_switch = end_switch_at(side);
    if (!changed.has(end_switch)) continue;
    // In this mode the end switch on the edge side is the reference, so both its closing and its
    // opening matter; the opposite one remains a limit.
    if (parameters_.mode == HomingMode::EndSwitch && side == parameters_.edge_side()) {
      ref_switch_action(active.has(end_switch));
    } else if (active.has(end_switch)) {
      end_sw_action(side);
    }
  }
}

// With search, approach and edge side all 1, and a start off the switch, the edge is met in
// SearchAlong, crossed back at no more than trigger speed in SearchAgainst and taken at the third
// crossing in Approach.
void Procedure::ref_switch_action(bool active) {
  const bool slows =
      std::exchange(homing_.slows_at_next_edge, true) && homing_.speed > parameters_.trigger_speed;
  if (slows) homing_.speed = parameters_.trigger_speed;

  const int direction = moving_direction();
  // Identifies the edge whichever way it is crossed: becoming active while moving +1 and becoming
  // inactive while moving -1 both give +1.
  const int active_side = active ? direction : -direction;
  // The exchange stands first so that the first edge clears the flag even when another condition
  // holds.
  const bool counts = std::exchange(homing_.started_on_switch, false) ||
                      parameters_.mode != HomingMode::ReferenceSwitch ||
                      active_side == parameters_.edge_side();
  if (counts) {
    switch (homing_.phase) {
      case SearchAlong: return move(SearchAgainst, -direction, homing_.speed);
      case SearchAgainst: return move(Approach, -direction, homing_.speed);
      case Approach: take_edge(); break;
      default: return;
    }
  }
  // Without a turn, the lower speed still has to reach the generator, for instance on the way from
  // the edge to a pulse.
  if (slows) move(homing_.phase, direction, homing_.speed);
}

void Procedure::take_edge() {
  if (parameters_.uses_pulse()) {
    homing_.edge_position = actual();
    homing_.phase = SearchPulse;
  } else {
    homing_.offset = offset_from(actual());
    brake(StopAtReference, parameters_.acceleration);
  }
}

void Procedure::end_sw_action(int side) {
  // The block may well lie behind the end switch.
  if (parameters_.uses_block() && side != parameters_.approach_direction()) return;
  const float deceleration = max_deceleration(side);
  if (const ErrorCode error = end_switch_error(side); error != ErrorCode{}) {
    return error_halt(deceleration, error);
  }
  if (is_one_of(homing_.phase, SearchAlong, SearchAgainst)) {
    // The two search phases are named relative to the final approach, so turning round swaps them.
    homing_.phase = homing_.phase == SearchAlong ? SearchAgainst : SearchAlong;
  }
  homing_.reversed_at_end_switch = true;
  // Bypasses move() because stopping here uses the axis's deceleration limit instead of the homing
  // acceleration.
  refp_v_move_rqst(axis_, -side, homing_.speed, deceleration);
}

/// Why the axis must not simply turn round at the end switch, if it must not.
ErrorCode Procedure::end_switch_error(int side) const {
  const bool may_turn =
      is_one_of(parameters_.mode, HomingMode::Direct, HomingMode::ReferenceSwitch);
  if (!may_turn || !homing_.moves || !parameters_.may_reverse()) {
    return ErrorCode::HomingLimitSwitchClosed;
  }
  if (homing_.reversed_at_end_switch) return ErrorCode::HomingSwitchNotFound;
  // The axis cannot have run into an end switch that lies on the side it is moving away from.
  if (moving_direction() != side || homing_.phase == Ending)
    return ErrorCode::HomingWrongLimitSwitch;
  return {};
}

// The reference pulse

void Procedure::take_pulse() {
  const float beyond = beyond_blocking_distance();
  if (beyond < 0.0f) return;
  const GdvEncoder& encoder = axis_.position_encoder();
  homing_.pulse_distance = beyond * encoder.scaling.signed_revolutions_per_unit;
  homing_.offset = offset_from(actual()) + encod_ref_delta_pos(encoder);
  if (homing_.moves) {
    brake(StopAtReference, parameters_.acceleration);
  } else {
    // No braking move was requested, so there is no acknowledgement to wait for.
    homing_.phase = Apply;
  }
}

// The block

void Procedure::look_for_block() {
  const int direction = parameters_.search_direction();
  // Motion against the search direction also counts as standing, since the product is then
  // negative. Lag error alone is not enough, as it can build up while the axis still moves.
  const bool stands = static_cast<float>(direction) * axis_.loop.actual_speed < epsilon;
  if (stands && std::abs(axis_.loop.lag_error) >= parameters_.block_lag_error) {
    brake(StopAtBlock, max_deceleration(direction));
  }
}

void Procedure::leave_block() {
  // The actual position marks the block, as the set position has run on into it. With a pulse,
  // take_pulse later replaces the offset.
  homing_.edge_position = actual();
  homing_.offset = offset_from(actual());
  move(parameters_.uses_pulse() ? SearchPulse : Retreat, parameters_.approach_direction(),
       parameters_.trigger_speed);
}

void Procedure::watch_retreat() {
  const float set_distance = difference(axis_.loop.set_position, homing_.edge_position);
  // The set position must first come back out of the block. With approach -1 and the block at 500,
  // a set position of 530 gives -30 and waits, while 480 gives 20. With a blocking distance of 0,
  // the other test alone would pass at once.
  const bool set_position_free =
      static_cast<float>(parameters_.approach_direction()) * set_distance >= 0.0f;
  if (set_position_free && beyond_blocking_distance() >= 0.0f) {
    brake(StopAtReference, parameters_.acceleration);
  }
}

// The end

void Procedure::move_ended() {
  switch (homing_.phase) {
    case Ending: return terminate_cycle();
    case StopAtReference: homing_.phase = Apply; return;
    case StopAtBlock: return leave_block();
    default: return error_halt(parameters_.acceleration, {});  // It has not met its event.
  }
}

/// The procedure ends when the axis has braked, or at once if it is braking anyway.
void Procedure::error_halt(float deceleration, ErrorCode error) {
  homing_.speed != 0.0f ? brake(Ending, deceleration) : terminate_cycle();
  // With nothing watched, switch changes in later cycles cannot turn the braking axis round or
  // enter a second error.
  homing_.watched = {};
  if (error != ErrorCode{}) axis_.errors.enter(error);
}

void Procedure::terminate_cycle() {
  // Placed here so that aborts restore the limits too, not just a completed homing.
  if (parameters_.uses_block()) reset_limits(axis_);
  axis_.cyclic.delete_cycsysfct(homing_.element);
  homing_.phase = Ending;
  axis_.status.general.clear(GeneralBit::HomingActive);
}

}  // namespace

bool homing_active(const GdvAxis& axis) {
  return axis.status.general.has(GeneralBit::HomingActive);
}

DriveError start_homing(GdvAxis& axis) { return Procedure{axis}.start(); }

void exec_v_move_ack(GdvAxis& axis) { Procedure{axis}.move_ended(); }

void stop_refp(GdvAxis& axis) {
  // Without this test, a stop outside homing would still delete the cyclic element and, in a block
  // mode, reset the limits.
  if (homing_active(axis)) Procedure{axis}.terminate_cycle();
}

}  // namespace kvx10::gdv
