/// The state of a drive as a node of its network.
#pragma once

#include <cstdint>

namespace kvx10::nc {

struct NcMod;

/// As the POWERLINK stack reports it, which knows further values.
enum class NodeState : std::uint16_t {
  NotConfigured = 0,
  Starting = 2,
  Restarting = 3,
  AcyclicOnly = 4,
  Operational = 5,
  ReadyToOperate = 7,
  Stopped = 8,
};

constexpr bool allows_acyclic_traffic(NodeState state) {
  return state == NodeState::AcyclicOnly || state == NodeState::Operational ||
         state == NodeState::ReadyToOperate || state == NodeState::Stopped;
}

/// Software drives and simulated drives are always operational.
NodeState get_plState_and_write_change_into_net_trace(NcMod& mod);

}  // namespace kvx10::nc
