/*
 * Forces digital inputs, watches the quickstop input and keeps the latest edges of the reference
 * switch and both triggers. Parameter writes arrive through the rows, whose `then` functions apply
 * a new setting at once. Edges come either from time stamps in get_trigger_time or from forcing; a
 * forced trigger ignores its time stamps, so the two do not mix. init_pmod_digio_first has to run
 * once, because otherwise the preset quickstop input is not watched until its parameter is
 * written.
 */
#include "io/digital_inputs.hpp"

#include <utility>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

/// Null for the end switches, whose edges are not recorded.
EdgeRecords* records_of(DigitalInputs& inputs, Input input) {
  switch (input) {
    case Input::ReferenceSwitch: return &inputs.reference_switch;
    case Input::Trigger1: return &inputs.trigger1;
    case Input::Trigger2: return &inputs.trigger2;
    default: return nullptr;
  }
}

void trig_edge_fct_tim(EdgeRecords& records, bool rising, std::uint32_t time_us,
                       std::int32_t position) {
  EdgeRecord& record = rising ? records.rising : records.falling;
  // Two edges of one direction with the same time would look like one, so the second is moved by 1
  // us: after 5000, another edge at 5000 is stored as 5001.
  record = {record.time_us == time_us ? time_us + 1 : time_us, position};
}

void force(GdvAxis& axis, Input input) {
  const bool active = axis.inputs.forced_active.has(input);
  // Only a change of state counts as an edge, so writing the same forced values again records
  // nothing.
  if (active == axis.status.is_active(input)) return;
  set_input(axis.status, axis.input_status, input, active);
  if (EdgeRecords* records = records_of(axis.inputs, input)) {
    trig_edge_fct_tim(*records, active, axis.kernel.time_us, axis.loop.actual_position.whole);
  }
}

void update_forced_dig_input(GdvAxis& axis) {
  // Comes before the loop so that forced levels have the last word over what is read here.
  read_triggers_anew(axis);
  using enum Input;
  for (Input input : {ReferenceSwitch, PositiveEndSwitch, NegativeEndSwitch, Trigger1, Trigger2}) {
    if (axis.inputs.forced.has(input)) force(axis, input);
  }
}

void quickstop_cyc_fct(GdvAxis& axis, DigitalInputs& inputs) {
  const Flags<Input> active = active_inputs(axis, inputs.quickstop);
  // Acts on changes only. When the input becomes active the stop starts once, later cycles return
  // here, and when it becomes inactive the error is cleared.
  if (std::exchange(inputs.quickstop_seen, active) == active) return;
  if (active.none()) return ctrl_error_clr(axis, ControllerError::Quickstop);
  init_emergency_stop(axis, axis.stop.quickstop_ramp, AfterStop::SwitchOff);
  ctrl_error_set(axis, ControllerError::Quickstop);
}

void set_quickstop_ptr(GdvAxis& axis, DigitalInputs& inputs) {
  if (inputs.quickstop.none()) {
    // An empty mask matches no input, so one seen active before now counts as released. This must
    // be done here, as the cyclic call is about to end.
    quickstop_cyc_fct(axis, inputs);  // Releases a quickstop that is active.
    axis.cyclic.delete_cycsysfct(inputs.quickstop_element);
  } else {
    axis.cyclic.enter_cycsysfct<quickstop_cyc_fct>(inputs.quickstop_element, inputs);
  }
}

using Row = ParRow<DigitalInputs>;

template <Flags<Input> DigitalInputs::*mask>
constexpr Row input_mask(ParId id) {
  // The limit compares numbers, not bits, so it keeps out foreign bits only while the five inputs
  // are the lowest bits of the word.
  return Row::parameter<mask>(id).template at_most<all_inputs.word()>();
}

constexpr Row rows[] = {
    input_mask<&DigitalInputs::active_high>(ParId::InputActiveLevels).then<read_triggers_anew>(),
    input_mask<&DigitalInputs::forced>(ParId::InputForceEnable).then<update_forced_dig_input>(),
    input_mask<&DigitalInputs::forced_active>(ParId::InputForceValues)
        .write_only()
        .then<update_forced_dig_input>(),
    Row::parameter<&DigitalInputs::quickstop>(ParId::QuickstopInput)
        .one_of<Input{}, Input::ReferenceSwitch, Input::PositiveEndSwitch, Input::NegativeEndSwitch,
                Input::Trigger1, Input::Trigger2>()
        .then<set_quickstop_ptr>(),
};

}  // namespace

const EdgeRecord* DigitalInputs::find_edge(EdgeEvent event) const {
  switch (event) {
    case EdgeEvent::Trigger1Rising: return &trigger1.rising;
    case EdgeEvent::Trigger1Falling: return &trigger1.falling;
    case EdgeEvent::Trigger2Rising: return &trigger2.rising;
    case EdgeEvent::Trigger2Falling: return &trigger2.falling;
    case EdgeEvent::ReferenceSwitchForcedActive: return &reference_switch.rising;
    case EdgeEvent::ReferenceSwitchForcedInactive: return &reference_switch.falling;
    default: return nullptr;
  }
}

void init_pmod_digio_first(GdvAxis& axis) { set_quickstop_ptr(axis, axis.inputs); }

Flags<Input> active_inputs(const GdvAxis& axis, Flags<Input> inputs) {
  // Works because an input has the same bit in the status word as in `Flags<Input>`.
  return Flags<Input>::from_word(axis.status.word.word()) & inputs;
}

void get_trigger_time(GdvAxis& axis, Input trigger, Edge edge, std::uint32_t time_us) {
  DigitalInputs& inputs = axis.inputs;
  // Also ensures that records_of does not return null below.
  if (!is_one_of(trigger, Input::Trigger1, Input::Trigger2) || inputs.forced.has(trigger)) return;

  // The module has stamped the edge some time before this cycle: go back at the actual speed.
  const auto offset_us = static_cast<std::int32_t>(time_us - axis.kernel.time_us);
  // The signed difference stays right when the microsecond counter wraps. A stamp of 600 at time
  // 1000 gives -400 us, which at a speed of 50000 units per second is 20 units back.
  const IntFlo position =
      axis.loop.actual_position + static_cast<float>(offset_us) * axis.loop.actual_speed * 1e-6f;
  // For an active-low input the directions swap: becoming active is its falling edge.
  const bool rising = (edge == Edge::BecameActive) == inputs.active_high.has(trigger);
  trig_edge_fct_tim(*records_of(inputs, trigger), rising, time_us, position.whole);
}

DriveError set_trig_ts_ptr(const DigitalInputs& inputs, std::uint32_t event,
                           const EdgeRecord*& record) {
  const EdgeRecord* found = inputs.find_edge(EdgeEvent{event});
  if (!found && EdgeEvent{event} != EdgeEvent::None) return ErrorCode::InvalidTriggerEvent;
  // The pointer leads into `inputs`, so later edges show through it without another lookup.
  record = found;
  return {};
}

void add_digital_input_parameters(ParameterTable& table) { table.add<&GdvAxis::inputs>(rows); }

}  // namespace kvx10::gdv
