// MC_QX_AxisErrorCollector. It reads what the NC manager keeps in the axis structures, and so goes
// on showing an axis whose drive is lost.

#include <kvx10/mc/drive_diagnosis.hpp>
#include <kvx10/traces.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_AxisErrorCollector_typ;

enum class State : std::uint16_t { Idle = 0, OneAxis = 10, AllAxes = 20 };

constexpr BlockKind<> kind{
    .id = FbId::AxisErrorCollector, .network = NetworkCheck::Never, .ends_with_enable = true};

struct Pending {
  bool block_message = false;
  bool error = false;
  bool warning = false;
  bool error_stop = false;

  void add(const MessageBlock& messages) {
    block_message |= messages.fb_message_count != 0;
    error |= messages.error_count != 0;
    warning |= messages.warning_count != 0;
  }
};

void add_axis(Pending& pending, const McObj& axis) {
  pending.add(axis.app->message);
  pending.error_stop |= plcopen_state(axis.state) == PlcopenState::ErrorStop;
}

Step show(Instance& fb, const Pending& pending) {
  fb.FunctionBlockError = pending.block_message;
  fb.AxisError = pending.error;
  fb.AxisWarning = pending.warning;
  fb.ErrorStop = pending.error_stop;
  return stay();
}

Step start(Instance& fb) {
  if (fb.Axis == whole_network) {
    const McList* list = the_library.p_mc_list;
    if (list == nullptr || list->network_trace == nullptr) return fail(ErrorCode::AxisInitFailed);
    fb.StoredAxis = fb.Axis;
    fb.ValidLatch = true;
    return go_to(State::AllAxes).traced();
  }
  if (const auto obstacle = accept_axis(fb.Axis, fb.StoredAxis)) return *obstacle;
  fb.ValidLatch = true;
  return go_to(State::OneAxis).traced();
}

Step watch_axis(Instance& fb) {
  if (fb.Axis != fb.StoredAxis) return fail(ErrorCode::AxisChanged);
  const McObj* axis = the_library.find(fb.StoredAxis.get());
  if (axis == nullptr) return fail(axisValid(the_library, fb.StoredAxis.get()));
  Pending pending;
  add_axis(pending, *axis);
  return show(fb, pending);
}

/// Every axis that the deployment has given a structure, and the network's own records.
Step watch_all(Instance& fb) {
  if (fb.Axis != fb.StoredAxis) return fail(ErrorCode::AxisChanged);
  const McList& list = *the_library.p_mc_list;
  Pending pending;
  for (const McObj& axis : list.axes) {
    if (axis.app != nullptr && axis.nc_object->deployed) add_axis(pending, axis);
  }
  pending.add(list.network_trace->message);
  return show(fb, pending);
}

Step pass(Instance& fb) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::OneAxis: return watch_axis(fb);
    case State::AllAxes: return watch_all(fb);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_AxisErrorCollector(MC_QX_AxisErrorCollector_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->FunctionBlockError = fb->AxisError = fb->AxisWarning = fb->ErrorStop = false;
  run_block(*fb, kind, pass);
}
