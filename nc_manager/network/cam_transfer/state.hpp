/// The state of the cam-profile downloads that run side by side, outside the idle task.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/platform/kernel.hpp>

#include "core/parameters/segmenter.hpp"

namespace kvx10::nc {

/// The download on one drive channel.
struct CamTransfer {
  enum class State : std::uint8_t {
    Idle,
    // For a real drive, these three are the work of the control or of its task.
    SendFirst,
    SendSegment,
    AwaitAnswer,
    // These two are always the command's own, in the NC task.
    AwaitLastAnswer,
    Ended,  ///< The command's error record says how.
  };

  State state = State::Idle;
  std::uint16_t cam_index = 0;
  Bytes profile;
  Bytes rest;               ///< What does not fit into the first frame.
  BlockSegmenter segments;  ///< Of `rest`.

  bool is_under_way() const { return state >= State::SendFirst && state <= State::AwaitAnswer; }
};

struct NetworkCamTransfer {
  bool enabled = false;  ///< For real drives; a software drive always transfers in parallel.
  std::uint16_t running_on_real_drives = 0;
  platform::TaskId task{};      ///< `Kvx10CamTrfTsk`, if there is one.
  platform::FifoId fifo{};      ///< Wakes it.
  bool message_posted = false;  ///< And not yet worked off.
};

}  // namespace kvx10::nc
