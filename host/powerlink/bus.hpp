// One POWERLINK bus with its nodes. It is hardware, and outlasts the controller's restarts.
//
// In each cycle the queued acyclic frames arrive, every node runs on the outputs that the
// controller has left since the last cycle, and then all the nodes' frames arrive together.
#pragma once

#include <deque>
#include <list>
#include <optional>
#include <string_view>

#include <kvx10/host/powerlink_bus.hpp>
#include <kvx10/host/powerlink_description.hpp>

#include "drive/node.hpp"
#include "powerlink/frames.hpp"

namespace kvx10::host {

class Bus final : public PowerlinkBus, public FrameSource {
 public:
  /// The description must outlive the bus.
  explicit Bus(const BusDescription& description);
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  [[nodiscard]] const BusDescription& description() const { return description_; }
  [[nodiscard]] std::list<Node>& nodes() { return nodes_; }

  /// Null unless the stack knows such a node.
  [[nodiscard]] Node* find_node(unsigned number);

  [[nodiscard]] platform::PlState state() const;
  [[nodiscard]] platform::PlState state_of(unsigned node);

  /// The controller's own frame, which holds the broadcast block.
  [[nodiscard]] Frame& own_frame() { return own_frame_; }

  [[nodiscard]] std::optional<DataPointDescription> find_data_point(
      std::string_view owner, std::string_view variable) const;

  /// Queues an acyclic frame for the next cycle.
  void send(BusFrame frame);
  [[nodiscard]] bool has_queued_broadcast(unsigned port) const;

  void run_cycle(Duration now);
  void power_cycle();

  EmulatedDrive& drive(unsigned node) override;
  [[nodiscard]] Bytes broadcast_block() const override;
  [[nodiscard]] MutableBytes frame_from(unsigned node) override;

 private:
  void deliver(const BusFrame& frame);

  const BusDescription& description_;
  std::list<Node> nodes_;
  std::vector<DataPointDescription> data_points_;
  Frame own_frame_{};
  std::deque<BusFrame> queued_;
  std::uint64_t cycle_count_ = 0;
};

}  // namespace kvx10::host
