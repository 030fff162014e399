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
///
/// What every cycle reads and writes of a resting or moving axis comes first and lies on a few
/// cache lines: with many axes, an axis's lines have left the cache by its next cycle, and each
/// line that it touches costs a read from memory. The first line holds the kernel's address, the
/// cycle time, the flags, the status words and the controller. The small records follow, placed so
/// that what the cycle reads of them lies on as few lines as it can, then the large ones, each of
/// which begins with what the cycle reads of it; what start-up, parameters, lists and texts use
/// lies behind.
struct alignas(64) GdvAxis {
  KernelState& kernel;
  const CycleTime cycle;
  /// The axis has no hardware variable, and can only run in simulation.
  bool simulated : 1 = false;
  /// Whether the generator's trigger stop watches an edge, so that a movement without one does not
  /// read the generator's line of it. Kept by `watch_trigger_edge`.
  bool watches_trigger : 1 = false;
  /// Whether the cycle reads the triggers: one is bound to a module, or an unbound one has yet to
  /// take its low level over. Set at the start and by `read_triggers_anew` and
  /// `connect_level_trigger`, cleared by the cycle once neither trigger has anything to read, so
  /// that the cycle of a simulated axis without triggers reads no line of its interfaces. A byte
  /// of its own, since the cycle writes it.
  bool reads_triggers = true;
  /// Whether the cyclic list has an element. The list keeps it here, on the first line, so that the
  /// cycle of an axis without cyclic functions reads no line of the list.
  bool cyclic_functions = false;
  /// A bit for each encoder that may have an error to report, so that the cycle of an axis
  /// without one reads no line of its encoders for it. Set by `rearm_error_report`.
  std::uint8_t armed_encoder_reports = 0;
  AxisStatus status{};
  Controller controller{};
  // Several records begin with what the cycle reads of them and have more behind, which the cycle
  // does not read. Each of them follows a record that the cycle reads whole, on its line.
  /// The inputs' words and the flags that lead the inputs share the second line, which only the
  /// cycle of an axis with hardware reads.
  InputStatus input_status{};
  DigitalInputs inputs{};
  /// What the cycle reads of it, the exchange buffers' addresses, lies at its end, on a line with
  /// the trace's state and status bits, which lead the trace.
  const GdvAxisHdr header;
  StatusTrace trace{};
  alignas(64) CyclicList cyclic{cyclic_functions};
  alignas(64) Exchange exchange{};
  /// The bits that the cycle reports lead it.
  Brake brake{};
  /// The triggers and the drive head lead.
  alignas(64) IoInterfaces io{};

  // The large records begin on a line, which then holds what the cycle reads of them: an
  // encoder's position and error flags, the loop's set and actual values, a generator's state, its
  // automat and its profile's output.
  alignas(64) std::array<GdvEncoder, 2> encoders{};
  alignas(64) PositionLoop loop{};
  alignas(64) AxisGenerator generator{automat};
  alignas(64) VirtualAxis virtual_axis{virtual_automat};
  CamAutData automat{};
  CamAutData virtual_automat{};
  /// Each receive channel begins on a line, so that one that runs costs the cycle one line.
  alignas(64) ReceiveChannels receive{};
  /// Its first source fills the room that the receive channels leave on their last line.
  SendChannels send_channels{};
  /// Begins on a line, which holds what the cycle reads of it.
  alignas(64) CyclicData cyclic_data{};

  DrvErrorFifo errors{real_axis_status_bits, status.error_fifo_bits};
  DrvErrorFifo virtual_errors{virtual_axis_status_bits, status.error_fifo_bits};
  Stop stop{};
  OutputStage output{};
  Homing homing{};
  GeneralValues values{};
  EncoderReports encoder_reports{};
  Crosslink crosslink{};
  BlockTransfer transfer{};
  ParameterSequences sequences{};
  CamDataTable cam_profiles{};
  FunctionBlockInstances function_blocks{};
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
