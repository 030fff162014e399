#include "powerlink/stack.hpp"

#include <algorithm>

#include "powerlink/bus.hpp"
#include "powerlink/scanner.hpp"
#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;
using Endpoint = PowerlinkStack::Endpoint;

namespace {

constexpr unsigned all_nodes = 255;
constexpr unsigned analyser_node = 252;

bool is_node_number(unsigned number) { return number >= 1 && number <= highest_node; }

/// Reads what follows "PL<bus>".
std::optional<Endpoint> parse_rest(Scanner& name, Endpoint endpoint) {
  if (name.at_end()) return endpoint;
  if (!name.literal("/") || !name.number(endpoint.node)) return std::nullopt;
  if (name.literal("/") && !(name.number(endpoint.port) && endpoint.is_channel())) {
    return std::nullopt;
  }
  const bool to_analyser = endpoint.node == analyser_node && endpoint.port == BusFrame::error_port;
  if (endpoint.is_channel() && (endpoint.node == all_nodes || to_analyser)) {
    endpoint.node = 0;
  } else if (!is_node_number(endpoint.node)) {
    return std::nullopt;
  }
  return name.at_end() ? std::optional{endpoint} : std::nullopt;
}

}  // namespace

PowerlinkStack::PowerlinkStack(std::list<Bus>& buses, Scheduler& scheduler, IoScheduler& io) {
  for (Bus& bus : buses) {
    buses_.push_back(&bus);
    const auto run_cycle = [](void* cycled, Duration now) {
      static_cast<Bus*>(cycled)->run_cycle(now);
    };
    scheduler.add_timer(Scheduler::TimerRank::Bus, bus.description().cycle, run_cycle, &bus);
    for (const Node& node : bus.nodes()) {
      io.add_input_image(bytes_of(node.wire).data());
      image_owners_.push_back(&node);
    }
  }
}

Bus* PowerlinkStack::find_bus(unsigned number) {
  return number >= 1 && number <= buses_.size() ? buses_[number - 1] : nullptr;
}

unsigned PowerlinkStack::number_of_bus(std::string_view name) const {
  for (unsigned i = 0; i < buses_.size(); ++i) {
    if (buses_[i]->description().name == name) return i + 1;
  }
  return 0;
}

std::optional<Endpoint> PowerlinkStack::parse(const char* name) {
  for (Bus* bus : buses_) {
    Scanner station{name};
    unsigned node = 0;
    if (station.literal(bus->description().name) && station.literal(".ST") &&
        station.number(node) && station.at_end() && is_node_number(node)) {
      return Endpoint{bus, node};
    }
  }
  Scanner scanner{name};
  unsigned bus = 0;
  if (!scanner.literal("PL") || !scanner.number(bus) || !find_bus(bus)) return std::nullopt;
  return parse_rest(scanner, {find_bus(bus)});
}

PlIdent PowerlinkStack::ident_for(const Endpoint& endpoint) {
  auto known = endpoint.is_channel() ? endpoints_.end() : std::ranges::find(endpoints_, endpoint);
  if (known == endpoints_.end()) known = endpoints_.insert(known, endpoint);
  return PlIdent{static_cast<std::uint32_t>(known - endpoints_.begin() + 1)};
}

const Endpoint* PowerlinkStack::find(PlIdent ident) const {
  const std::size_t index = to_underlying(ident) - 1U;
  return index < endpoints_.size() && endpoints_[index].bus ? &endpoints_[index] : nullptr;
}

void PowerlinkStack::close(PlIdent channel) { endpoints_.at(to_underlying(channel) - 1U) = {}; }

PlNodeInfo PowerlinkStack::node_info(Node& node) const {
  const auto index = std::ranges::find(image_owners_, &node) - image_owners_.begin();
  return {static_cast<std::uint32_t>(index), offsetof(Wire, from_node), node.wire.to_node.data()};
}

std::string PowerlinkStack::fault_name(PlActionCode code) {
  return "plAction " + std::to_string(to_underlying(code));
}

