// The status trace: records up to ten variables of the axis around a trigger event.
//
//   Idle --start--> Started --+--> AwaitTrigger --> [Delay] --> Recording ------+--> Idle
//                             +--> BeforeTrigger -------------> AfterTrigger ---+
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/gdv/data_block.hpp>

#include "runtime/cycle_time.hpp"
#include "trace/trace_trigger.hpp"

namespace kvx10::gdv {

enum class TracePhase : std::uint32_t {
  Idle = 1,
  Recording = 2,      ///< After the trigger and its delay.
  AwaitTrigger = 3,   ///< Without recording.
  BeforeTrigger = 4,  ///< Records into the ring, over and over.
  AfterTrigger = 5,   ///< Records what is left of the recording time.
  Delay = 6,
  Started = 20,  ///< For a cycle, or until the network gives the start signal.
};

enum class TraceCommand : std::uint16_t {
  Start = 260,
  Stop = 261,
  StartWithNetwork = 280,            ///< Waits for the network's start signal.
  StartAndTriggerWithNetwork = 289,  ///< Also only reports its event, and lets the network trigger.
};

inline constexpr std::size_t max_trace_channels = 10;

/// What an upload begins with. The samples follow, oldest first, a word for each channel.
struct TraceHeader {
  struct Channel {
    ParId par_id = ParId::None;
    ParType type = ParType::None;
    std::uint8_t reserved = 0;
  };

  std::uint32_t sample_count = 0;
  float sampling_time = 0;  ///< s
  float delay = 0;          ///< s from the trigger to the first sample; negative before it.
  std::uint32_t first_sample_us = 0;
  std::uint32_t trigger_offset = 0;  ///< Of the trigger's sample, in bytes.
  std::array<Channel, max_trace_channels> channels{};
};
static_assert(sizeof(TraceHeader) == 60);

/// What the drive's cycle tells the trace.
struct TraceCycle {
  std::uint32_t time_us;
  std::uint32_t cycle_us;
  bool network_start;
  bool network_trigger;
};

class StatusTrace {
 public:
  static constexpr std::uint32_t ring_bytes = 32768;

  bool idle() const { return state == TracePhase::Idle; }

  /// Rounds to whole cycles.
  void set_sampling_time(float seconds, const CycleTime& cycle);
  void set_channel(std::size_t index, WordPointer variable, ParId id, ParType type);

  /// Needs an idle trace.
  void exec_cmd_start(TraceCommand command);
  void stop(const TraceCycle& now);
  void step(const TraceCycle& now);

  /// Needs an idle trace.
  void upload(Upload& upload) const;

  TracePhase state = TracePhase::Idle;
  Flags<StatusBit> status;
  TraceTrigger trigger;

  std::uint32_t channel_index = 0;
  std::uint32_t address_type = 0;  ///< The `ParType` of variables that are given by their address.
  float recording_time = 0;        ///< s
  float requested_sampling_time = 0;
  float delay_time = 0;  ///< s; negative to record before the trigger.

 private:
  /// What triggers the trace besides the network.
  enum class LocalTrigger : std::uint8_t { Never, AtOnce, OnEvent, ReportEvent };

  void plan_samples();
  void plan_trigger(TraceCommand command);
  bool check_event_state(const TraceCycle& now);
  void status_trace_start_wait_fct(const TraceCycle& now);
  void status_trace_trigg_fct(const TraceCycle& now);
  void status_trace_verz_fct(const TraceCycle& now);
  void status_trace_ring_fct(const TraceCycle& now);
  void status_trace_trace_fct(const TraceCycle& now);
  bool sampling_instant();
  void take_sample();
  void finish(const TraceCycle& now);

  TraceHeader header_;
  std::array<WordPointer, max_trace_channels> sources_{};
  std::uint32_t interval_cycles_ = 1;
  std::uint32_t countdown_cycles_ = 0;
  bool awaits_network_start_ = false;
  LocalTrigger local_trigger_ = LocalTrigger::Never;

  std::uint32_t channel_count_ = 0;
  // In samples.
  std::uint32_t capacity_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t remaining_ = 0;
  std::uint32_t delay_ = 0;  ///< Still to be waited for, or to be recorded before the trigger.
  std::uint32_t next_slot_ = 0;

  std::array<std::uint32_t, ring_bytes / sizeof(std::uint32_t)> ring_{};
};

void init_trac_first(GdvAxis& axis);

/// The last step of the drive cycle.
void status_trace_cycle(GdvAxis& axis);

void add_trace_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
