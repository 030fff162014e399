/*
 * Sets up an axis's components once and then runs its drive cycle: inputs and triggers first, then
 * the cyclic list and the movements, then the control loop, with the trace last.
 */
#include "axis.hpp"

#include "function_blocks/eprom.hpp"

namespace kvx10::gdv {

static_assert(std::is_trivially_destructible_v<GdvAxis>);

void init_axis(GdvAxis& axis) {
  init_pmod_digio_first(axis);
  init_output_stage(axis);
  read_dig_input(axis);
  init_eprom_fub(axis);
  init_trac_first(axis);
  init_sgen_first(axis);
  init_vax1_first(axis);
  init_lreg_first(axis);
  init_msg_first(axis);
}

void run_axis_cycle(GdvAxis& axis) {
  if (!axis.simulated) {
    gdv_cyc_EncIf(axis);
    ReadInput(axis);
    gdv_cyc_DiDoIf(axis);
  }
  // Outside the hardware test, because a simulated axis may watch triggers too.
  if (axis.reads_triggers) gdv_cyc_TrigIf(axis);

  gdv_com_cycle_start(axis);
  if (axis.cyclic_functions) axis.cyclic.execute_cycfctlist(axis);
  vax1_cycle(axis);
  sgen_cycle(axis);

  // A simulated axis binds no drive: testing that first spares its cycle the interfaces' line.
  if (!axis.simulated && axis.io.drive.bound()) {
    gdv_lreg_std_cycle(axis);
    gdv_cyc_DrvIf(axis);
  } else {
    // Also the path of an axis with hardware whose drive is not bound.
    gdv_lreg_simulation_cycle(axis);
  }
  ctrl_task_middle(axis);

  gdv_com_cycle_end(axis);
  status_trace_cycle(axis);
}

// Enters the real axis's FIFO, not virtual_errors.
void enter_error(GdvAxis& axis, DriveError error) { axis.errors.enter(error); }

void*& extension_slot(GdvAxis& axis) { return axis.extension; }

}  // namespace kvx10::gdv
