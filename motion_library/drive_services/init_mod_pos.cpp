// MC_QX_InitModPos: the drive gets the period first, and the library follows when it has agreed.

#include <kvx10/mc/modulo.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitModPos_typ;

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Adopt = 3, Finished = 4 };

constexpr BlockKind<ListLock> kind{
    .id = FbId::InitModPos, .finished = State::Finished, .passes = 2, .edge_ends_error = true};

Step start(Instance& fb, const McObj& axis) {
  if (axis.state > McAxisState::StandStill) return fail(ErrorCode::NotInThisState);
  if (fb.Period < 0) return fail(ErrorCode::InvalidInput);
  fb.PeriodValue = fb.Period;
  fb.FactorValue = fb.Factor;
  return go_to(State::Send);
}

/// Software end positions make no sense within a period, and a virtual axis has none.
std::uint8_t software_end_mode(const Instance& fb, const McObj& axis) {
  return fb.PeriodValue != 0 || axis.is_virtual() ? 1 : 0;
}

Step send(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = initDone(axis)) return *obstacle;
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);

  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (fb.PeriodValue == 0 && axis.is_virtual()) return go_to(State::Adopt);
  if (fb.PeriodValue != 0) list.add(AxisPar::PositionPeriod, fb.PeriodValue);
  list.add(AxisPar::SoftwareEndMode, software_end_mode(fb, axis));
  return list.send(kind.id) ? next_call(State::AwaitList) : retry();
}

Step adopt(const Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  if (axis.modulo.period != fb.PeriodValue) {
    axis.modulo.period = fb.PeriodValue;
    ModuloInit(axis.modulo, axis.app->monitor.position);
  }
  axis.modulo.set_factor(fb.FactorValue);
  scale_plcopen_limits(axis);
  axis.parameters.software_end_mode = software_end_mode(fb, axis);
  return done();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Send: return send(fb, axis);
    case State::AwaitList:
      return await_list(axis, fb.ListKey, go_to(State::Adopt),
                        fail(ErrorCode::ParListTransferFailed));
    case State::Adopt: return adopt(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitModPos(MC_QX_InitModPos_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
