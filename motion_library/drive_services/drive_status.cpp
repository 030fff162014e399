// MC_QX_ReadDriveStatus: the drive's status as the NC manager has decoded it, copied in every call.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ReadDriveStatus_typ;

enum class State : std::uint8_t { Idle = 0, Writing = 1 };

constexpr BlockKind<> kind{
    .id = FbId::ReadDriveStatus, .network = NetworkCheck::Never, .watches_axis = true};

DriveStatusRecord status_of(const McObj& axis) {
  const KVX10AXIS_typ& app = *axis.app;
  const PerInput<Bool8>& inputs = app.inputs.active;
  const ChannelCyclicData* channel = axis.channel->data_points;
  const bool brake_released = channel != nullptr && channel->status.has(StatusBit::BrakeReleased);
  return {.Simulation = app.simulation.on,
          .NetworkInitialised = app.network.initialised,
          .ReferenceSwitch = inputs.reference_switch,
          .PosHwLimit = inputs.positive_end_switch,
          .NegHwLimit = inputs.negative_end_switch,
          .Trigger1 = inputs.trigger_1,
          .Trigger2 = inputs.trigger_2,
          .Enable = app.inputs.enable_active,
          .DriveReady = app.controller.ready,
          .ControllerOn = app.controller.on,
          .Homed = app.homing.homed != 0 && axis.state != McAxisState::Homing,
          .ErrorsPending = app.message.error_count != 0 || app.message.warning_count != 0,
          .LagWarning = app.monitor.lag_warning,
          .SystemRestarted = axis.init.drive_restarted,
          .BrakeReleased = brake_released};
}

void clear_record(const Instance& fb) {
  if (DriveStatusRecord* record = fb.DataAddressValue.get()) *record = {};
}

Step start(Instance& fb) {
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  fb.DataAddressValue = fb.DataAddress;
  return go_to(State::Writing).traced();
}

/// A null `DataAddress` keeps the record where it was.
Step write(Instance& fb, const McObj& axis) {
  if (fb.DataAddress) fb.DataAddressValue = fb.DataAddress;
  if (!fb.Enable) {
    clear_record(fb);
    return idle();
  }
  *fb.DataAddressValue = status_of(axis);
  fb.Initialized = axis.network_up() && axis.app->initialised != 0;
  fb.Valid = true;
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? start(fb) : write(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ReadDriveStatus(MC_QX_ReadDriveStatus_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Initialized = false;
  if (is_in(*fb, State::Idle)) fb->DataAddressValue = nullptr;
  run_block(*fb, kind, pass);
  if (fb->Error) clear_record(*fb);
}
