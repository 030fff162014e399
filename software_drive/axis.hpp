// All the state of one axis. Each member belongs to the component whose header declares it.
#pragma once

#include <array>
#include <cstdint>

#include "cam/automat.hpp"
#include "cam/profile_store.hpp"
#include "control/brake.hpp"
#include "control/controller.hpp"
#include "control/output_stage.hpp"
#include "control/position_loop.hpp"
#include "control/stop.hpp"
#include "encoder/encoder.hpp"
#include "exchange/cyclic_data.hpp"
#include "exchange/exchange.hpp"
#include "exchange/receive_channels.hpp"
#include "homing/homing.hpp"
#include "io/digital_inputs.hpp"
#include "io/interfaces.hpp"
#include "motion/axis_generator.hpp"
#include "motion/virtual_axis.hpp"
#include "parameters/block_transfer.hpp"
#include "parameters/general_values.hpp"
#include "parameters/sequences.hpp"
#include "parameters/sources.hpp"
#include "runtime/axis_status.hpp"
#include "runtime/cycle_time.hpp"
#include "runtime/cyclic_list.hpp"
#include "runtime/error_fifo.hpp"
#include "runtime/function_blocks.hpp"
#include "runtime/kernel_state.hpp"
#include "trace/status_trace.hpp"

namespace kvx10::gdv {

/// Where an axis belongs.
struct GdvAxisHdr {
  GdvIfRec& interface;
  GdvAxisCfg config;  ///< Its node number and exchange buffers.
};

/// An axis never moves in memory and is never destroyed, so its members may point to each other.
/// What every cycle touches comes first, large buffers last.
struct GdvAxis {
  KernelState& kernel;
  const GdvAxisHdr header;
  const CycleTime cycle;
  /// The axis has no hardware variable, and can only run in simulation.
  bool simulated = false;

  AxisStatus status{};
  CyclicList cyclic{};
  Exchange exchange{};
  IoInterfaces io{};
  DigitalInputs inputs{};
  Controller controller{};
  Brake brake{};
  Stop stop{};
  OutputStage output{};
  std::array<GdvEncoder, 2> encoders{};
  PositionLoop loop{};
  DrvErrorFifo errors{real_axis_status_bits, status.error_fifo_bits};
  DrvErrorFifo virtual_errors{virtual_axis_status_bits, status.error_fifo_bits};
  CyclicData cyclic_data{};

  ReceiveChannels receive{};
  Homing homing{};
  AxisGenerator generator{automat};
  VirtualAxis virtual_axis{virtual_automat};

  GeneralValues values{};
  EncoderReports encoder_reports{};
  Crosslink crosslink{};
  BlockTransfer transfer{};
  ParameterSequences sequences{};
  CamAutData automat{};
  CamAutData virtual_automat{};
  CamDataTable cam_profiles{};
  FunctionBlockInstances function_blocks{};
  StatusTrace trace{};
  void* extension = nullptr;

  /// Encoder 1: both the position encoder and the motor encoder.
  GdvEncoder& position_encoder() { return encoders[0]; }
  const GdvEncoder& position_encoder() const { return encoders[0]; }
};

/// The path to rows whose variables all axes share.
inline KernelState& kernel_of(GdvAxis& axis) { return axis.kernel; }

/// Sets up the components, once the axis's interfaces are bound.
void init_axis(GdvAxis& axis);

/// One drive cycle: read, serve requests, compute, write, report.
void run_axis_cycle(GdvAxis& axis);

}  // namespace kvx10::gdv
