// MC_QX_ReadCyclicPosition: it listens to what the drive sends to other drives.

#include <kvx10/mc/status.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"
#include "frame/network/sent_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ReadCyclicPosition_typ;

enum class State : std::uint8_t { Idle = 0, Connect = 2, Reading = 9 };

constexpr BlockKind<ListLock, SendLock> kind{.id = FbId::ReadCyclicPosition,
                                             .network = NetworkCheck::Before};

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
  start_following(axis, {fb.PeriodOffset, fb.RebaseCount});
  return next_call(State::Reading);
}

Step read(Instance& fb, McObj& axis) {
  if (!fb.Enable) return idle();
  const CheckSingleRecord checks{.checks = Check::AxisUnchanged | Check::StillSending,
                                 .axis_changed = axis_changed(fb),
                                 .send_index = static_cast<std::uint8_t>(fb.ReceiveChannel)};
  if (const auto obstacle = CheckFunctSingle(axis, checks)) return *obstacle;
  fb.ValidLatch = !axis.position_invalid;
  if (!fb.ValidLatch) return stay();

  const auto sent = sent_value(axis, fb.ReceiveChannel);
  if (!sent) return fail(ErrorCode::NoSendChannelLeft);
  fb.Received = *sent;
  fb.CyclicPosition = follow_period(axis, {fb.PeriodOffset, fb.RebaseCount}, fb.Received);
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
