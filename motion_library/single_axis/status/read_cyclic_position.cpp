// MC_QX_ReadCyclicPosition: it listens to what the drive sends to other drives.

#include <kvx10/mc/status.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ReadCyclicPosition_typ;

enum class State : std::uint8_t { Idle = 0, Connect = 2, Reading = 9 };

constexpr BlockKind kind{.id = FbId::ReadCyclicPosition, .network = NetworkCheck::Before};

Step start(Instance& fb, const McObj& axis) {
  fb.ParIDValue = fb.ParID;
  if (axis.channel->on_can()) return fail(ErrorCode::NotOnCanBus);
  return initDone(axis).value_or(go_to(State::Connect));
}

Step connect(Instance& fb, McObj& axis) {
  const MasterSendRecord request{.fb = kind.id,
                                 .master = axis,
                                 .send_keys = SendKeys{fb.ListKey, fb.SendKey},
                                 .par_id = fb.ParIDValue,
                                 .released = !fb.Enable};
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  fb.ReceiveChannel = link.send_index;
  fb.PeriodOffset = axis.modulo.actual.base;
  return next_call(State::Reading);
}

CyclicPosition sent_position(const McObj& axis, std::size_t send_index) {
  const CyclicDataPoint& sent = axis.channel->data_points->drive_to_drive;
  ByteReader slot{Bytes{sent.buffer, sent.length}};
  slot.skip(send_index * sizeof(CyclicPosition));
  return {slot.le<std::int32_t>(), slot.le<float>()};
}

/// [drive units]; it follows the position by at most one period a call.
float position_in_period(Instance& fb, McObj& axis) {
  const std::int32_t period = axis.modulo.period;
  if (period == 0) return static_cast<float>(fb.Received.Integer) + fb.Received.Real;
  if (axis.rebased) fb.PeriodOffset = axis.modulo.actual.base;
  axis.rebased = false;

  const float position =
      static_cast<float>(wrapping_sub(fb.Received.Integer, fb.PeriodOffset)) + fb.Received.Real;
  const std::int32_t step = position >= static_cast<float>(period) ? period
                            : position < 0                         ? -period
                                                                   : 0;
  fb.PeriodOffset = wrapping_add(fb.PeriodOffset, step);
  return position - static_cast<float>(step);
}

Step read(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  const CheckSingleRecord checks{.checks = Check::AxisUnchanged | Check::StillSending,
                                 .axis_changed = axis_changed(fb),
                                 .send_index = static_cast<std::uint8_t>(fb.ReceiveChannel)};
  if (const auto obstacle = CheckFunctSingle(axis, checks)) return *obstacle;
  fb.ValidLatch = !axis.position_invalid;
  if (!fb.ValidLatch) return stay();

  fb.Received = sent_position(axis, fb.ReceiveChannel);
  const double units =
      static_cast<double>(position_in_period(fb, axis)) * axis.modulo.exact_reciprocal;
  const std::int32_t whole = saturate(units);
  fb.CyclicPosition = {whole, static_cast<float>(units - whole)};
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Connect: return connect(fb, axis);
    case State::Reading: return read(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ReadCyclicPosition(MC_QX_ReadCyclicPosition_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
