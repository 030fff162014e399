/// The state of the cam-profile downloads that run side by side, outside the idle task.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>

namespace kvx10::nc {

/// The download on one drive channel.
struct CamTransfer {
  enum class State : std::uint8_t {
    Idle,
    SendFirst,
    SendSegment,
    AwaitSegment,
    AwaitLast,
    Failed,  ///< The command's error record says why.
    Done,
  };

  State state = State::Idle;
  bool driven = false;  ///< By the control in a fast task, not by the command itself.
  std::uint16_t cam_index = 0;
  std::uint32_t total_length = 0;
  Bytes rest;  ///< What is still to be sent.
};

struct NetworkCamTransfer {
  bool enabled = false;  ///< For real drives; a software drive always transfers in parallel.
  std::uint16_t running_on_real_drives = 0;
  std::uint32_t fifo = 0;       ///< Wakes the transfer task; 0 when there is none.
  bool message_posted = false;  ///< And not yet worked off.
};

}  // namespace kvx10::nc
