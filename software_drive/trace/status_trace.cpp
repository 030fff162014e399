#include "trace/status_trace.hpp"

#include <algorithm>

namespace kvx10::gdv {

void StatusTrace::set_sampling_time(float seconds, const CycleTime& cycle) {
  interval_cycles_ = std::max(round_saturate<std::uint32_t>(seconds / cycle.seconds), 1u);
  header_.sampling_time = static_cast<float>(interval_cycles_) * cycle.seconds;
}

void StatusTrace::set_channel(std::size_t index, WordPointer variable, ParId id, ParType type) {
  sources_[index] = variable;
  header_.channels[index] = {id, type};
}

void StatusTrace::exec_cmd_start(TraceCommand command) {
  plan_samples();
  plan_trigger(command);
  header_.sample_count = header_.trigger_offset = 0;
  next_slot_ = 0;
  countdown_cycles_ = 1;
  status = {};
  awaits_network_start_ = command != TraceCommand::Start;
  state = TracePhase::Started;
}

void StatusTrace::plan_samples() {
  const auto unused = [](const TraceHeader::Channel& entry) { return entry.par_id == ParId::None; };
  const auto& entries = header_.channels;
  channel_count_ = std::find_if(entries.begin(), entries.end(), unused) - entries.begin();
  // A trace without channels is of use: it supplies the trigger for those of other axes.
  capacity_ = ring_.size() / std::max(channel_count_, 1u);
  total_ = round_saturate<std::uint32_t>(recording_time / header_.sampling_time);
  remaining_ = total_ = std::clamp(total_, 1u, capacity_);

  const std::int64_t delay = std::max<std::int64_t>(saturate(delay_time / header_.sampling_time),
                                                    1 - std::int64_t{total_});
  delay_ = static_cast<std::uint32_t>(std::abs(delay));
  header_.delay = static_cast<float>(delay) * header_.sampling_time;
}

void StatusTrace::plan_trigger(TraceCommand command) {
  const bool by_network = command == TraceCommand::StartAndTriggerWithNetwork;
  trigger.reset();
  if (trigger.configured()) {
    local_trigger_ = by_network ? LocalTrigger::ReportEvent : LocalTrigger::OnEvent;
  } else if (by_network) {
    local_trigger_ = LocalTrigger::Never;
  } else {
    local_trigger_ = LocalTrigger::AtOnce;
    header_.delay = 0;
    delay_ = 0;
  }
}

void StatusTrace::stop(const TraceCycle& now) {
  if (idle()) return;
  finish(now);
  header_.delay = 0;
  header_.trigger_offset = 0;
}

void StatusTrace::step(const TraceCycle& now) {
  switch (state) {
    case TracePhase::Idle: return;
    case TracePhase::Started: return status_trace_start_wait_fct(now);
    case TracePhase::AwaitTrigger: return status_trace_trigg_fct(now);
    case TracePhase::Delay: return status_trace_verz_fct(now);
    case TracePhase::BeforeTrigger: return status_trace_ring_fct(now);
    case TracePhase::Recording:
    case TracePhase::AfterTrigger: return status_trace_trace_fct(now);
  }
}

void StatusTrace::status_trace_start_wait_fct(const TraceCycle& now) {
  if (awaits_network_start_) {
    awaits_network_start_ = !now.network_start;
    return;
  }
  state = header_.delay < 0.0f ? TracePhase::BeforeTrigger : TracePhase::AwaitTrigger;
}

bool StatusTrace::check_event_state(const TraceCycle& now) {
  const bool event = local_trigger_ == LocalTrigger::AtOnce ||
                     (local_trigger_ != LocalTrigger::Never && trigger.occurs());
  if (event || now.network_trigger) status = StatusBit::TraceTriggered;
  if (event && local_trigger_ == LocalTrigger::ReportEvent) {
    local_trigger_ = LocalTrigger::Never;
    return now.network_trigger;
  }
  return event || now.network_trigger;
}

void StatusTrace::status_trace_trigg_fct(const TraceCycle& now) {
  if (check_event_state(now)) {
    state = delay_ == 0 ? TracePhase::Recording : TracePhase::Delay;
    if (state == TracePhase::Recording) return status_trace_trace_fct(now);
  }
  sampling_instant();  // Keeps the grid, which traces that started together share.
}

void StatusTrace::status_trace_verz_fct(const TraceCycle& now) {
  if (!sampling_instant() || --delay_ != 0) return;
  state = TracePhase::Recording;
  status_trace_trace_fct(now);
}

void StatusTrace::status_trace_ring_fct(const TraceCycle& now) {
  if (check_event_state(now)) {
    const std::uint32_t recorded = total_ - remaining_;
    header_.delay = static_cast<float>(-std::int64_t{recorded}) * header_.sampling_time;
    header_.trigger_offset = recorded * channel_count_ * sizeof(std::uint32_t);
    state = TracePhase::AfterTrigger;
    return status_trace_trace_fct(now);
  }
  if (!sampling_instant()) return;
  take_sample();
  if (delay_ > 0) {
    --delay_;
    --remaining_;
  }
}

void StatusTrace::status_trace_trace_fct(const TraceCycle& now) {
  if (!sampling_instant()) return;
  take_sample();
  if (--remaining_ == 0) finish(now);
}

bool StatusTrace::sampling_instant() {
  if (--countdown_cycles_ != 0) return false;
  countdown_cycles_ = interval_cycles_;
  return true;
}

void StatusTrace::take_sample() {
  for (std::uint32_t channel = 0; channel < channel_count_; ++channel) {
    ring_[next_slot_ * channel_count_ + channel] = sources_[channel].get<std::uint32_t>();
  }
  if (++next_slot_ == capacity_) next_slot_ = 0;
  header_.sample_count = std::min(header_.sample_count + 1, total_);
}

void StatusTrace::finish(const TraceCycle& now) {
  state = TracePhase::Idle;
  header_.first_sample_us =
      now.time_us - (header_.sample_count - 1) * interval_cycles_ * now.cycle_us;
}

void StatusTrace::upload(Upload& upload) const {
  const auto samples = [this](std::size_t first, std::size_t count) {
    const std::size_t sample_bytes = channel_count_ * sizeof(std::uint32_t);
    return bytes_of(ring_).subspan(first * sample_bytes, count * sample_bytes);
  };
  // The recording is the newest samples of the ring, and may wrap round its end.
  const std::uint32_t from_start = std::min(header_.sample_count, next_slot_);
  const std::uint32_t from_end = header_.sample_count - from_start;
  upload.append(bytes_of(header_));
  upload.append(samples(capacity_ - from_end, from_end));
  upload.append(samples(next_slot_ - from_start, from_start));
}

}  // namespace kvx10::gdv
