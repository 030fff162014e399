#include "network/powerlink/node_state.hpp"

#include <utility>

#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {

PlState get_plState_and_write_change_into_net_trace(NcMod& mod) {
  if (!mod.is_real()) return PlState::Operational;
  const PlState state = mod.list->net.powerlink.functions.plState(mod.net.powerlink.ident);
  if (std::exchange(mod.net.startup.node_state, state) != state) {
    trace_module_info(mod, TraceInfo::NodeState, to_underlying(state));
  }
  return state;
}

void update_node_information(NcMod& mod) {
  if (!mod.is_real()) return;
  platform::PlNodeInfoWord word;
  const PlkFunctionTable& stack = mod.list->net.powerlink.functions;
  if (stack.ask(mod.net.powerlink.ident, word) != platform::status::ok) return;
  if (std::exchange(mod.net.startup.node_information, word.value) != word.value) {
    trace_module_info(mod, TraceInfo::NodeInformation, word.value);
  }
}

}  // namespace kvx10::nc
