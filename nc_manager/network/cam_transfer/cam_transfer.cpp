/*
 * Downloads cam profiles frame by frame, with a small state machine for each drive channel.
 * `transfer_cam_parallel` starts a download, and `DataStep` then sends frames and collects
 * answers. For a real drive these steps run in a task of their own, woken through a FIFO by
 * `transfer_cam_parallel_control`; for a software drive the command does them itself. In both
 * cases the command takes the last answer and reports the result. `transfer.state` decides whose
 * turn it is.
 */
#include "network/cam_transfer/cam_transfer.hpp"

#include <algorithm>

#include "core/channels/acyclic.hpp"
#include "core/errors/error_records.hpp"
#include "core/platform/log.hpp"
#include "core/records/records.hpp"
#include "network/net_cycle/io_scheduler.hpp"
#include "network/services/data_blocks.hpp"

namespace kvx10::nc {
namespace {

using State = CamTransfer::State;

namespace profiler {
constexpr std::uint32_t waking_task = 0x8010;
constexpr std::uint32_t task_still_busy = 0x8011;
constexpr std::uint32_t task_woken = 0x8012;
constexpr std::uint32_t task_begin = 0x8015;
constexpr std::uint32_t task_end = 0x8016;
constexpr std::uint32_t reading_answer = 0x8031;
constexpr std::uint32_t all_sent = 0x8032;
}  // namespace profiler

using WakeMessage = std::uint32_t;
// Has room for ten messages, though `message_posted` lets only one wait at a time.
constexpr std::size_t fifo_size = 10 * sizeof(WakeMessage);
constexpr int priority_below_class = -1;

/// One step of a channel's download. It holds the drive's acyclic channel from a request to its
/// answer, so the channels of one drive and all other users take turns.
class DataStep {
 public:
  DataStep(NcMod& mod, Channel& channel)
      : mod_{mod},
        transfer_{channel.net.cam_transfer},
        outcome_{channel.part.high_priority},
        channel_{channel.number} {}

  void transfer_cam_parallel_data_transfer() {
    // An answer may move the state on to `SendSegment`, so one call can collect it and send the
    // next segment.
    if (is_one_of(transfer_.state, State::AwaitAnswer, State::AwaitLastAnswer)) collect_answer();
    if (!is_one_of(transfer_.state, State::SendFirst, State::SendSegment)) return;
    // While someone else holds the acyclic channel the state stays as it is, and the next call
    // tries again.
    if (!sem_alloc(mod_.acyclic.busy, mod_.list->locks)) return;
    if (transfer_.state == State::SendFirst) {
      send_first_frame();
    } else {
      send_segment();
    }
  }

 private:
  void collect_answer() {
    mod_.list->functions.profiler_event(profiler::reading_answer);
    ErrorRecord& error = outcome_.error;
    if (nc_net_AcycMultiResp(mod_, error, channel_) == Progress::Busy) return;
    mod_.acyclic.busy = false;
    // A warning has to be cleared before the test below, or it would end the download like an
    // error.
    if (is_warning(error.number)) write_and_clear_err_rec(*outcome_.requester, error);
    const bool goes_on = error.empty() && transfer_.state == State::AwaitAnswer;
    // Written last, because `Ended` lets the command in the NC task finish and reset the transfer.
    transfer_.state = goes_on ? State::SendSegment : State::Ended;
  }

  void send_first_frame() {
    const IndexedBlockStart start{transfer_.cam_index, transfer_.profile};
    transfer_.rest = start.rest;
    // When the whole profile fits into the first frame there is no rest to cut up. `send` asks
    // `segments` whether more is to follow.
    transfer_.segments =
        start.rest.empty() ? BlockSegmenter{} : BlockSegmenter::for_write(start.rest.size());
    const std::size_t length = IndexedBlockStart::header_size + transfer_.profile.size();
    send(ParId::CamProfileIndexAndData, slice(Bytes{start.frame}, 0, length));
  }

  void send_segment() {
    const BlockSegmenter segment = transfer_.segments;
    // Advanced before sending, because `send` takes `done()` to mean that the frame going out is
    // the last one. With three segments it turns true while the third is sent.
    transfer_.segments.advance();
    send(segment.par_id(), segment.part_of(transfer_.rest));
  }

  void send(ParId par_id, Bytes data) {
    const AcyclicRequest request{
        RequestKind::Write, par_id, data, {outcome_.requester->addressee()}};
    // A refused request has no answer to wait for, so the acyclic channel is released here and not
    // in `collect_answer`.
    if (!nc_net_AcycMultiRequ(mod_, outcome_.error, request)) {
      mod_.acyclic.busy = false;
      transfer_.state = State::Ended;
    } else if (transfer_.segments.done()) {
      mod_.list->functions.profiler_event(profiler::all_sent);
      transfer_.state = State::AwaitLastAnswer;
    } else {
      transfer_.state = State::AwaitAnswer;
    }
  }

