#include "drive/node.hpp"

#include "runtime/faults.hpp"

namespace kvx10::host {

using platform::PlState;

Node::Node(const DriveDescription& description, Duration cycle, FrameSource& bus)
    : description_{description},
      cycle_{cycle},
      bus_{bus},
      flash_{description},
      plugged_in_{description.plugged_in} {
  const std::vector<ChannelMapping>& mapping = description.mapping;
  for (unsigned i = 0; i < description.channel_count(); ++i) {
    const ChannelMapping unlisted = mapping.empty() ? ChannelMapping::basic(i) : ChannelMapping{};
    channels_.emplace_back(i < mapping.size() ? mapping[i] : unlisted,
                           SystemServices{description, flash_, faults});
  }
  reset({});
  if (description.boot_state == BootState::OperatingSystem) start_operating_system();
}

PlState Node::true_state() const {
  if (!plugged_in_ || !has_number_) return PlState::Absent;
  if (now_ < restarting_until_) return PlState::Restarting;
  const bool cyclic =
      boot_state_ == BootState::OperatingSystem || description_.cyclic_in_boot_loader;
  return cyclic ? PlState::Operational : PlState::AcyclicOnly;
}

PlState Node::reported_state() const { return faults.node_state.value_or(true_state()); }

void Node::reset(Duration restart_time) {
  reset_requested_ = false;
  boot_state_ = BootState::BootLoader;
  restarting_until_ = now_ + restart_time;
  has_number_ = !description_.waits_for_node_selection;
  inbox_.clear();
  last_exchange_ = {};
  flash_.reset();
  for (Channel& channel : channels_) {
    channel.system.reset();
    channel.terminals.to_drive = {};
    channel.terminals.from_drive = {};
    channel.last_counter = 0;
    channel.requests.clear();
    channel.response = {};
    channel.delayed_data.clear();
    channel.user_data = {};
    channel.kernel.emplace(cycle_, channel.terminals, static_cast<CouplingSources&>(*this));
  }
}

void Node::power_cycle() {
  reset(description_.restart_time);
  flash_.power_cycle();
  outbox_.clear();
}

void Node::switch_on_with_controller() {
  now_ = {};
  power_cycle();
  restarting_until_ = {};
  wire.from_node = {};
  wire.net_time_us = 0;
  // The safety controller's bytes are not the controller's to lose.
  copy_padded(MutableBytes{wire.to_node}.first(safety_offset), {});
  answers.clear();
}

void Node::start_operating_system() {
  boot_state_ = BootState::OperatingSystem;
  for (Channel& channel : channels_) {
    static_cast<void>(channel.kernel->write(ParId::ChangeBootState, kvx10::start_operating_system));
  }
}

/// The request carries the number, the input that must have a level (or 0), and that level.
void Node::select_node_number(const Request& request) {
  ByteReader data{request.data};
  const unsigned offered = data.byte();
  const unsigned input = data.byte();
  const bool level = data.byte() != 0;

  const ChannelTerminals& wiring = channels_.front().terminals;
  const std::array levels{wiring.switches.reference_switch, wiring.switches.positive_end_switch,
                          wiring.switches.negative_end_switch, wiring.triggers[0].level,
                          wiring.triggers[1].level};
  bool holds = input == 0;
  for (unsigned bit = 0; bit < levels.size(); ++bit) {
    if (input == 1U << bit) holds = (levels[bit] != 0) == level;
  }
  if (holds && offered == number()) has_number_ = true;
}

void Node::receive(const BusFrame& frame) {
  // A drive without a number still hears what goes to all.
  const bool listens = plugged_in_ && now_ >= restarting_until_ &&
                       (has_number_ || frame.is_broadcast()) &&
                       allows_acyclic_traffic(faults.node_state.value_or(PlState::AcyclicOnly));
  if (listens && !count_down(faults.lost_acyclic_requests)) inbox_.push_back(frame);
}

void Node::run_cycle(Duration now, bool is_due) {
  now_ = now;
  ++cycle_count_;
  flash_.advance(now);
  exchanging_ =
      is_due && true_state() == PlState::Operational && reported_state() == PlState::Operational;

  for (unsigned i = 0; i < channels_.size(); ++i) {
    channels_[i].kernel->begin_cycle(now);
    if (!exchanging_) continue;
    take_cyclic_frame(channels_[i], i);
    serve_cyclic_slot(channels_[i], i);
  }
  if (!inbox_.empty()) {
    serve_acyclic(inbox_.front());
    inbox_.pop_front();
  }
  for (Channel& channel : channels_) {
    channel.kernel->finish_cycle();
    put_cyclic_frame(channel);
  }
}

void Node::send_frame(Duration now) {
  if (exchanging_ && !count_down(faults.lost_cyclic_frames)) {
    wire.from_node = outgoing_;
    if (faults.garble_frame) faults.garble_frame(mutable_bytes_of(wire.from_node));
    wire.net_time_us = static_cast<std::uint32_t>(now.count());
  }
  while (auto answer = outbox_.pop(cycle_count_)) {
    if (!plugged_in_ || count_down(faults.lost_acyclic_answers)) continue;
    if (faults.garble_answer) faults.garble_answer(*answer);
    answers.push_back(*answer);
  }
  // Only now, so that the command has been answered.
  if (reset_requested_) reset(description_.restart_time);
}

MutableBytes Node::channel_frame(unsigned node, unsigned channel) {
  if (node != number()) {
    return slice(bus_.frame_from(node), channel * sizeof(FromDriveFrame), sizeof(FromDriveFrame));
  }
  if (channel >= channels_.size()) return {};
  return mutable_bytes_of(channels_[channel].terminals.from_drive);
}

}  // namespace kvx10::host