namespace {

PowerlinkStack& stack() { return runtime().powerlink; }

const Endpoint* find_channel(PlIdent ident) {
  const Endpoint* endpoint = stack().find(ident);
  return endpoint != nullptr && endpoint->is_channel() ? endpoint : nullptr;
}

Status plConfig(const char* device_name) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return device_name && stack().number_of_bus(device_name) != 0 ? status::ok : status::not_found;
}

Status plCEDelete(PlDataPoint point) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const std::uint32_t id = to_underlying(point);
  CyclicClass* task_class = runtime().task_classes.find(TaskClasses::class_in(id));
  return task_class && task_class->remove_copy(id) ? status::ok : status::not_found;
}

PlState plState(PlIdent ident) {
  if (const Status fault = injected_fault(__func__)) return PlState{fault};
  const Endpoint* endpoint = stack().find(ident);
  if (endpoint == nullptr) return PlState::WrongIdent;
  if (endpoint->node != 0) return endpoint->bus->state_of(endpoint->node);
  const bool queued = endpoint->is_channel() && endpoint->bus->has_queued_broadcast(endpoint->port);
  return queued ? pl_frame_queued : endpoint->bus->state();
}

Status plAcycOpen(const char* name, std::uint32_t /*mode*/, PlIdent& channel) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto endpoint = stack().parse(name);
  if (!endpoint || !endpoint->is_channel()) return status::invalid_name;
  channel = stack().ident_for(*endpoint);
  return status::ok;
}

Status plAcycClose(PlIdent channel) {
  if (const Status fault = injected_fault(__func__)) return fault;
  if (find_channel(channel) == nullptr) return status::not_found;
  stack().close(channel);
  return status::ok;
}

/// The nodes here answer without being invited.
Status plAcycInvite(PlIdent channel) {
  if (const Status fault = injected_fault(__func__)) return fault;
  return find_channel(channel) != nullptr ? status::ok : status::not_found;
}

Status plAcycRead(PlIdent channel, void* frame, std::size_t capacity, std::size_t& length) {
  length = 0;
  if (const Status fault = injected_fault(__func__)) return fault;
  const Endpoint* endpoint = find_channel(channel);
  if (endpoint == nullptr) return status::not_found;
  Node* node = endpoint->bus->find_node(endpoint->node);
  if (node == nullptr || node->answers.empty()) return status::nothing_received;
  length = copy_bytes({static_cast<std::uint8_t*>(frame), capacity}, node->answers.front());
  node->answers.pop_front();
  return status::ok;
}

Status plAcycWrite(PlIdent channel, const void* frame, std::size_t size, std::size_t& written) {
  written = 0;
  if (const Status fault = injected_fault(__func__)) return fault;
  const Endpoint* endpoint = find_channel(channel);
  if (endpoint == nullptr) return status::not_found;
  if (size > pl_max_acyclic_frame_size) return status::invalid_argument;
  endpoint->bus->send({runtime().scheduler.now(), endpoint->node, endpoint->port,
                       to_buffer(Bytes{static_cast<const std::uint8_t*>(frame), size})});
  written = size;
  return status::ok;
}

Status plGetNodeInfo(const char* station_name, PlNodeInfo& info) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const auto station = stack().parse(station_name);
  Node* node = station ? station->bus->find_node(station->node) : nullptr;
  if (node == nullptr) return status::station_not_active;
  info = stack().node_info(*node);
  return status::ok;
}

}  // namespace

void PowerlinkStack::offer(SymbolRegistry& registry) {
  registry.add(symbols::plConfig, plConfig);
  registry.add(symbols::plCECreate, plCECreate);
  registry.add(symbols::plCEDelete, plCEDelete);
  registry.add(symbols::plState, plState);
  registry.add(symbols::plAction, plAction);
  registry.add(symbols::plAcycOpen, plAcycOpen);
  registry.add(symbols::plAcycClose, plAcycClose);
  registry.add(symbols::plAcycRead, plAcycRead);
  registry.add(symbols::plAcycInvite, plAcycInvite);
  registry.add(symbols::plAcycWrite, plAcycWrite);
  registry.add(symbols::plGetNodeInfo, plGetNodeInfo);
}

}  // namespace kvx10::host
