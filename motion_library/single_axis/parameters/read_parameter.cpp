// MC_ReadParameter and MC_ReadBoolParameter.

#include "single_axis/parameters/parameter_table.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_ReadParameter_typ;

/// All but `Reading` serve the one parameter that has to be fetched from the drive.
enum class State : std::uint8_t {
  Idle = 0,
  Request = 1,
  AwaitAnswer = 2,
  Reading = 3,
  Fetched = 4
};

constexpr BlockKind<ListLock> kind{.id = FbId::ReadParameter, .network = NetworkCheck::Before};

Step read(Instance& fb, const McObj& axis) {
  if (!fb.Enable) return idle();
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  // Taken afresh in each call, so the number may change while the block stays enabled.
  const Parameter number = fb.ParameterNumber;
  const ParameterRow* row = find_parameter(number);
  if (row == nullptr || !row->exists_on(axis)) return fail(ErrorCode::InvalidParameterNumber);
  // The torque limit is fetched through `Request` and `AwaitAnswer`, which end in `Fetched`. Only
  // in that state may the stored value be shown.
  if (number == Parameter::MaxTorque && !is_in(fb, State::Fetched)) return go_to(State::Request);

  const bool needs_network =
      is_one_of(number, Parameter::NetworkCycleTime, Parameter::PositionCycleTime);
  fb.Value = row->read(axis);
  // `Value` is shown in any case, but the two cycle times count as valid only while the network is
  // up.
  fb.Valid = !needs_network || axis.network_up();
  // Any other number leads back to `Reading`, so a later return to the torque limit fetches it
  // again and does not show the old answer.
  return number == Parameter::MaxTorque ? stay() : next_call(State::Reading);
}

Step request(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  const ParId par_id = axis.par_id(AxisPar::MaxPositiveAccelerationTorque);
  // The order matters: nothing is requested before the axis is initialised and its channel valid.
  // Until then, or while the request is not taken, the block tries again.
  const bool sent =
      axis.init.done && axis.channel->valid && request_read(axis, fb.ListKey, par_id, kind.id);
  return sent ? next_call(State::AwaitAnswer) : retry();
}

Step await_answer(Instance& fb, McObj& axis) {
  // `Enable` is not looked at here. The answer is collected first, and `read` then ends the block.
  const Transfer result = poll_service(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result != Transfer::Done) return fail(ErrorCode::DriveError);
  // Stored where the table's row reads it, so `Fetched` can use the same path as every other
  // parameter.
  axis.parameters.max_acceleration_torque = service_value<float>(axis);
  return go_to(State::Fetched);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return go_to(State::Reading).traced();
    case State::Request: return request(fb, axis);
    case State::AwaitAnswer: return await_answer(fb, axis);
    case State::Reading:
    case State::Fetched: return read(fb, axis);
    default: return idle();
  }
}

// The frame ends this block when `Enable` falls, so `bool_pass` has no test of its own.
constexpr BlockKind<> bool_kind{.id = FbId::ReadBoolParameter,
                                .network = NetworkCheck::Before,
                                .awaits_init = true,
                                .ends_with_enable = true,
                                .watches_axis = true};

const bool* find_bool_parameter(const McObj& axis, Parameter number) {
  // A virtual axis has none of these switches, so each number is refused for it.
  if (axis.is_virtual()) return nullptr;
  switch (number) {
    case Parameter::PositiveLimitEnabled: return &axis.parameters.positive_limit_enabled;
    case Parameter::NegativeLimitEnabled: return &axis.parameters.negative_limit_enabled;
    case Parameter::LagMonitoringEnabled: return &axis.parameters.lag_monitoring_enabled;
    default: return nullptr;
  }
}

Step bool_pass(MC_ReadBoolParameter_typ& fb, McObj& axis) {
  if (is_in(fb, State::Idle)) return go_to(State::Reading).traced();
  // Looked up in each pass, so a changed number takes effect at once.
  const bool* value = find_bool_parameter(axis, fb.ParameterNumber);
  if (value == nullptr) return fail(ErrorCode::InvalidParameterNumber);
  fb.Value = *value;
  fb.Valid = true;
  return stay();
}

}  // namespace
}  // namespace kvx10::mc

void MC_ReadParameter(MC_ReadParameter_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  // Cleared first, so that a call which reads nothing, such as one waiting for the drive, shows 0.
  fb->Value = 0;
  run_block(*fb, kind, pass);
}

void MC_ReadBoolParameter(MC_ReadBoolParameter_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Value = false;
  run_block(*fb, bool_kind, bool_pass);
}
