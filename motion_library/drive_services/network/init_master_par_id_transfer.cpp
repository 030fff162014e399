// MC_QX_InitMasterParIDTransfer: the master's drive sends a parameter and the slave's receives it.

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitMasterParIDTransfer_typ;

enum class State : std::uint8_t { Idle = 0, Connect = 2, Finished = 6 };

constexpr BlockKind<ListLock, MasterListLock, SendLock, ReceiveLock> kind{
    .id = FbId::InitMasterParIDTransfer, .finished = State::Finished};

Step start(Instance& fb, const McObj& slave) {
  if (const auto obstacle = accept_axis(fb.Master, fb.StoredMaster)) return *obstacle;
  if (!axesLinkable(*stored_master(fb), slave)) return fail(ErrorCode::AxisInvalid);
  fb.MasterParIDValue = fb.MasterParID;
  fb.ReceiveChannelValue = fb.ReceiveChannel;
  return go_to(State::Connect);
}

Step connect(Instance& fb, McObj& slave) {
  McObj* master = stored_master(fb);
  if (master == nullptr) return fail(ErrorCode::AxisInvalid);
  const CheckMultiRecord checks{.checks = Check::AxisUnchanged | Check::Initialised,
                                .master_par_id_changed = fb.MasterParID != fb.MasterParIDValue,
                                .master_input = fb.Master.get(),
                                .slave_input = fb.Slave.get()};
  if (const auto obstacle = CheckFunctMulti(*master, slave, checks)) return *obstacle;

  const MasterSendRecord request{.fb = kind.id,
                                 .master = *master,
                                 .send_keys = SendKeys{fb.MasterListKey, fb.SendKey},
                                 .slave = &slave,
                                 .receive_keys = ReceiveKeys{fb.ListKey, fb.ReceiveKey},
                                 .par_id = fb.MasterParIDValue,
                                 .receive_number = fb.ReceiveChannelValue,
                                 .restarted = is_new_edge(fb)};
  MasterLink link;
  if (const auto obstacle = MasterSendInit(request, link)) return *obstacle;
  // On one drive channel the slave reads the master's parameter itself.
  fb.SlaveParID = link.slave_par_id;
  return done().traced();
}

Step pass(Instance& fb, McObj& slave) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, slave);
    case State::Connect: return connect(fb, slave);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitMasterParIDTransfer(MC_QX_InitMasterParIDTransfer_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  if (!fb->Done) fb->SlaveParID = kvx10::ParId::None;
}
