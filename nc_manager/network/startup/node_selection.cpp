/*
 * Broadcasts the node number with the expected input and its level, waits briefly, and then asks
 * for the boot state under that number, until a drive answers or the time is up.
 */
#include "network/startup/node_selection.hpp"

#include "network/requests.hpp"
#include "network/startup/boot_state.hpp"

namespace kvx10::nc {
namespace {

constexpr Ticks time_to_take_number = ticks_of_ms(20);
constexpr Ticks pause_between_offers = ticks_of_ms(500);

Result<> offer_node_number(NcMod& mod) {
  const std::array<std::uint8_t, 4> offer{mod.node, to_underlying(mod.settings.input),
                                          mod.settings.input_level, 0};
  ErrorRecord error;
  if (!acyc_broadcast(mod, error, {RequestKind::Write, ParId::SelectNodeNumber, offer},
                      mod.acyclic.sequence)) {
    return error;
  }
  nc_wait_ticks(time_to_take_number);
  return ReadBootState_OneTime(mod);
}

}  // namespace

Result<> SelectSwNodeNr(NcMod& mod) {
  Result<> last_offer;
  // Keeps the latest result, so that a timeout returns the error of the last attempt.
  const auto taken = [&] { return static_cast<bool>(last_offer = offer_node_number(mod)); };
  return poll_until(Deadline{boot_timeout}, pause_between_offers, taken) ? Result<>{} : last_offer;
}

}  // namespace kvx10::nc
