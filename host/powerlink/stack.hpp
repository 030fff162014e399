// The POWERLINK stack: the controller's way to its buses, from power-on to power-off.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/host/powerlink_bus.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "kernel/io_scheduler.hpp"
#include "kernel/scheduler.hpp"

namespace kvx10::host {

class Bus;
class Node;
class SymbolRegistry;

class PowerlinkStack {
 public:
  /// What an ident stands for: an interface, one of its nodes, or an acyclic channel.
  struct Endpoint {
    Bus* bus = nullptr;
    unsigned node = 0;  ///< 0 for the interface, and for a channel to all nodes.
    unsigned port = 0;  ///< 0 unless it is a channel.

    [[nodiscard]] bool is_channel() const { return port != 0; }
    bool operator==(const Endpoint&) const = default;
  };

  PowerlinkStack(std::list<Bus>& buses, Scheduler& scheduler, IoScheduler& io);

  /// Buses are numbered from 1.
  [[nodiscard]] Bus* find_bus(unsigned number);
  [[nodiscard]] unsigned number_of_bus(std::string_view name) const;

  /// The endpoint that "PL1", "PL1/5", "PL1/5/253" or "If1.ST5" names.
  [[nodiscard]] std::optional<Endpoint> parse(const char* name);

  /// An interface or a node always has the same ident; a channel gets a new one each time.
  [[nodiscard]] platform::PlIdent ident_for(const Endpoint& endpoint);
  [[nodiscard]] const Endpoint* find(platform::PlIdent ident) const;
  void close(platform::PlIdent channel);

  [[nodiscard]] const std::vector<Bus*>& buses() const { return buses_; }
  [[nodiscard]] platform::PlNodeInfo node_info(Node& node) const;
  [[nodiscard]] std::vector<HardwareEntry>& hardware_tree() { return hardware_tree_; }

  /// The name under which the faults of one code of `plAction` are kept.
  [[nodiscard]] static std::string fault_name(platform::PlActionCode code);

  static void offer(SymbolRegistry& registry);

 private:
  std::vector<Bus*> buses_;
  std::vector<const Node*> image_owners_;
  std::vector<Endpoint> endpoints_;  ///< By ident, from 1.
  std::vector<HardwareEntry> hardware_tree_;
};

// The stack's two larger functions.
platform::Status plAction(platform::PlIdent ident, platform::PlActionCode code, void* request,
                          std::size_t size);
platform::Status plCECreate(const char* name, void* data, platform::TaskClassNumber task_class,
                            platform::PlDataPoint& point);

}  // namespace kvx10::host
