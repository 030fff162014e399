// Cyclic data points: from a name to the copy that a task class makes in every cycle.

#include <optional>

#include "powerlink/bus.hpp"
#include "powerlink/scanner.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {
namespace {

using namespace platform;
using Copy = CyclicClass::Copy;
using Direction = CyclicClass::Direction;

struct Sender {
  Bus* bus = nullptr;
  unsigned node = 0;
};

/// Reads "PL<bus>.<node>.".
std::optional<Sender> scan_sender(Scanner& name) {
  // The scanner is taken by reference, so the caller reads on behind the prefix: after "PL3.2."
  // for bus 3, node 2. Whether the node exists is left to the caller.
  unsigned bus = 0;
  unsigned node = 0;
  if (!(name.literal("PL") && name.number(bus) && name.literal(".") && name.number(node) &&
        name.literal("."))) {
    return std::nullopt;
  }
  const Sender sender{runtime().powerlink.find_bus(bus), node};
  return sender.bus != nullptr ? std::optional{sender} : std::nullopt;
}

/// Reads what follows "%ID".
std::optional<Copy> time_point(Scanner name, void* data) {
  if (name.literal(".SYSTIME") && name.at_end()) {
    return Copy{.from = bytes_of(runtime().scheduler.now_us()), .to = data};
  }
  const auto sender = scan_sender(name);
  const Node* node = sender ? sender->bus->find_node(sender->node) : nullptr;
  if (node == nullptr || !name.literal("NETTIME") || !name.at_end()) return std::nullopt;
  // The source is the node's own variable, so a copy made in a later cycle takes the time of that
  // cycle.
  return Copy{.from = bytes_of(node->wire.net_time_us), .to = data};
}

/// Reads what follows "%IB", "%RB" or "%QB". Empty unless that lies within the frame.
MutableBytes scan_range(Scanner name, Frame Wire::*frame) {
  const auto sender = scan_sender(name);
  unsigned offset = 0;
  unsigned length = 0;
  if (!(sender && name.number(offset) && name.literal(":SINT[") && name.number(length) &&
        name.literal("]") && name.at_end())) {
    return {};
  }
  MutableBytes whole;
  if (Node* node = sender->bus->find_node(sender->node)) whole = node->wire.*frame;
  // Where no configured node has the managing node's number, the range lies in the controller's
  // own frame.
  if (sender->node == BusDescription::managing_node && whole.empty()) {
    whole = sender->bus->own_frame();
  }
  // A length of 0 gives an empty range too, so such a name is refused like one that reaches beyond
  // the frame.
  return contains(whole, offset, length) ? whole.subspan(offset, length) : MutableBytes{};
}

// The prefix sets the direction: "%QBPL1.3.8:SINT[4]" copies 4 bytes from the caller's data to
// bytes 8 to 11 of the frame to node 3, "%RB" reads the same bytes back, and "%IB" reads the frame
// from the node.
std::optional<Copy> copy_for(Scanner name, void* data) {
  if (name.literal("%ID")) return time_point(name, data);
  if (name.literal("%QB")) {
    const MutableBytes range = scan_range(name, &Wire::to_node);
    if (range.empty()) return std::nullopt;
    // The name alone gives the size, so the caller's variable must hold at least that many bytes.
    const Bytes source{static_cast<const std::uint8_t*>(data), range.size()};
    return Copy{.direction = Direction::Output, .from = source, .to = range.data()};
  }
  Bytes range;
  if (name.literal("%IB")) {
    range = scan_range(name, &Wire::from_node);
  } else if (name.literal("%RB")) {
    range = scan_range(name, &Wire::to_node);
  }
  return range.empty() ? std::nullopt : std::optional{Copy{.from = range, .to = data}};
}

}  // namespace

Status plCECreate(const char* name, void* data, TaskClassNumber task_class, PlDataPoint& point) {
  if (const Status fault = injected_fault(__func__)) return fault;
  CyclicClass* cyclic = runtime().task_classes.find(task_class);
  if (cyclic == nullptr || data == nullptr) return status::invalid_argument;
  auto copy = copy_for(Scanner{name}, data);
  if (!copy) return status::invalid_name;
  // The id is drawn only once the name is resolved, so a refused name uses up none and leaves the
  // caller's point alone.
  copy->id = runtime().task_classes.new_id(task_class);
  cyclic->add_copy(*copy);
  point = PlDataPoint{copy->id};
  return status::ok;
}

}  // namespace kvx10::host
