#include "network/powerlink/nodes.hpp"

#include <kvx10/platform/anchor.hpp>

#include "network/drives.hpp"
#include "network/net_cycle/installation.hpp"
#include "network/powerlink/names.hpp"

namespace kvx10::nc {
namespace {

namespace status = platform::status;
namespace mode = platform::pl_channel_mode;

// The last two parts of an acyclic channel's name.
constexpr unsigned all_nodes = 255;
constexpr unsigned diagnostic_node = 252;
constexpr unsigned parameter_port = 253;
constexpr unsigned error_port = 252;

Drives sound_real_drives(NcList& list) {
  return drives_where(list.modules,
                      [](const NcMod& mod) { return mod.is_real() && !has_failed(mod); });
}

Result<> identify(NcMod& mod) {
  PlkNode& node = mod.net.powerlink;
  const FormattedText name = formatted("PL%u/%u", node.interface->bus_number, mod.node);
  platform::PlGetIdent request{name.c_str()};
  if (const auto failed = mod.list->net.powerlink.functions.ask(PlIdent::None, request)) {
    return stack_failure(name, "plAction(GET_IDENT) (see info)", ErrorCode::PlkGetIdentFailed,
                         failed);
  }
  node.ident = request.ident;
  return {};
}

struct ChannelAddress {
  unsigned node;
  unsigned port;
  std::uint32_t mode;
};

FormattedText channel_name(const NcMod& mod, ChannelAddress address) {
  return formatted("PL%u/%u/%u", mod.net.powerlink.interface->bus_number, address.node,
                   address.port);
}

platform::Status try_to_open(const NcMod& mod, ChannelAddress address, PlIdent& channel) {
  const platform::Status answer = mod.list->net.powerlink.functions.plAcycOpen(
      channel_name(mod, address).c_str(), address.mode, channel);
  if (answer != status::ok) channel = PlIdent::None;
  return answer;
}

Result<> open(const NcMod& mod, ChannelAddress address, PlIdent& channel) {
  const platform::Status answer = try_to_open(mod, address, channel);
  if (answer == status::ok) return {};
  return stack_failure(channel_name(mod, address), "plAcycOpen Error (see info)",
                       ErrorCode::PlkAcycOpenFailed, answer);
}

bool speaks_version_1(const NcMod& mod) {
  return mod.net.powerlink.interface->protocol_version == 1;
}

Result<> open_own_channel(NcMod& mod) {
  const auto own_mode = speaks_version_1(mod) ? mode::request_response : mode::request_response_v2;
  return open(mod, {mod.node, parameter_port, own_mode}, mod.net.powerlink.acyclic_channel);
}

/// The first drive of an interface opens them for all.
Result<> open_broadcast_channels(NcMod& mod) {
  PlkIfRecord& interface = *mod.net.powerlink.interface;
  if (interface.broadcast_owner != nullptr || interface.lacks_broadcast) return {};

  const bool version_1 = speaks_version_1(mod);
  const ChannelAddress drives{all_nodes, parameter_port,
                              version_1 ? mode::send_only : mode::broadcast_v2};
  if (try_to_open(mod, drives, interface.broadcast_channel) != status::ok) {
    interface.lacks_broadcast = true;
    log_stack_lacks("'AcycBroadcast' not implemented",
                    "Powerlink Library Info:", interface.bus_number);
    return {};
  }
  interface.broadcast_owner = &mod;
  return open(mod, {version_1 ? all_nodes : diagnostic_node, error_port, mode::send_only},
              interface.error_channel);
}

Result<bool> is_multiplexed(const NcMod& mod) {
  if (!mod.net.powerlink.interface->can_multiplex) return false;
  platform::PlStationFlags flags;
  const auto answer = mod.list->net.powerlink.functions.ask(mod.net.powerlink.ident, flags);
  if (answer == status::ok) return (flags.value & platform::pl_multiplexed_station) != 0;
  if (answer == status::action_not_supported) {
    log_stack_lacks("'Multiplexed' not implemented", "Powerlink Library Info (Node):", mod.node);
    return false;
  }
  log_error("NodeNr (see info)", mod.node);
  log_error("plAction(GET_STATIONFLAG) (see info)", answer);
  return error_of(ErrorCode::PlkStationFlagFailed, answer);
}

void set_timeouts(NcMod& mod) {
  constexpr std::uint32_t frames_until_lost = 2;
  constexpr std::uint32_t spare_nc_cycles = 6;
  const PlkNode& node = mod.net.powerlink;
  const std::uint32_t frames_to_answer = node.multiplexed ? 5 : 10;
  const std::uint32_t frame_us = mod.network_cycle_us * mod.multiplex_factor;

  mod.watchdog.limit = frames_until_lost * frame_us / mod.cycle_us + 1;
  mod.cyclic_timeout = frames_to_answer * frame_us / mod.cycle_us + spare_nc_cycles;
  mod.acyclic.timeout =
      node.interface->acyclic_timeout_ticks() + frame_us / platform::tick_length_us;
  if (mod.net.net_cyc.enabled) set_net_cyc_timing(mod, frame_us);
}

}  // namespace

void nc_net_GetPlActionIdentAllNcMod(NcList& list) {
  for (NcMod& mod : sound_real_drives(list)) drop_on_failure(mod, identify(mod));
}

void nc_net_AcycOpenAllNcMod(NcList& list) {
  for (NcMod& mod : sound_real_drives(list)) {
    if (has_failed(mod) || mod.net.powerlink.acyclic_channel != PlIdent::None) continue;
    drop_on_failure(mod, open_own_channel(mod));
    if (has_failed(mod)) continue;
    const Drives bus = drives_on(list, InterfaceKind::Powerlink, mod.interface_index);
    drop_on_failure(drives_where(bus, &NcMod::is_real), open_broadcast_channels(mod));
  }
}

Result<> nc_net_properties_NcMod(NcMod& mod) {
  PlkNode& node = mod.net.powerlink;
  if (mod.cycle().phase > NetPhase::StartingSystem) mod.operating_system_running = true;
  const auto multiplexed = is_multiplexed(mod);
  if (!multiplexed) return multiplexed.error();

  node.multiplexed = *multiplexed;
  mod.network_cycle_us = node.interface->cycle_us;
  mod.multiplex_factor = node.multiplexed ? node.interface->prescale : 1;
  set_timeouts(mod);
  return {};
}

}  // namespace kvx10::nc
