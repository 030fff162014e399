// The axis of one drive channel: a software-drive kernel in simulation, with the parameters that a
// real drive has beyond it. It starts afresh by being constructed anew.
#pragma once

#include <cstdint>
#include <memory>

#include <kvx10/drive_frames.hpp>
#include <kvx10/gdv/heap_services.hpp>
#include <kvx10/gdv/kernel.hpp>
#include <kvx10/gdv_io.hpp>
#include <kvx10/host/time.hpp>

#include "drive/request.hpp"

namespace kvx10::host {

struct Extras;

/// Where a channel finds the values that it is told to receive from the network.
class CouplingSources {
 public:
  /// What a channel of a node sends, in the basic mapping; empty when there is none.
  [[nodiscard]] virtual MutableBytes channel_frame(unsigned node, unsigned channel) = 0;

  /// The whole frame of a node, or of the controller.
  [[nodiscard]] virtual MutableBytes node_frame(unsigned node) = 0;

 protected:
  ~CouplingSources() = default;
};

/// What a channel keeps through a reset: its buffers, which others point to, and its wiring.
struct ChannelTerminals {
  ToDriveFrame to_drive;
  FromDriveFrame from_drive;
  GdvDigitalIoPv switches;
  std::array<GdvLevelTriggerPv, 2> triggers{};
};

class AxisKernel {
 public:
  AxisKernel(Duration cycle, ChannelTerminals& terminals, CouplingSources& sources);
  AxisKernel(const AxisKernel&) = delete;
  AxisKernel& operator=(const AxisKernel&) = delete;
  ~AxisKernel();

  /// A cycle is: `begin_cycle`, its requests, `finish_cycle`.
  void begin_cycle(Duration now);
  DriveError serve(Request& request);
  void finish_cycle();

  [[nodiscard]] bool is_data_block(ParId par_id);

  DriveError read(ParId par_id, std::uint32_t& word);
  DriveError write(ParId par_id, std::uint32_t word);

  /// Changes the variable behind a parameter; false when it has none that can be changed.
  bool set(ParId par_id, std::uint32_t word);

  void enter_error(DriveError error);

 private:
  ChannelTerminals& terminals_;
  std::uint32_t time_us_ = 0;
  GdvMailbox unused_mailbox_;
  GdvAxisCfg axis_config_;
  GdvIfCfg interface_config_;
  gdv::HeapServices services_;
  gdv::Kernel kernel_;
  std::unique_ptr<Extras> extras_;
};

}  // namespace kvx10::host
