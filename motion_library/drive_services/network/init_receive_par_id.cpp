// MC_QX_InitReceiveParID: the drive receives what another drive sends already.

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitReceiveParID_typ;

enum class State : std::uint8_t { Idle = 0, Receive = 7, Finished = 6 };

constexpr BlockKind<ListLock, ReceiveLock> kind{.id = FbId::InitReceiveParID,
                                                .finished = State::Finished};

constexpr std::uint8_t highest_interpolation_mode = 4;

Step start(Instance& fb) {
  // Either input is enough to name the value: a ParID with SendChannel 0 passes, and so does a
  // channel with ParID None. Only when both are missing does the start fail.
  if (fb.ParID == ParId::None && fb.SendChannel == 0) return fail(ErrorCode::InvalidInput);
  if (fb.InterpolationMode > highest_interpolation_mode) return fail(ErrorCode::InvalidInput);
  // The request is built in a later state from these copies, so that inputs changed after the
  // start do not alter it.
  fb.ParIDValue = fb.ParID;
  fb.InterpolationModeValue = fb.InterpolationMode;
  fb.SendChannelValue = fb.SendChannel;
  fb.ReceiveChannelValue = fb.ReceiveChannel;
  return go_to(State::Receive);
}

/// The sender may be an axis that the library does not serve. Then only a channel given by number
/// tells what it sends.
Obstacle accept_master(Instance& fb, McObj*& master) {
  master = the_library.find(fb.Master.get());
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  fb.StoredMaster = fb.Master;
  // A usable channel leaves the verdict to axisValid. With an unusable one, SendChannelValue 3 is
  // accepted, while 0 fails, even if a ParID was given.
  if (!master->channel->unusable) return fail_on(axisValid(the_library, fb.Master.get()));
  return fb.SendChannelValue != 0 ? Obstacle{} : fail(ErrorCode::InvalidInput);
}

Step receive(Instance& fb, McObj& axis) {
  // The obstacle may be a wait as well as a failure; either way nothing is requested in this call.
  if (const auto obstacle = initDone(axis)) return *obstacle;
  McObj* master = nullptr;
  if (const auto obstacle = accept_master(fb, master)) return *obstacle;

  const MasterSendRecord request{
      .fb = kind.id,
      .master = *master,
      .slave = &axis,
      .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey},
      .par_id = fb.ParIDValue,
      .send_number = fb.SendChannelValue,
      .receive_number = fb.ReceiveChannelValue,
      .interpolation_mode = fb.InterpolationModeValue,
      .restarted = is_new_edge(fb),
  };
  // MasterSendInit fills the link, which is read only after it has reported no obstacle.
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  // A drive channel that reads its own value needs no network.
  if (link.same_channel) return fail(ErrorCode::InvalidInput);
  fb.ReceivedParID = link.slave_par_id;
  return done().traced();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Receive: return receive(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitReceiveParID(MC_QX_InitReceiveParID_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  // This must follow run_block, which sets Done: the ParID stored by receive stays visible only
  // with Done, and a waiting or failed call shows None.
  if (!fb->Done) fb->ReceivedParID = kvx10::ParId::None;
}
