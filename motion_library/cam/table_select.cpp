// MC_CamTableSelect: places a cam data object in the first fitting cam index of the slave's cam
// table and transfers it there.

#include <algorithm>

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/transfer/request_block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_CamTableSelect_typ;

enum class State : std::uint8_t { Idle = 0, Send = 1, Await = 2, Finished = 3 };

constexpr BlockKind<DownloadLock> kind{.id = FbId::CamTableSelect, .finished = State::Finished};

CamSlotChoice choice_of(const Instance& fb) {
  return {.index = fb.CamIndexValue, .claimed = fb.SlotClaimed};
}

Step start(Instance& fb) {
  fb.MasterValue = fb.Master;
  fb.PeriodicValue = fb.Periodic;
  std::ranges::copy(fb.CamTable, fb.CamTableValue);
  return go_to(State::Send);
}

Step send(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  const std::string_view name = name_text(fb.CamTableValue);
  if (name.empty()) return fail(ErrorCode::NoCamName);
  RequestTransaction download{axis, fb.DownloadKey};
  if (!download) return retry();
  const auto choice = reserve_cam_slot(axis, name, fb.PeriodicValue);
  if (!choice) return retry();
  if (choice->index == 0) return fail(ErrorCode::CamDownloadFailed);

  fill_cam_request(download.record(), choice->index, {.name = name});
  if (!download.send(actions::download_cam_profile, kind.id)) {
    release_cam_slot(axis, *choice);
    return retry();
  }
  fb.CamIndexValue = static_cast<std::uint8_t>(choice->index);
  fb.SlotClaimed = choice->claimed;
  return next_call(State::Await);
}

Step await(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  switch (poll_request(axis, fb.DownloadKey, RequestEnd::Transferred)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: release_cam_slot(axis, choice_of(fb)); return fail(ErrorCode::CamDownloadFailed);
  }
  // The slot takes the input as it is now, though the search used the one of the start.
  record_cam_download(axis, fb.CamIndexValue, {.name = name_text(fb.CamTableValue)}, fb.Periodic);
  return done();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::Await: return await(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_CamTableSelect(MC_CamTableSelect_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->CamTableID = fb->Done ? fb->CamIndexValue : 0;
}
