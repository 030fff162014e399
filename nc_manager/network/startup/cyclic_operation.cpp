#include "network/startup/cyclic_operation.hpp"

#include <algorithm>

#include "core/trace/net_trace.hpp"
#include "network/polling.hpp"
#include "network/powerlink/data_points.hpp"
#include "network/powerlink/nodes.hpp"
#include "network/requests.hpp"
#include "network/software_drive/interfaces.hpp"
#include "network/startup/boot_cyc_sequence.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint32_t max_stop_event_time_us = 200'000;
constexpr std::uint32_t live_sign_off = 0;

Addressee module_part_of(const Channel& channel) { return channel.module_part->addressee(); }

/// A drive shows a stop of its own for long enough that the NC task cannot miss it.
std::uint32_t stop_event_time_us(const NcMod& mod) {
  const std::uint64_t time_us = std::uint64_t{mod.cycle_us} * (1 + mod.watchdog.limit);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(time_us, max_stop_event_time_us));
}

void add_stop_event_times(NcMod& mod, BootCycSequence& sequence) {
  for (const Channel& channel : present_channels(mod)) {
    sequence.write(ParId::StopEventMinTime, stop_event_time_us(mod), module_part_of(channel));
  }
}

void add_network_settings(NcMod& mod, BootCycSequence& sequence) {
  if (mod.is_real()) {
    sequence.write(ParId::CouplingCycleFactor, mod.net.powerlink.interface->prescale);
  }
  // If the live sign is wanted, the NC task arms it once the drive runs.
  mod.cycle().live_sign_due = mod.list->config.settings.live_sign;
  if (!mod.cycle().live_sign_due) sequence.write(ParId::NetworkLiveSignTime, live_sign_off);
}

std::uint16_t simulation_command(const Channel& channel) {
  return channel.net.software.simulation_mode;
}

std::uint32_t& trace_capacity(const Channel& channel) {
  return channel.module_part->module_structure().trace.max_data_length;
}

class CyclicDefaults {
 public:
  explicit CyclicDefaults(NcMod& mod) : mod_{mod}, sequence_{mod} {
    for (const Channel& channel : present_channels(mod)) add_simulation(channel);
    for (const Channel& channel : present_channels(mod)) {
      sequence_.read(ParId::TraceMaxLength, trace_capacity(channel), module_part_of(channel));
    }
    add_network_settings(mod, sequence_);
    add_stop_event_times(mod, sequence_);
  }

  Progress step() {
    const Progress progress = sequence_.BootCycParTransfer();
    drop_on_failure(mod_, sequence_.error());
    return progress;
  }

 private:
  /// Every further channel of a simulated drive is a drive of its own, which has yet to be started.
  void add_simulation(const Channel& channel) {
    if (simulation_command(channel) == 0) return;
    const Addressee to = module_part_of(channel);
    if (channel.number > 0) sequence_.write(ParId::ChangeBootState, start_operating_system, to);
    sequence_.write(ParId::SimulationCommand, simulation_command(channel), to);
  }

  NcMod& mod_;
  BootCycSequence sequence_;
};

Result<> write_acyclically(NcMod& mod, const BootCycSequence& writes, AcyclicOptions options) {
  for (const BootCycSequence::Entry& entry : writes.entries()) {
    options.to = entry.to;
    if (const Result<> sent = drive_write(mod, entry.par_id, entry.data(), options); !sent) {
      return sent;
    }
  }
  return {};
}

Result<> switch_simulation_on(NcMod& mod) {
  BootCycSequence writes{mod};
  for (const Channel& channel : present_channels(mod)) {
    if (simulation_command(channel) == 0) continue;
    const Addressee to = module_part_of(channel);
    writes.write(ParId::SimulationCommand, simulation_command(channel), to);
    if (channel.number > 0) writes.write(ParId::ChangeBootState, start_operating_system, to);
  }
  return write_acyclically(mod, writes, sent_once);
}

}  // namespace

Result<> NetworkInit_InitCyclicPlkOperation(NcMod& mod) {
  if (!mod.is_real()) return connect_software_channels(mod);
  if (const Result<> bound = nc_net_CECreate_NcMod(mod); !bound) return bound;
  if (const Result<> timed = nc_net_properties_NcMod(mod); !timed) return timed;
  if (mod.cycle().phase >= NetPhase::StartingSystem) {
    trace_module_info(mod, TraceInfo::Multiplexed, mod.net.powerlink.multiplexed);
  }
  return {};
}

void NetworkInit_InitNcManDefaultValues(NcMod& mod) {
  mod.watchdog.missed = 0;
  for (Channel& channel : mod.channels) {
    for (AxisCycle& cycle : channel.cycles) cycle.last_sent = {};
    channel.received_status = Channel::unknown_status;
  }
}

Result<> NetworkInit_InitKorvexDefaultValues(NcMod& mod) {
  const auto capacity = drive_read<std::uint32_t>(mod, ParId::TraceMaxLength);
  if (!capacity) return capacity.error();
  for (const Channel& channel : present_channels(mod)) trace_capacity(channel) = *capacity;

  BootCycSequence writes{mod};
  add_stop_event_times(mod, writes);
  add_network_settings(mod, writes);
  const Result<> sent = write_acyclically(mod, writes, with_retries);
  return sent ? switch_simulation_on(mod) : sent;
}

void BootCycPar_InitKorvexDefaultValues_AllNcMod(NcList& list) {
  run_side_by_side<CyclicDefaults>(participants(list));
}

}  // namespace kvx10::nc
