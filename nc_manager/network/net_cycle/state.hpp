/// The state of NetCyc, which writes parameter lists at the pace of the network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/drive_frames.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "network/task_class_set.hpp"

namespace kvx10::nc {

struct NcObj;

/// One channel's share of a parameter list. The NC task owns it while `active` is false, NetCyc
/// while it is true.
struct NetCycChannel {
  static constexpr std::size_t max_outstanding = 16;

  /// What is needed of a request when its answer comes.
  struct Outstanding {
    ParId par_id{};
    std::size_t entry = 0;
  };

  bool active = false;
  bool halted = false;  ///< For a high-priority command, with no request outstanding.
  NcObj* object = nullptr;

  bool started = false;       ///< A request has been sent since the start or the last halt.
  bool synchronised = false;  ///< The first of them has been answered.
  bool all_sent = false;
  bool refused = false;  ///< The drive has answered with an error; nothing more is sent.
  std::uint8_t last_request = 0;
  std::uint8_t last_response = 0;
  std::uint8_t expected_response = 0;
  std::uint32_t cycles_to_next_request = 0;
  std::uint32_t cycles_waited = 0;
  std::array<Outstanding, max_outstanding> outstanding{};  ///< By the request's counter.
};

/// In place of a task class: the task `Kvx10NetCycSIOS`, which the I/O scheduler paces.
inline constexpr std::uint8_t on_io_scheduler = 0;

struct ModuleNetCyc {
  bool enabled = false;
  std::uint8_t task_class = on_io_scheduler;
  std::uint32_t timeout_cycles = 0;
  std::uint32_t request_spacing = 1;  ///< In NetCyc cycles.

  /// Where the node's frames lie in the I/O scheduler's images; empty if data points carry them.
  platform::PlNodeInfo images;

  bool runs_in(std::uint8_t task) const { return enabled && task_class == task; }
};

struct IoSchedulerLink;

struct NetworkNetCyc {
  bool enabled = false;
  bool checks_cycles = false;  ///< NetCyc or the parallel cam transfer needs cycles that fit.
  std::uint8_t factor = 0;     ///< Network cycles from one request to the next.
  TaskClassSet task_classes;   ///< That run it, beside the NC task class.
  std::uint32_t tick_us = 0;   ///< Of the I/O scheduler.
  IoSchedulerLink* scheduler = nullptr;  ///< Null when the platform lacks one of its functions.
};

}  // namespace kvx10::nc
