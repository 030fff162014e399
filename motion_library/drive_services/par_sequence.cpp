// MC_QX_DownloadParSequ and MC_QX_InitParSequ: a parameter sequence is downloaded into the drive
// once and run there as often as the application likes.

#include <algorithm>
#include <cstddef>

#include <kvx10/mc/par_lists.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitEnd = 2, Finished = 3 };

constexpr BlockKind<DownloadLock> download_kind{.id = FbId::DownloadParSequ,
                                                .finished = State::Finished};
constexpr BlockKind<DownloadLock> start_kind{
    .id = FbId::InitParSequ, .finished = State::Finished, .network = NetworkCheck::Before};

/// The drive keeps a sequence in records of a ParID and four bytes.
constexpr std::uint32_t sequence_record_size = 6;

/// A sequence's descriptor has the layout of a list header; from `length` on it lies over the
/// request record as it is: the index stands in place of the held-back count.
constexpr std::size_t description_begin = offsetof(ParList, length);
constexpr std::size_t description_end = offsetof(ParList, format) + 4;
static_assert(offsetof(DatBlockUser, length) == description_begin);
static_assert(offsetof(DatBlockUser, index) == offsetof(ParList, held_back));
static_assert(offsetof(DatBlockUser, flags) == offsetof(ParList, flags));
static_assert(offsetof(DatBlockUser, format) == offsetof(ParList, format));

void take_description(DatBlockUser& request, const ParList& descriptor) {
  constexpr std::size_t length = description_end - description_begin;
  copy_bytes(mutable_bytes_of(request).subspan(description_begin, length),
             bytes_of(descriptor).subspan(description_begin, length));
}

template <class Fb>
Step start(Fb& fb) {
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  fb.IndexValue = 0;
  fb.DataAddressValue = fb.DataAddress;
  return go_to(State::Send);
}

/// A failed initialisation of the axis ends the block without a trace: the frame has entered it.
Obstacle await_axis(const McObj& axis) {
  const Obstacle obstacle = initDone(axis);
  return obstacle && obstacle->is_failure() ? Obstacle{obstacle->untraced()} : obstacle;
}

// MC_QX_DownloadParSequ

Step send(MC_QX_DownloadParSequ_typ& fb, McObj& axis) {
  if (const auto obstacle = await_axis(axis)) return *obstacle;
  RequestTransaction request{axis, fb.DownloadKey};
  if (!request) return retry();
  take_description(request.record(), *fb.DataAddressValue);
  if (!SequenceRecordCounts::is_index(request->index)) {
    return fail(ErrorCode::DataObjectIndexInvalid);
  }
  fb.IndexValue = request->index;
  request->flags = {};
  const bool sent = request.send(actions::download_sequence, download_kind.id);
  return sent ? next_call(State::AwaitEnd) : retry();
}

/// The count tells the start of the sequence that the index has one.
Step await_download(MC_QX_DownloadParSequ_typ& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_request(axis, fb.DownloadKey, RequestEnd::Transferred)) {
    case Transfer::Running: return stay();
    case Transfer::Done: {
      const std::uint32_t records = axis.download.transferred / sequence_record_size;
      axis.channel->sequences.of(fb.IndexValue) =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(records, 0xFFFF));
      return done();
    }
    default: return fail(ErrorCode::ParSequenceDownloadFailed);
  }
}

Step pass(MC_QX_DownloadParSequ_typ& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::AwaitEnd: return await_download(fb, axis);
    default: return idle();
  }
}

// MC_QX_InitParSequ

Step send(MC_QX_InitParSequ_typ& fb, McObj& axis) {
  if (const auto obstacle = await_axis(axis)) return *obstacle;
  RequestTransaction request{axis, fb.DownloadKey};
  if (!request) return retry();
  take_description(request.record(), *fb.DataAddressValue);
  const std::uint16_t index = request->index;
  if (!SequenceRecordCounts::is_index(index) || axis.channel->sequences.of(index) == 0) {
    return fail(ErrorCode::DataObjectIndexInvalid);
  }
  fb.IndexValue = index;
  request->flags = {};
  request->format = 0;
  const bool sent = request.send(actions::start_sequence, start_kind.id);
  return sent ? next_call(State::AwaitEnd) : retry();
}

Step await_run(MC_QX_InitParSequ_typ& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  return await_request(axis, fb.DownloadKey, RequestEnd::SequenceRun, done(),
                       fail(ErrorCode::ParSequenceInitFailed));
}

Step pass(MC_QX_InitParSequ_typ& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb, axis);
    case State::AwaitEnd: return await_run(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10::mc;

void MC_QX_DownloadParSequ(MC_QX_DownloadParSequ_typ* fb) {
  using Pass = Step (*)(MC_QX_DownloadParSequ_typ&, McObj&);
  if (is_awake(fb)) run_block(*fb, download_kind, static_cast<Pass>(pass));
}

void MC_QX_InitParSequ(MC_QX_InitParSequ_typ* fb) {
  using Pass = Step (*)(MC_QX_InitParSequ_typ&, McObj&);
  if (is_awake(fb)) run_block(*fb, start_kind, static_cast<Pass>(pass));
}
