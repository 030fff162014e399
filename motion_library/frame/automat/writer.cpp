/*
 * Turns an automat program into list entries and uses the axis's shadow to leave out what the
 * drive already holds. Globals, state values and event values all pass through write, which
 * encodes the value, asks both is_left_out rules, selects the state and slot, and then adds the
 * entry. Commands and resets skip that comparison. Entries depend on their order, because a state
 * or event value goes to whatever the index entries before it selected.
 */
#include "frame/automat/writer.hpp"

#include <algorithm>

#include "frame/block/limits.hpp"

namespace kvx10::mc {
namespace {

/// The outputs of the profile generators that the shift blocks feed into the automat.
constexpr bool is_shift_output(std::uint16_t par_id) {
  return par_id >= 0x8C10 && par_id <= 0x8C17;
}

constexpr bool is_one_of_pars(AxisPar par, std::initializer_list<AxisPar> pars) {
  return std::ranges::find(pars, par) != pars.end();
}

}  // namespace

std::span<std::uint8_t> shadow_bytes(AutShadow& shadow, const AutParRow& row, unsigned state,
                                     unsigned slot) {
  // An empty span means there is nothing to compare with, so is_left_out lets such a parameter
  // through even when its value repeats.
  if (row.shadow.size == 0) return {};
  MutableBytes part;
  switch (row.scope) {
    case AutScope::Global: part = mutable_bytes_of(shadow.global); break;
    case AutScope::State: part = mutable_bytes_of(shadow.states[state]); break;
    case AutScope::Event: part = mutable_bytes_of(shadow.states[state].events[slot]); break;
    default: return {};
  }
  return part.subspan(row.shadow.offset, row.shadow.size);
}

std::array<std::uint8_t, 4> AutValue::in(AutWidth width) const {
  std::array<std::uint8_t, 4> bytes{};
  std::uint32_t bits = bits_;
  // An integer meant for a REAL parameter is converted by value, not by bits: 5 becomes 5.0, which
  // is 0x40A00000 and goes out as 00 00 A0 40, low byte first.
  if (width == AutWidth::Real && !real_) {
    bits = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(bits_)));
  }
  for (std::size_t index = 0; index < size_of(width); ++index) {
    bytes[index] = static_cast<std::uint8_t>(bits >> (8 * index));
  }
  return bytes;
}

AutomatWriter::AutomatWriter(McObj& axis, ListWriter& list, AutWriteOptions options)
    : axis_{axis}, list_{list}, options_{options} {
  list_.limit_to(max_entries);
}

// The shadow is set to the reset values at once, so the program entries that follow in the same
// list are compared with what the reset leaves, not with the previous program. States that are not
// named keep both their program and their shadow. The function mode goes last, after the resets.
void AutomatWriter::reset(std::initializer_list<std::uint8_t> states, AutFunctionMode mode) {
  const AutParRow& reset_row = automat_par(AxisPar::AutomatReset);
  add(reset_row, AutValue{reset_global_part}.in(reset_row.width));
  axis_.automat.global = {};
  const AutShadowState reset_state = template_state(axis_);
  for (const std::uint8_t state : states) {
    add(reset_row, AutValue{state}.in(reset_row.width));
    axis_.automat.states[state] = reset_state;
  }
  const AutParRow& mode_row = automat_par(AxisPar::AutomatFunctionMode);
  add(mode_row, AutValue{mode}.in(mode_row.width));
}

// The states and the mode count only when a reset is needed. Otherwise the existing program stays
// and is just stopped, and a virtual axis gets no stop entry.
void AutomatWriter::begin_program(FbId fb, std::initializer_list<std::uint8_t> states,
                                  AutFunctionMode mode) {
  if (needs_reset(fb)) {
    reset(states, mode);
  } else if (!axis_.is_virtual()) {
    command(AxisPar::AutomatCommand, AutCommand::Stop);
  }
}

bool AutomatWriter::global(AxisPar par, AutValue value, Force force) {
  return write(automat_par(par), value, force);
}

// Goes round write because the row has no shadow field: the bytes to compare depend on the index.
// The index entry is made only together with its value and directly before it.
bool AutomatWriter::relative_start_position(unsigned index, std::int32_t value, Force force) {
  const AutParRow& index_row = automat_par(AxisPar::AutomatRelativeStartIndex);
  const AutParRow& value_row = automat_par(AxisPar::AutomatRelativeStartPosition);
  const auto bytes = AutValue{value}.in(value_row.width);
  const MutableBytes shadow =
      mutable_bytes_of(axis_.automat.global.relative_start_positions[index]);
  if (force == Force::IfChanged && std::ranges::equal(std::span{bytes}.first(4), shadow)) {
    return false;
  }
  add(index_row, AutValue{index}.in(index_row.width));
  add(value_row, std::span{bytes}.first(4), shadow);
  return true;
}

bool AutomatWriter::state(unsigned state, AxisPar par, AutValue value, Force force) {
  return write(automat_par(par), value, force, {state});
}

bool AutomatWriter::event(unsigned state, unsigned slot, AxisPar par, AutValue value, Force force) {
  return write(automat_par(par), value, force, {state, slot});
}

