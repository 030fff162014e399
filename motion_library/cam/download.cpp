// MC_QX_DownloadCamProfileData and MC_QX_DownloadCamProfileObj: one engine that loads a profile
// from memory or from a data object into a cam index of the axis's drive.

#include <algorithm>

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/cam/cam_table.hpp"
#include "frame/transfer/request_block.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Send = 1, Await = 2, Finished = 3 };

template <class Fb>
constexpr bool from_memory = requires(Fb fb) { fb.DataAddress; };

template <class Fb>
constexpr BlockKind<DownloadLock> kind{
    .id = from_memory<Fb> ? FbId::DownloadCamProfileData : FbId::DownloadCamProfileObj,
    .finished = State::Finished};

constexpr std::uint16_t ignored_index_bit = 0x8000;

/// What the stored inputs name.
template <class Fb>
CamSource source_of(const Fb& fb) {
  if constexpr (from_memory<Fb>) {
    return {.memory = fb.DataAddressValue.get()};
  } else {
    return {.name = name_text(fb.DataObjectNameValue)};
  }
}

ErrorCode check_inputs(const MC_QX_DownloadCamProfileData_typ& fb) {
  const CamProfileData* profile = fb.DataAddress.get();
  if (profile == nullptr) return ErrorCode::DataAddressInvalid;
  if (!is_cam_index(fb.CamIndex & ~ignored_index_bit)) return ErrorCode::DataObjectIndexInvalid;
  return profile->has_valid_count() ? ErrorCode::None : ErrorCode::PolynomialCountInvalid;
}

ErrorCode check_inputs(const MC_QX_DownloadCamProfileObj_typ& fb) {
  if (name_text(fb.DataObjectName).empty()) return ErrorCode::NoCamName;
  return is_cam_index(fb.CamIndex) ? ErrorCode::None : ErrorCode::DataObjectIndexInvalid;
}

template <class Fb>
Step start(Fb& fb) {
  if (const auto obstacle = fail_on(check_inputs(fb))) return *obstacle;
  if constexpr (from_memory<Fb>) {
    fb.DataAddressValue = fb.DataAddress;
  } else {
    std::ranges::copy(fb.DataObjectName, fb.DataObjectNameValue);
  }
  fb.CamIndexValue = fb.CamIndex;
  fb.PeriodicValue = fb.Periodic;
  return go_to(State::Send);
}

template <class Fb>
Step send(Fb& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  const CamSource source = source_of(fb);
  // The application may have changed the profile since the start: its length is formed now.
  if (source.memory != nullptr && !source.memory->has_valid_count()) {
    return fail(ErrorCode::PolynomialCountInvalid);
  }
  RequestTransaction download{axis, fb.DownloadKey};
  if (!download) return retry();
  fill_cam_request(download.record(), fb.CamIndexValue, source);
  return download.send(actions::download_cam_profile, kind<Fb>.id) ? next_call(State::Await)
                                                                   : retry();
}

template <class Fb>
Step await(Fb& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  switch (poll_request(axis, fb.DownloadKey, RequestEnd::Transferred)) {
    case Transfer::Running: return stay();
    case Transfer::Done: break;
    default: return fail(ErrorCode::CamDownloadFailed);
  }
  record_cam_download(axis, fb.CamIndexValue, source_of(fb), fb.PeriodicValue);
  if (axis.download.transferred == 0) axis.download.transferred = 1;
  return done();
}

template <class Fb>
Step pass(Fb& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::Await: return await(fb, axis);
    default: return idle();
  }
}

template <class Fb>
void DownloadCam(Fb* fb) {
  if (is_awake(fb)) run_block(*fb, kind<Fb>, pass<Fb>);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_DownloadCamProfileData(MC_QX_DownloadCamProfileData_typ* fb) {
  kvx10::mc::DownloadCam(fb);
}

void MC_QX_DownloadCamProfileObj(MC_QX_DownloadCamProfileObj_typ* fb) {
  kvx10::mc::DownloadCam(fb);
}
