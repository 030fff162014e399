// The parameters of the cam automat's selected state and of its selected event slot.
#include <algorithm>
#include <optional>

#include "cam/automat_parameters.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

constexpr float max_jolt_time = 10.0f;

CamAutState& selected_state(CamAutData& aut) { return aut.states[aut.settings.selected_state]; }

CamAutEvent& selected_event(CamAutData& aut) {
  return selected_state(aut).events[aut.settings.selected_event];
}

bool edits_basis_state(const CamAutData& aut) { return aut.settings.selected_state == basis_state; }

/// Lets the states see a downloaded profile. One that they see already stays until a change of
/// state, since it may be running.
DriveError provide_profile(const GdvAxis& axis, CamAutData& aut, std::uint16_t index) {
  if (auto error = check_range_ui4(index, 1, cam_index::last_for_automat)) return error;
  const StoredProfile* const stored = axis.cam_profiles.current[index];
  if (stored == nullptr) return ErrorCode::CamProfileNotAvailable;
  if (aut.profiles[index] == nullptr) aut.profiles[index] = &stored->profile;
  return {};
}

DriveError set_cam_index(const GdvAxis& axis, CamAutData& aut, std::uint16_t index) {
  if (edits_basis_state(aut)) {
    return index == cam_index::none ? DriveError{} : ErrorCode::CamProfileInStateZero;
  }
  if (!is_one_of(index, cam_index::none, cam_index::point, cam_index::linear)) {
    if (auto error = provide_profile(axis, aut, index)) return error;
  }
  CamAutState& state = selected_state(aut);
  state.cam = index;
  if (index != cam_index::none) state.profile = index;
  return {};
}