  NcMod& mod_;
  CamTransfer& transfer_;
  ModulePart::Outcome& outcome_;
  std::uint8_t channel_;
};

// The command
// ---------------------------------------------------------------------------------------

Result<Bytes> profile_of(const DatBlockUser* request) {
  if (request == nullptr) return ErrorCode::BlockStructureAddressZero;
  if (request->index == 0) return ErrorCode::BlockIndexZero;
  if (!text_of(request->name).empty()) return ErrorCode::ParallelCamFromDataObject;
  const auto* data = request->data.as<const std::uint8_t>();
  if (data == nullptr) return ErrorCode::BlockDataAddressZero;
  if (request->length == 0) return ErrorCode::BlockDataLengthZero;
  return Bytes{data, request->length};
}

// The count per module includes software drives and lets `step_real_drives` pass over modules with
// nothing to do. The one for the whole list covers real drives and decides whether the task is
// woken. Each successful `begin` therefore needs its `end`.
void count_transfer(NcMod& mod, int change) {
  mod.net.running_cam_transfers += change;
  if (mod.is_real()) mod.list->net.cam_transfer.running_on_real_drives += change;
}

// Leaves the state at `Idle` on an error, which is how the caller tells that no download has
// started.
Result<> begin(NcMod& mod, Channel& channel) {
  const DatBlockUser* request = channel.part.transfer->user;
  const auto profile = profile_of(request);
  if (!profile) return profile.error();
  CamTransfer& transfer = channel.net.cam_transfer;
  transfer.cam_index = request->index;
  transfer.profile = *profile;
  transfer.state = State::SendFirst;
  count_transfer(mod, +1);
  return {};
}

void end(NcMod& mod, Channel& channel) {
  CamTransfer& transfer = channel.net.cam_transfer;
  if (channel.part.high_priority.error.empty()) {
    DatBlockUser& request = *channel.part.transfer->user;
    request.transferred = static_cast<std::uint32_t>(transfer.profile.size());
    request.done = true;
  }
  // Returns the state to `Idle` for the next command. The profile's size has to be read before
  // this.
  transfer = {};
  count_transfer(mod, -1);
}

// The control and its task
// --------------------------------------------------------------------------

void step_real_drives(NcList& list) {
  for (NcMod& mod : list.modules) {
    if (!mod.is_real() || mod.net.running_cam_transfers == 0) continue;
    for (Channel& channel : mod.channels) {
      if (!channel.net.cam_transfer.is_under_way()) continue;
      DataStep{mod, channel}.transfer_cam_parallel_data_transfer();
    }
  }
}

void CamTransfer_Task(void* argument) {
  auto& list = *static_cast<NcList*>(argument);
  NetworkCamTransfer& control = list.net.cam_transfer;
  for (WakeMessage message{};;) {
    platform::RtkReadFifo(control.fifo, &message, sizeof message, platform::wait_forever);
    list.functions.profiler_event(profiler::task_begin);
    step_real_drives(list);
    list.functions.profiler_event(profiler::task_end);
    // Cleared only after the whole pass: a wake-up that comes during it is dropped, not queued,
    // and the next cycle wakes the task again if downloads remain.
    control.message_posted = false;
  }
}

bool CamTransfer_TaskInstall(NcList& list) {
  NetworkCamTransfer& control = list.net.cam_transfer;
  // The FIFO has to exist before the task, which begins by reading it.
  if (const auto failed = platform::RtkCreateFifo("Kvx10CamTrfFifo", fifo_size, control.fifo)) {
    log_error("CreateFifo Kvx10CamTrfFifo", failed);
    return false;
  }
  const std::uint8_t configured = list.config.settings.cam_transfer_task_class;
  return create_task_beside_class(list, "Kvx10CamTrfTsk",
                                  configured != 0 ? configured : list.task_class,
                                  priority_below_class, CamTransfer_Task, control.task);
}

void wake_task(NcList& list) {
  NetworkCamTransfer& control = list.net.cam_transfer;
  list.functions.profiler_event(profiler::waking_task);
  if (control.message_posted) return list.functions.profiler_event(profiler::task_still_busy);

  // The mark comes first, because the task may run, and clear it, before the call returns.
  control.message_posted = true;
  const WakeMessage message{};
  if (platform::RtkWriteFifo(control.fifo, &message, sizeof message) != platform::status::ok) {
    // Without this the mark would stay set, and no later cycle would post a message.
    control.message_posted = false;
  }
  list.functions.profiler_event(profiler::task_woken);
}

}  // namespace

bool configure_cam_transfer(NcList& list) {
  bool& enabled = list.net.cam_transfer.enabled;
  enabled = list.config.settings.parallel_cam_transfer;
  if (!enabled || std::ranges::none_of(list.modules, &NcMod::is_real)) return true;
  // A missing scheduler is no failure: parallel transfer to real drives is switched off and
  // start-up goes on.
  if (list.net.net_cyc.scheduler == nullptr) {
    enabled = false;
    log_info("Parallel transfer of CAM profile data not possible");
    return true;
  }
  if (!CamTransfer_TaskInstall(list)) {
    log_error("Kvx10CamTrfTsk: Install error");
    return false;
  }
  log_info("Kvx10CamTrfTsk: Install OK");
  return true;
}

Progress transfer_cam_parallel(NcObj& part) {
  NcMod& mod = part.mod();
  Channel& channel = part.drive_channel();
  const CamTransfer& transfer = channel.net.cam_transfer;
  if (transfer.state == State::Idle) {
    // A successful `begin` leaves the error record empty, which `collect_answer` and `end` rely on
    // when they test it.
    channel.part.high_priority.error = begin(mod, channel).error();
    if (transfer.state == State::Idle) return Progress::Ended;
  }
  // From `SendFirst` to `AwaitAnswer` a real drive's channel belongs to the task. Stepping it here
  // as well would have two tasks working on one state.
  if (mod.is_real() && transfer.is_under_way()) return Progress::Busy;

  DataStep{mod, channel}.transfer_cam_parallel_data_transfer();
  if (transfer.state != State::Ended) return Progress::Busy;
  end(mod, channel);
  return Progress::Ended;
}

void transfer_cam_parallel_control(NcList& list) {
  if (list.net.cam_transfer.running_on_real_drives != 0) wake_task(list);
}

}  // namespace kvx10::nc
