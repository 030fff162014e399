/*
 * Keeps the nodes of one bus, the controller's own frame and a queue of acyclic frames, and moves
 * them on by a cycle at a time. send() only queues a frame; run_cycle() delivers the queue, runs
 * the nodes and lastly has them send their frames. find_node() passes over nodes that are not
 * configured, while drive() and frame_from() reach them as well.
 */
#include "powerlink/bus.hpp"

#include <algorithm>
#include <stdexcept>

namespace kvx10::host {

using platform::PlState;

Bus::Bus(const BusDescription& description)
    : description_{description}, data_points_{description.data_points} {
  for (const DriveDescription& drive : description.drives) {
    nodes_.emplace_back(drive, description.cycle, *this);
    // The described points come first, so one of them wins over a safety point with the same owner
    // and variable.
    const auto points = safety_points(station_name(description.name, drive.node), drive);
    data_points_.insert(data_points_.end(), points.begin(), points.end());
  }
  if (description.broadcast_block_size != 0) {
    data_points_.push_back(
        {.owner = description.name,
         .variable = "KVX10_MC_BROADCAST",
         .node = BusDescription::managing_node,
         .bit_offset = 8 * broadcast_block_offset,
         .bit_length = static_cast<std::uint16_t>(8 * description.broadcast_block_size),
         .kind = platform::PlDataPointKind::Output});
  }
}

Node* Bus::find_node(unsigned number) {
  const auto node = std::ranges::find(nodes_, number, &Node::number);
  return node != nodes_.end() && node->description().configured ? &*node : nullptr;
}

EmulatedDrive& Bus::drive(unsigned node) {
  const auto found = std::ranges::find(nodes_, node, &Node::number);
  if (found == nodes_.end()) {
    throw std::invalid_argument{"there is no drive " + station_name(description_.name, node)};
  }
  return *found;
}

PlState Bus::state() const { return forced_state.value_or(PlState::Operational); }

PlState Bus::state_of(unsigned node) {
  const Node* found = find_node(node);
  return found != nullptr ? found->reported_state() : PlState::NotConfigured;
}

Bytes Bus::broadcast_block() const {
  return slice(Bytes{own_frame_}, broadcast_block_offset, description_.broadcast_block_size);
}

MutableBytes Bus::frame_from(unsigned node) {
  if (node == BusDescription::managing_node) return own_frame_;
  const auto sender = std::ranges::find(nodes_, node, &Node::number);
  return sender != nodes_.end() ? MutableBytes{sender->wire.from_node} : MutableBytes{};
}

std::optional<DataPointDescription> Bus::find_data_point(std::string_view owner,
                                                         std::string_view variable) const {
  for (const DataPointDescription& point : data_points_) {
    if (point.owner == owner && point.variable == variable) return point;
  }
  return std::nullopt;
}

void Bus::send(BusFrame frame) {
  // The traffic gets a copy that run_cycle() does not remove; only then may the frame be moved.
  traffic.push_back(frame);
  queued_.push_back(std::move(frame));
}

bool Bus::has_queued_broadcast(unsigned port) const {
  return std::ranges::any_of(
      queued_, [&](const BusFrame& frame) { return frame.is_broadcast() && frame.port == port; });
}

void Bus::deliver(const BusFrame& frame) {
  if (frame.port != BusFrame::parameter_port) return;  // for an analyser, not for the drives
  for (Node& node : nodes_) {
    if (frame.is_broadcast() || frame.node == node.number()) node.receive(frame);
  }
}

void Bus::run_cycle(Duration now) {
  // Each frame leaves the queue only after its delivery, which works on a reference to it. A frame
  // sent meanwhile joins the end and still arrives in this cycle.
  for (; !queued_.empty(); queued_.pop_front()) deliver(queued_.front());
  // With a prescale of 4, multiplexed nodes are due in cycles 0, 4, 8 and so on; the prescale must
  // not be 0.
  const bool multiplexed_are_due = cycle_count_++ % description_.prescale == 0;
  const auto is_due = [&](const Node& node) {
    return multiplexed_are_due || !node.description().multiplexed;
  };
  for (Node& node : nodes_) node.run_cycle(now, is_due(node));
  for (Node& node : nodes_) node.send_frame(now);
}

void Bus::power_cycle() {
  // Frames still queued are lost, and with the count back at 0 the next cycle is one for the
  // multiplexed nodes.
  queued_.clear();
  own_frame_ = {};
  cycle_count_ = 0;
  for (Node& node : nodes_) node.switch_on_with_controller();
}

}  // namespace kvx10::host