// The four fields are compared one by one, so a slot that differs only in its next state costs one
// value entry. The result tells whether any was made.
bool AutomatWriter::event(unsigned state, unsigned slot, const AutSlot& value, Force force) {
  bool made = event(state, slot, AxisPar::AutomatEventType, value.type, force);
  made |= event(state, slot, AxisPar::AutomatEventAttribute, value.attribute, force);
  made |= event(state, slot, AxisPar::AutomatEventAction, value.action, force);
  made |= event(state, slot, AxisPar::AutomatNextState, value.next_state, force);
  return made;
}

// Mode 0 also clears the lead-in distance, in an entry before the mode. While the automat runs,
// the mode's row is left out, so the distance is not touched either and the result is false.
bool AutomatWriter::compensation_mode(unsigned state, std::uint8_t mode, Force force) {
  bool made = false;
  if (mode == 0 && !options_.running) {
    made = this->state(state, AxisPar::AutomatLeadInDistance, 0, force);
  }
  return this->state(state, AxisPar::AutomatCompensationMode, mode, force) || made;
}

// Passes no shadow, so a repeated command is entered again. An index sent this way from outside
// select would not update the remembered selection.
void AutomatWriter::command(AxisPar par, AutValue value) {
  const AutParRow& row = automat_par(par);
  add(row, value.in(row.width));
}

// The order of the tests decides. The rules for a running automat and for shift outputs come
// before Force::Always, so forcing can't override them: an additive master of 0 is left out while
// the shadow holds 0x8C12. Only then do force, CAN or a missing shadow let an unchanged value
// through.
bool AutomatWriter::is_left_out(const AutParRow& row, std::span<const std::uint8_t> value,
                                std::span<const std::uint8_t> shadow, Force force) const {
  const bool on_can_always =
      options_.on_can &&
      is_one_of_pars(row.par, {AxisPar::AutomatMaster, AxisPar::AutomatAdditiveMaster,
                               AxisPar::AutomatAdditiveSlave});
  if (options_.running) {
    if (row.while_running == AutWhileRunning::LeftOut) return true;
    // The drive refuses them while the automat runs, even when nothing changes.
    if (row.while_running == AutWhileRunning::IfChanged) force = Force::IfChanged;
  }
  if (is_one_of_pars(row.par, {AxisPar::AutomatAdditiveMaster, AxisPar::AutomatAdditiveSlave})) {
    // A phase or offset shift that feeds the automat stays connected.
    if (load_le<std::uint16_t>(value) == 0 && is_shift_output(load_le<std::uint16_t>(shadow))) {
      return true;
    }
  }
  if (force == Force::Always || on_can_always || shadow.empty()) return false;
  return std::ranges::equal(value, shadow);
}

bool AutomatWriter::is_left_out(const AutParRow& row, AutTarget target, Bytes value) {
  // The basis state has a master and events and nothing else: the drive refuses a profile there and
  // has no use for the rest.
  if (row.scope == AutScope::State && target.state == 0)
    return row.par != AxisPar::AutomatStateMaster;
  // The drive refuses an initial count of 0, which therefore leaves the count as it is.
  return row.par == AxisPar::AutomatInitialRepeatCount && load_le<std::uint16_t>(value) == 0;
}

bool AutomatWriter::write(const AutParRow& row, AutValue value, Force force, AutTarget target) {
  const MutableBytes shadow = shadow_bytes(axis_.automat, row, target.state, target.slot);
  const auto bytes = value.in(row.width);
  const Bytes placed = std::span{bytes}.first(size_of(row.width));
  // Both rules are asked before select, so a value that is left out leaves no stray index entry in
  // the list.
  if (is_left_out(row, placed, shadow, force) || is_left_out(row, target, placed)) return false;
  select(row, target);
  add(row, placed, shadow);
  return true;
}

void AutomatWriter::select(const AutParRow& row, AutTarget target) {
  if (row.scope != AutScope::State && row.scope != AutScope::Event) return;
  if (selected_state_ != target.state) {
    command(AxisPar::AutomatStateIndex, target.state);
    selected_state_ = static_cast<std::uint8_t>(target.state);
    // The slot is forgotten with the state: going from state 1, slot 2 to state 2, slot 2 sends
    // the event index again.
    selected_slot_ = no_selection;
  }
  if (row.scope == AutScope::Event && selected_slot_ != target.slot) {
    command(AxisPar::AutomatEventIndex, target.slot);
    selected_slot_ = static_cast<std::uint8_t>(target.slot);
  }
}

void AutomatWriter::add(const AutParRow& row, std::span<const std::uint8_t> value,
                        std::span<std::uint8_t> shadow) {
  list_.add_bytes(axis_.par_id(row.par), value.first(size_of(row.width)), shadow);
}

// Reset and reload both take their state from here, so the shadow starts with the axis's own
// positive limits. A program value equal to such a limit is then left out unless it is forced.
AutShadowState template_state(const McObj& axis) {
  const SpeedsAndRamps& limits = own_limits(axis);
  AutShadowState state{};
  state.max_slave_speed = limits.positive_speed;
  state.max_slave_acceleration_1 = state.max_slave_acceleration_2 = limits.positive_acceleration;
  return state;
}

// Makes no list entry and changes only the shadow, for every state. Later writes are compared with
// these values, so the call fits only when the drive's automat holds them too.
void reload_automat_shadow(McObj& axis) {
  axis.automat.global = {};
  axis.automat.states.fill(template_state(axis));
}

}  // namespace kvx10::mc
