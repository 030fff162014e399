#include "cam_automat/aut_data.hpp"

#include <cmath>

#include "cam_automat/automat_master.hpp"
#include "frame/automat/units.hpp"

namespace kvx10::mc {
namespace {

/// Within this of 0, the first relative start position counts as 0.
constexpr float position_tolerance = 1.1920929e-7f;

enum class Stage : std::uint8_t { Global = 0, StateParameters = 1, Slots = 2, Finished = 3 };

constexpr std::uint8_t start_mode_bits = 0x7F;

/// Below one master unit the drive could not repeat the start.
float at_least_one(float value) { return value < 1.0f ? 1.0f : value; }

struct GlobalValues {
  std::uint32_t interval = 0;
  std::array<std::int32_t, 5> relative_starts{};
  std::int32_t start_distance = 0;
  float max_master_speed = 0;
};

std::optional<GlobalValues> convert_global(const AutUserData& data, const McModulo& master) {
  GlobalValues values;
  const auto interval = to_drive_interval(master, at_least_one(data.StartInterval));
  const auto distance = to_drive_position(master, data.RelativeStartDistance);
  const auto speed = to_drive_rate(master, at_least_one(data.MaxMasterVelocity));
  if (!interval || !distance || !speed) return std::nullopt;
  for (unsigned index = 1; index < values.relative_starts.size(); ++index) {
    const auto relative = to_drive_position(master, data.RelativeStartPositions[index]);
    if (!relative) return std::nullopt;
    values.relative_starts[index] = *relative;
  }
  values.interval = *interval;
  values.start_distance = *distance;
  values.max_master_speed = *speed;
  return values;
}

struct StateValues {
  std::int32_t compensation_master = 0;
  std::int32_t compensation_slave = 0;
  std::int32_t entry_distance = 0;
  std::int32_t min_master_distance = 0;
  std::int32_t min_slave_distance = 0;
  std::int32_t max_slave_distance = 0;
  float min_slave_speed = 0;
  float max_slave_speed = 0;
  float max_slave_acceleration_1 = 0;
  float max_slave_acceleration_2 = 0;
};

std::optional<StateValues> convert_state(const AutUserState& state, const McModulo& master,
                                         const McModulo& slave) {
  const auto compensation_master = to_drive_position(master, state.CompMasterDistance);
  const auto entry = to_drive_position(master, state.RelativeEntryDistance);
  const auto min_master = to_drive_position(master, state.MinCompMasterDistance);
  const auto compensation_slave = to_drive_position(slave, state.CompSlaveDistance);
  const auto min_slave = to_drive_position(slave, state.MinCompSlaveDistance);
  const auto max_slave = to_drive_position(slave, state.MaxCompSlaveDistance);
  const auto min_speed = to_drive_rate(slave, state.MinSlaveVelocity);
  const auto max_speed = to_drive_rate(slave, state.MaxSlaveVelocity);
  const auto acceleration_1 = to_drive_rate(slave, state.MaxSlaveAccel1);
  const auto acceleration_2 = to_drive_rate(slave, state.MaxSlaveAccel2);
  if (!compensation_master || !entry || !min_master || !compensation_slave || !min_slave ||
      !max_slave || !min_speed || !max_speed || !acceleration_1 || !acceleration_2) {
    return std::nullopt;
  }
  return StateValues{*compensation_master, *compensation_slave, *entry,     *min_master,
                     *min_slave,           *max_slave,          *min_speed, *max_speed,
                     *acceleration_1,      *acceleration_2};
}

void write_global(const AutDataWrite& write, AutomatWriter& writer) {
  const AutUserData& data = write.data;
  const GlobalValues values = convert_global(data, write.master_units).value_or(GlobalValues{});
  const Force force = write.force;
  writer.global(AxisPar::AutomatMaster, write.master_on_slave, force);
  writer.global(AxisPar::AutomatStartPosition, write.start_position, force);
  writer.global(AxisPar::AutomatStartEventMode,
                static_cast<std::uint8_t>(data.StartMode & start_mode_bits), force);
  writer.global(AxisPar::AutomatStartInterval, values.interval, force);
  for (unsigned index = 1; index < values.relative_starts.size(); ++index) {
    writer.relative_start_position(index, values.relative_starts[index], force);
  }
  writer.global(AxisPar::AutomatStartState, data.StartState, force);
  writer.global(AxisPar::AutomatStartDistance, values.start_distance, force);
  writer.global(AxisPar::AutomatMaxMasterSpeed, values.max_master_speed, force);
  writer.global(AxisPar::AutomatAdditiveMaster, data.AdditiveMasterParID, force);
  writer.global(AxisPar::AutomatAdditiveSlave, data.AdditiveSlaveParID, force);
  writer.global(AxisPar::AutomatSlaveFactorSource, data.SlaveFactorParID, force);
  constexpr AxisPar event_sources[] = {AxisPar::AutomatEventSource1, AxisPar::AutomatEventSource2,
                                       AxisPar::AutomatEventSource3, AxisPar::AutomatEventSource4};
  for (unsigned index = 0; index < 4; ++index) {
    writer.global(event_sources[index], data.EventParIDs[index], force);
  }
  writer.global(AxisPar::AutomatSlaveLatchSource, data.LatchParID, force);
}

/// The eight limits from the data block; with none given, the defaults again where a data block
/// has set its own before.
void write_limits(const AutDataWrite& write, AutomatWriter& writer, unsigned s,
                  const StateValues& values, McObj& axis) {
  const AutUserState& state = write.data.States[s];
  AutShadowState& shadow = axis.automat.states[s];
  if (state.CompensationLimits == 0 && !shadow.limits_written) return;
  const AutShadowState defaults = template_state(axis);
  const bool own = state.CompensationLimits != 0;
  const auto pick = [own](auto given, auto preset) { return own ? given : preset; };
  const Force force = write.force;
  const auto limit = [&](AxisPar par, AutValue value) { writer.state(s, par, value, force); };
  limit(AxisPar::AutomatMinMasterDistance,
        pick(values.min_master_distance, defaults.min_master_distance));
  limit(AxisPar::AutomatMinSlaveDistance,
        pick(values.min_slave_distance, defaults.min_slave_distance));
  limit(AxisPar::AutomatMaxSlaveDistance,
        pick(values.max_slave_distance, defaults.max_slave_distance));
  limit(AxisPar::AutomatMinSlaveSpeed, pick(values.min_slave_speed, defaults.min_slave_speed));
  limit(AxisPar::AutomatMaxSlaveSpeed, pick(values.max_slave_speed, defaults.max_slave_speed));
  limit(AxisPar::AutomatMaxSlaveAcceleration1,
        pick(values.max_slave_acceleration_1, defaults.max_slave_acceleration_1));
  limit(AxisPar::AutomatMaxSlaveAcceleration2,
        pick(values.max_slave_acceleration_2, defaults.max_slave_acceleration_2));
  limit(AxisPar::AutomatJoltTime, pick(state.JoltTime, defaults.jolt_time));
  shadow.limits_written = own;
}

void write_state(const AutDataWrite& write, AutomatWriter& writer, unsigned s, McObj& axis) {
  const AutUserState& state = write.data.States[s];
  const StateValues values =
      convert_state(state, write.master_units, write.slave_units).value_or(StateValues{});
  const Force force = write.force;
  writer.state(s, AxisPar::AutomatStateMaster, state.MasterParID, force);
  writer.state(s, AxisPar::AutomatCamIndex, state.CamDataIndex, force);
  writer.state(s, AxisPar::AutomatMasterFactor, state.MasterFactor, force);
  writer.state(s, AxisPar::AutomatSlaveFactor, state.SlaveFactor, force);
  writer.state(s, AxisPar::AutomatInitialRepeatCount, state.InitialRepeatCount, force);
  writer.state(s, AxisPar::AutomatRepeatCount, state.RepeatCount, force);
  writer.compensation_mode(s, state.CompensationMode, force);
  // Without a compensation its distances and limits mean nothing.
  if (state.CompensationMode == 0) return;
  writer.state(s, AxisPar::AutomatCompensationMasterDistance, values.compensation_master, force);
  writer.state(s, AxisPar::AutomatCompensationSlaveDistance, values.compensation_slave, force);
  writer.state(s, AxisPar::AutomatLeadInDistance, values.entry_distance, force);
  write_limits(write, writer, s, values, axis);
}

void write_slot(const AutDataWrite& write, AutomatWriter& writer, unsigned s, unsigned e) {
  const AutUserEvent& event = write.data.States[s].Events[e];
  const AutSlot slot{.type = AutEventType{event.Type},
                     .attribute = AutEventAttribute{event.Attribute},
                     .next_state = event.NextState,
                     .action = event.Action};
  writer.event(s, e, slot, write.force);
}

bool is_skipped(const AutDataWrite& write, unsigned s, const McObj& axis) {
  const AutUserState& state = write.data.States[s];
  if (state.Skip == 1) return true;
  if (s == 0 || state.CamDataIndex != 0) return false;
  return write.skips_states_without_profile || axis.automat.states[s].cam_index == 0;
}

void next_state(AutWalkCursor& cursor) {
  cursor.stage = to_underlying(Stage::StateParameters);
  ++cursor.state;
}

}  // namespace

const McModulo& aut_data_master_units(const AutUserData& data, std::uint8_t scaling_state,
                                      const McModulo& master_axis) {
  const bool par_id_master =
      data.MasterParID != ParId::None || data.States[scaling_state].MasterParID != ParId::None;
  return par_id_master ? par_id_units : master_axis;
}

bool aut_data_converts(const AutUserData& data, const AutDataSelection& selection,
                       const McModulo& master_units, const McModulo& slave_units) {
  if (selection.global && !convert_global(data, master_units)) return false;
  for (unsigned s = selection.first_state; s <= selection.last_state; ++s) {
    if (!convert_state(data.States[s], master_units, slave_units)) return false;
  }
  return true;
}

std::optional<std::int32_t> aut_data_start_position(const AutUserData& data,
                                                    const McModulo& master_units,
                                                    const McObj* master_axis) {
  if ((data.StartMode & AutUserData::start_position_in_drive_units) != 0) {
    return data.StartPositionDrive;
  }
  const auto start = to_drive_position(master_units, data.StartPosition);
  if (!start || master_axis == nullptr || &master_units == &par_id_units) return start;
  return next_start_position(*master_axis, *start);
}

Obstacle choose_data_master(const AutUserData& data, AxisRef slave_input, const McObj& slave,
                            AxisRef& stored) {
  if (const auto obstacle = choose_master(data.Master, slave_input, data.MasterParID, stored)) {
    return obstacle;
  }
  const McObj* master = the_library.find(stored.get());
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  if (data.MasterParID == ParId::None && !axesLinkable(*master, slave)) {
    return fail(ErrorCode::AxisInvalid);
  }
  return {};
}

std::optional<std::int32_t> prepare_aut_data(const AutUserData& data,
                                             const AutDataSelection& selection,
                                             std::uint8_t scaling_state, const McObj& master,
                                             const McObj& slave) {
  const McModulo& units = aut_data_master_units(data, scaling_state, master.modulo);
  if (std::abs(data.RelativeStartPositions[0]) > position_tolerance) return std::nullopt;
  if (!aut_data_converts(data, selection, units, slave.modulo)) return std::nullopt;
  return aut_data_start_position(data, units, &master);
}

WalkEnd walk_aut_data(const AutDataWrite& write, AutomatWriter& writer, AutWalkCursor& cursor,
                      McObj& axis) {
  const AutDataSelection& selection = write.selection;
  if (Stage{cursor.stage} == Stage::Global) {
    if (selection.global) {
      if (!writer.has_room(aut_data_room::global_part)) return WalkEnd::ListFull;
      write_global(write, writer);
    }
    cursor = {to_underlying(Stage::StateParameters), selection.first_state, 0};
  }
  unsigned states_written = 0;
  while (cursor.state <= selection.last_state) {
    const unsigned s = cursor.state;
    if (Stage{cursor.stage} == Stage::StateParameters) {
      if (selection.parameters) {
        if (is_skipped(write, s, axis)) {
          next_state(cursor);
          continue;
        }
        if (!writer.has_room(aut_data_room::state)) return WalkEnd::ListFull;
        write_state(write, writer, s, axis);
      }
      cursor.stage = to_underlying(Stage::Slots);
      cursor.slot = selection.first_slot;
    }
    for (; cursor.slot < selection.first_slot + selection.slot_count; ++cursor.slot) {
      if (!writer.has_room(aut_data_room::slot)) return WalkEnd::ListFull;
      write_slot(write, writer, s, cursor.slot);
    }
    next_state(cursor);
    const bool more = cursor.state <= selection.last_state;
    if (more && write.states_per_call != 0 && ++states_written == write.states_per_call) {
      return WalkEnd::Paused;
    }
  }
  cursor.stage = to_underlying(Stage::Finished);
  return WalkEnd::Finished;
}

}  // namespace kvx10::mc