DriveError check_compensation_mode(CamAutData& aut, CompensationMode mode) {
  using enum CompensationMode;
  if (mode == None) {
    if (selected_state(aut).lead_in == 0) return {};
    return {ErrorCode::NecessaryParameterInvalid, ParId::AutomatLeadInDistance};
  }
  const bool is_known = mode >= OnlyCompensation && mode <= OnlineSpeed;
  return is_known && !edits_basis_state(aut) ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError check_lead_in(CamAutData& aut, std::int32_t distance) {
  if (distance == 0 || selected_state(aut).mode != CompensationMode::None) return {};
  return {ErrorCode::NecessaryParameterInvalid, ParId::AutomatCompensationMode};
}

template <auto Field>
void set_buffered(CamAutData& aut, std::remove_cvref_t<decltype(CamAutStatePars{}.*Field)> value) {
  aut.buffers.write(
      [&](CamAutParBuffer& buffer) { buffer.states[aut.settings.selected_state].*Field = value; });
}

void set_repetitions(CamAutData& aut, std::uint16_t count) {
  selected_state(aut).repetitions = count;
}

/// Gives each master that a state names one entry of the table, in the order of the states.
DriveError fill_master_table(CamAutData& aut) {
  const auto named = std::span{aut.masters}.subspan<1>();
  std::ranges::fill(named, CamAutMaster{});
  for (CamAutState& state : aut.states) {
    const std::uint32_t id = state.own_master.par_id;
    if (id == 0) {
      state.master_entry = 0;
      continue;
    }
    const auto entry = std::ranges::find_if(
        named, [&](const CamAutMaster& master) { return is_one_of(master.source.par_id, id, 0u); });
    if (entry == named.end()) return ErrorCode::ParameterOutOfRange;
    *entry = {state.own_master, aut.position_of(state.own_master)};
    state.master_entry = static_cast<std::uint32_t>(&*entry - aut.masters.data());
  }
  return {};
}

/// The cycle reads the masters that are named, and the basis state's, from these two.
DriveError rebuild_master_table(CamAutData& aut) {
  const DriveError error = fill_master_table(aut);
  const auto named = std::span{aut.masters}.subspan<1>();
  const auto unnamed = std::ranges::find_if(
      named, [](const CamAutMaster& master) { return master.source.par_id == 0; });
  aut.named_masters = static_cast<std::uint32_t>(unnamed - named.begin());
  aut.set_start_master_entry(aut.states[basis_state].master_entry);
  return error;
}

DriveError check_state(const CamAutData& aut, std::uint32_t index) {
  const CamAutState& state = aut.states[index];
  if (state.cam == cam_index::none) return ErrorCode::NoValidCamProfile;
  for (const CamAutEvent& event : state.events) {
    if (event.code == EventCode::None) continue;
    const CamAutState& next = aut.states[event.next_state];
    if (next.cam == cam_index::none) return ErrorCode::CamEventToUninitializedState;
    if (event.code == EventCode::NegativeStateEnd && next.mode != CompensationMode::None) {
      return ErrorCode::CamEventTypeImpossible;
    }
  }
  return {};
}

/// The event types, as they are written. Of a run of four only the first has a name.
enum class EventType : std::uint32_t {
  None = 0,
  StartPosition = 10,
  Count = 11,
  StateEnd = 12,
  NegativeStateEnd = 13,
  Combined = 15,
  EventPar1 = 16,
  Trigger1Rising = 20,
  Trigger1Falling = 21,
  Trigger2Rising = 22,
  Trigger2Falling = 23,
  RelativeStart1 = 41,
  Signal1 = 91,
};

std::optional<EventCode> code_of(EventType type) {
  constexpr struct {
    EventType first_type;
    EventCode first_code;
    std::uint32_t count = 1;
  } runs[] = {
      {EventType::None, EventCode::None},
      {EventType::StartPosition, EventCode::StartPosition},
      {EventType::Count, EventCode::Count},
      {EventType::StateEnd, EventCode::StateEnd},
      {EventType::NegativeStateEnd, EventCode::NegativeStateEnd},
      {EventType::Combined, EventCode::Combined},
      {EventType::EventPar1, EventCode::EventPar1, 4},
      {EventType::Trigger1Rising, EventCode::Trigger1},
      {EventType::Trigger1Falling, EventCode::Trigger1},
      {EventType::Trigger2Rising, EventCode::Trigger2},
      {EventType::Trigger2Falling, EventCode::Trigger2},
      {EventType::RelativeStart1, EventCode::RelativeStart1, 4},
      {EventType::Signal1, EventCode::Signal1, 4},
  };
  for (const auto& [first_type, first_code, count] : runs) {
    const std::uint32_t offset = to_underlying(type) - to_underlying(first_type);
    if (offset < count) return first_code + offset;
  }
  return std::nullopt;
}

DriveError set_event_type(GdvAxis& axis, CamAutData& aut, EventType type) {
  const auto code = code_of(type);
  const bool has_two_slots_behind = aut.settings.selected_event + 2 < event_slot_count;
  if (!code || (code == EventCode::Combined && !has_two_slots_behind)) {
    return ErrorCode::ParameterOutOfRange;
  }
  if (const auto trigger = index_in_run(*code, EventCode::Trigger1, trigger_count)) {
    // The types of the triggers' edges are the numbers of their edge records.
    const EdgeRecord& edge = axis.inputs.edge(EdgeEvent{to_underlying(type)});
    aut.bind_trigger_time(selected_state(aut), *trigger, WordPointer{&edge.time_us});
  }
  selected_event(aut).code = *code;
  return {};
}

void update_masks(CamAutData& aut) { selected_state(aut).update_masks(); }

DriveError set_next_state(CamAutData& aut, std::uint32_t index) {
  if (index != no_state) {
    if (auto error = check_range_ui4(index, basis_state, last_state)) return error;
  }
  selected_event(aut).next_state = index == no_state ? end_state : index;
  return {};
}

using enum ParId;
using Row = AutomatRow;
using State = CamAutState;
using Pars = CamAutStatePars;

template <auto Limit>
constexpr Row gear_limit(ParIds ids) {
  return setting<selected_state, &State::limits, Limit>(ids);
}

constexpr Row state_rows[] = {
    setting<&CamAutData::settings, &AutomatSettings::selected_state>(
        {AutomatStateIndex, VirtualAutomatStateIndex})
        .at_most<last_state>(),
    Row::command<check_state>({AutomatCheckState, VirtualAutomatCheckState})
        .range(basis_state, last_state),
    Row::input<selected_state, &State::own_master>({AutomatStateMaster, VirtualAutomatStateMaster})
        .write_only()
        .guard<refuse_while_active>()
        .then<rebuild_master_table>(),

    Row::command<set_cam_index>({AutomatCamIndex, VirtualAutomatCamIndex}),
    Row::command<set_buffered<&Pars::master_factor>>(
        {AutomatMasterFactor, VirtualAutomatMasterFactor})
        .range(1, max_automat_distance),
    Row::command<set_buffered<&Pars::slave_factor>>(
        {AutomatSlaveFactor, VirtualAutomatSlaveFactor}),
    Row::command<set_buffered<&Pars::initial_repetitions>>(
        {AutomatInitialRepeatCount, VirtualAutomatInitialRepeatCount})
        .range(1u, 0xFFFFu),
    Row::command<set_repetitions>({AutomatRepeatCount, VirtualAutomatRepeatCount}),

    setting<selected_state, &State::mode>({AutomatCompensationMode, VirtualAutomatCompensationMode})
        .guard<refuse_while_active>()
        .check<check_compensation_mode>(),
    Row::command<set_buffered<&Pars::master_distance>>(
        {AutomatCompensationMasterDistance, VirtualAutomatCompensationMasterDistance}),
    Row::command<set_buffered<&Pars::slave_distance>>(
        {AutomatCompensationSlaveDistance, VirtualAutomatCompensationSlaveDistance}),
    setting<selected_state, &State::lead_in>({AutomatLeadInDistance, VirtualAutomatLeadInDistance})
        .range(0, max_automat_distance)
        .check<check_lead_in>(),

    setting<selected_state, &State::min_master_distance>(
        {AutomatMinMasterDistance, VirtualAutomatMinMasterDistance})
        .range(0, max_automat_distance),
    setting<selected_state, &State::min_slave_distance>(
        {AutomatMinSlaveDistance, VirtualAutomatMinSlaveDistance}),
    setting<selected_state, &State::max_slave_distance>(
        {AutomatMaxSlaveDistance, VirtualAutomatMaxSlaveDistance}),
    gear_limit<&GearLimits::min_speed>({AutomatMinSlaveSpeed, VirtualAutomatMinSlaveSpeed})
        .check<check_signed_speed_range>(),
    gear_limit<&GearLimits::max_speed>({AutomatMaxSlaveSpeed, VirtualAutomatMaxSlaveSpeed})
        .check<check_speed_range>(),
    gear_limit<&GearLimits::acceleration1>(
        {AutomatMaxSlaveAcceleration1, VirtualAutomatMaxSlaveAcceleration1})
        .range(epsilon, max_real),
    gear_limit<&GearLimits::acceleration2>(
        {AutomatMaxSlaveAcceleration2, VirtualAutomatMaxSlaveAcceleration2})
        .range(epsilon, max_real),
    gear_limit<&GearLimits::jolt_time>({AutomatJoltTime, VirtualAutomatJoltTime})
        .range(0.0f, max_jolt_time),
};

constexpr Row event_rows[] = {
    setting<&CamAutData::settings, &AutomatSettings::selected_event>(
        {AutomatEventIndex, VirtualAutomatEventIndex})
        .range<std::uint32_t>(0, event_slot_count - 1),
    Row::command<set_event_type>({AutomatEventType, VirtualAutomatEventType})
        .guard<refuse_while_active>()
        .then<update_masks>(),
    setting<selected_event, &CamAutEvent::attribute>(
        {AutomatEventAttribute, VirtualAutomatEventAttribute})
        .guard<refuse_while_active>()
        .one_of<EventAttribute::AtOnce, EventAttribute::AtStateEnd>()
        .then<update_masks>(),
    Row::command<set_next_state>({AutomatNextState, VirtualAutomatNextState}),
    setting<selected_event, &CamAutEvent::action>({AutomatEventAction, VirtualAutomatEventAction})
        .range(0u, 1u),
};

}  // namespace

void add_automat_state_parameters(ParameterTable& table) {
  add_to_both_automats(table, state_rows);
  add_to_both_automats(table, event_rows);
}

}  // namespace kvx10::gdv
