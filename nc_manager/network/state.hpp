/// The drive network's share of the manager's records.
#pragma once

#include "network/cam_transfer/state.hpp"
#include "network/coupling/state.hpp"
#include "network/hardware/state.hpp"
#include "network/net_cycle/state.hpp"
#include "network/powerlink/safety_block.hpp"
#include "network/powerlink/state.hpp"
#include "network/software_drive/state.hpp"
#include "network/startup/state.hpp"

namespace kvx10::nc {

/// Of one drive channel.
struct ChannelNetwork {
  PdoMap map;
  ChannelPoints points;
  SafetyBlock safety;
  SoftwareChannel software;
  CouplingSender sender;
  NetCycChannel net_cyc;
  CamTransfer cam_transfer;
};

/// Of one drive.
struct ModuleNetwork {
  ModuleNetCyc net_cyc;  ///< First: the NC task looks at it in every cycle.
  ModuleStartup startup;
  ModuleHardware hardware;
  PlkNode powerlink;
  GdvNcCfg* software_drive = nullptr;  ///< The module that serves it; null for a real drive.
  MnPresRecord* block = nullptr;       ///< The broadcast block of its interface.
  std::uint16_t running_cam_transfers = 0;
};

/// Of the manager.
struct Network {
  NetworkStartup startup;
  NetworkPowerlink powerlink;
  NetworkSoftwareDrives software;
  NetworkCoupling coupling;
  NetworkNetCyc net_cyc;
  NetworkCamTransfer cam_transfer;
};

}  // namespace kvx10::nc
