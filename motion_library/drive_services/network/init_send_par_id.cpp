// MC_QX_InitSendParID: the drive puts a parameter into its frame for other drives.

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitSendParID_typ;

enum class State : std::uint8_t { Idle = 0, Send = 2, Finished = 6 };

constexpr BlockKind<ListLock, SendLock> kind{.id = FbId::InitSendParID,
                                             .finished = State::Finished};

Step start(Instance& fb) {
  // The ParID is required here even if a channel is given. SendChannel 0 is no error; it goes on
  // to MasterSendInit as it is.
  if (fb.ParID == ParId::None) return fail(ErrorCode::InvalidInput);
  fb.ParIDValue = fb.ParID;
  fb.SendChannelValue = fb.SendChannel;
  return go_to(State::Send);
}

Step send(Instance& fb, McObj& axis) {
  if (const auto obstacle = initDone(axis)) return *obstacle;
  // The block's own axis is the master and no slave is named; send_keys take the place of the
  // receiving block's receive_keys.
  const MasterSendRecord request{.fb = kind.id,
                                 .master = axis,
                                 .send_keys = SendKeys{fb.ListKey, fb.SendKey},
                                 .par_id = fb.ParIDValue,
                                 .send_number = fb.SendChannelValue,
                                 .restarted = is_new_edge(fb)};
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  // The index counts from 0 and the output from 1: index 0 is shown as channel 1. That keeps 0
  // free to mean that no channel is in use.
  fb.UsedChannel = static_cast<std::uint8_t>(link.send_index + 1);
  return done().traced();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitSendParID(MC_QX_InitSendParID_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  // Runs after run_block, so that the channel number appears together with Done and goes with it.
  if (!fb->Done) fb->UsedChannel = 0;
}
