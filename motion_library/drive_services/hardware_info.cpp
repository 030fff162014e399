// MC_QX_GetHardwareInfo. The NC manager reads what a drive is made of during the network start-up
// and keeps it with the drive's node; the block copies it once the node's network runs.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_GetHardwareInfo_typ;

enum class State : std::uint8_t { Idle = 0, AwaitInfo = 10, Finished = 20 };

/// It waits for the drive's network, and has no time-out of its own.
constexpr BlockKind<ListLock> kind{.id = FbId::GetHardwareInfo,
                                   .finished = State::Finished,
                                   .network = NetworkCheck::Never,
                                   .edge_ends_error = true};

Step start(const McObj& axis) {
  if (axis.app->identity.interface_kind == InterfaceKind::Can) {
    return fail(ErrorCode::NotOnCanBus);
  }
  return go_to(State::AwaitInfo).traced();
}

/// The copy goes through the axis's service block, and is made at once.
Step copy_info(Instance& fb, McObj& axis) {
  if (const auto obstacle = initDone(axis)) return *obstacle;
  if (!axis.network_up()) return stay();
  if (!take_list(axis, fb.ListKey)) return retry();
  DriveInformation record;
  const bool copied = send_action(axis, actions::copy_hardware_info, &record, kind.id);
  unlockMcObjParArray(axis, fb.ListKey);
  if (!copied) return retry();
  fb.HardwareInfo = record.hardware;
  return done();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(axis);
    case State::AwaitInfo: return copy_info(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_GetHardwareInfo(MC_QX_GetHardwareInfo_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  if (!fb->Done) fb->HardwareInfo = {};
}
