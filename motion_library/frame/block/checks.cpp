#include "frame/block/checks.hpp"

#include "frame/block/ownership.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

bool counts_as_homed(const McObj& axis) {
  return axis.app->homing.homed == 1 || axis.parameters.software_end_mode != 0;
}

ErrorCode readiness_error(const McObj& axis, Checks checks) {
  if (axis.is_virtual()) return ErrorCode::None;
  if (checks.has(Check::ControllerOn) && !axis.controller_on()) return ErrorCode::ControllerOff;
  if (checks.has(Check::Homed) && !counts_as_homed(axis)) return ErrorCode::AxisNotHomed;
  return ErrorCode::None;
}

ErrorCode state_error(const McObj& axis, Checks checks) {
  using enum ErrorCode;
  if (checks.has(Check::SwitchedOff) && axis.state > off_state(axis)) return NotInThisState;
  if (checks.has(Check::RealAxis) && axis.is_virtual()) return NotForThisAxisType;
  if (checks.has(Check::ControllerOff) && axis.controller_on()) return NotInThisState;
  if (checks.has(Check::NotMoving) && axis.is_moving()) return NotInThisState;
  const bool is_homing = axis.app->movement.state == MovementState::Homing;
  return checks.has(Check::NotHoming) && is_homing ? NotInThisState : None;
}

Obstacle check_sending(const McObj& axis, std::uint8_t index) {
  if (index < send_channel_count && send_channels_of(axis)[index].sending) return {};
  return fail(ErrorCode::CyclicPositionTransferAborted);
}

}  // namespace

ErrorCode axisValid(const Library& library, const KVX10AXIS_typ* app, const KVX10AXIS_typ* stored) {
  if (app == nullptr) return ErrorCode::AxisInvalid;
  if (library.p_nc_list == nullptr) return ErrorCode::AxisInitFailed;
  if (app->nc_object.word() == 0) return ErrorCode::AxisStructureInvalid;
  if (library.initError) return ErrorCode::AxisInitFailed;

  const McObj* axis = library.find(app);
  if (axis == nullptr) return ErrorCode::AxisInvalid;
  if (app == stored) return ErrorCode::None;
  const NcObj& object = *axis->nc_object;
  const bool usable =
      object.software_id == nc_software_id && !object.channel_missing && !axis->channel->unusable;
  return usable ? ErrorCode::None : ErrorCode::AxisInvalid;
}

bool axesLinkable(const McObj& master, const McObj& slave) {
  const McCanNet* net = master.channel->module->can_net;
  return net == nullptr || net == slave.channel->module->can_net;
}

Obstacle CheckFunctSingle(const McObj& axis, const CheckSingleRecord& record) {
  const Checks checks = record.checks;
  if (checks.has(Check::AxisUnchanged) && record.axis_changed) return fail(ErrorCode::AxisChanged);
  if (checks.has(Check::Initialised)) {
    if (const auto obstacle = initDone(axis)) return obstacle;
  }
  if (const auto obstacle = fail_on(readiness_error(axis, checks))) return obstacle;
  if (const auto obstacle = fail_on(state_error(axis, checks))) return obstacle;
  if (checks.has(Check::InputsUnchanged) && record.inputs_changed) {
    return fail(ErrorCode::InputChangedWhileEnabled);
  }
  return checks.has(Check::StillSending) ? check_sending(axis, record.send_index) : std::nullopt;
}

Obstacle CheckFunctMulti(const McObj& master, const McObj& slave, const CheckMultiRecord& record) {
  const Checks checks = record.checks;
  if (checks.has(Check::AxisUnchanged)) {
    if (record.master_par_id_changed) return fail(ErrorCode::MasterParIdChanged);
    const KVX10AXIS_typ* given = record.master_input != nullptr ? record.master_input : slave.app;
    if (given != master.app || record.slave_input != slave.app) return fail(ErrorCode::AxisChanged);
  }
  if (checks.has(Check::Initialised)) {
    if (const auto obstacle = initDone(master)) return obstacle;
    if (const auto obstacle = initDone(slave)) return obstacle;
  }
  if (const auto obstacle = fail_on(readiness_error(slave, checks))) return obstacle;
  if (const auto obstacle = fail_on(state_error(slave, checks))) return obstacle;
  if (!checks.has(Check::StillSending) || on_same_channel(master, slave)) return {};
  return check_sending(master, record.send_index);
}

}  // namespace kvx10::mc
