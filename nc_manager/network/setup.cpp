#include "network/setup.hpp"

#include <utility>

#include "core/platform/log.hpp"
#include "core/platform/memory.hpp"
#include "network/cam_transfer/cam_transfer.hpp"
#include "network/drives.hpp"
#include "network/net_cycle/installation.hpp"
#include "network/net_cycle/io_scheduler.hpp"
#include "network/powerlink/pdo_mapping.hpp"
#include "network/software_drive/records.hpp"

namespace kvx10::nc {
namespace {

bool init_interface_records(NcList& list) {
  const std::size_t bus_count = list.config.powerlink.size();
  const std::size_t block_count = 2 * bus_count + list.config.software.size();
  if (allocate_array(list.net.powerlink.interfaces, bus_count) != platform::status::ok ||
      allocate_array(list.net.coupling.blocks, block_count) != platform::status::ok) {
    log_error("SM_malloc interface records");
    return false;
  }
  for (const InterfaceConfig& config : list.config.powerlink) {
    PlkIfRecord& interface = list.net.powerlink.interfaces[config.index];
    interface.index = static_cast<std::uint8_t>(config.index);
    interface.block = &list.net.coupling.blocks[config.index];
    for (NcMod& mod : drives_on(list, config.kind, config.index)) {
      mod.net.powerlink.interface = &interface;
      mod.net.block = interface.block;
    }
  }
  return true;
}

}  // namespace

bool init_network_records(NcList& list) {
  if (!init_interface_records(list)) return false;
  const std::span<MnPresRecord> blocks =
      list.net.coupling.blocks.subspan(list.config.powerlink.size());
  const std::size_t software_count = list.config.software.size();
  return init_software_drive_records(list, blocks.first(software_count)) &&
         Init_SIM_NcCfg(list, blocks.subspan(software_count));
}

bool nc_net_read_plk_fkt(NcList& list) {
  const auto bind_all = [](auto&... functions) {
    return (bind(functions, IfMissing::Error) && ...);
  };
  PlkFunctionTable& f = list.net.powerlink.functions;
  return bind_all(f.plConfig, f.plCECreate, f.plCEDelete, f.plState, f.plAction, f.plAcycOpen,
                  f.plAcycClose, f.plAcycRead, f.plAcycInvite, f.plAcycWrite);
}

void init_pdo_mappings(NcList& list) {
  bind(list.net.powerlink.functions.plGetNodeInfo);
  for (NcMod& mod : list.modules) {
    if (mod.pending_error.empty()) mod.pending_error = nc_net_Init_PDO_Mapping(mod).error();
  }
}

bool init_fast_transfers(NcList& list) {
  return configure_net_cyc(list) && configure_cam_transfer(list);
}

void shut_down_network(NcList& list) {
  remove_scheduler_task(list);
  platform::RtkDeleteTask(std::exchange(list.net.cam_transfer.task, {}));
}

}  // namespace kvx10::nc
