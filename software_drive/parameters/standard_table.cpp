// The components that the software drive's parameter table is made of.

#include <kvx10/gdv/parameter_table.hpp>

#include "axis.hpp"
#include "function_blocks/block_types.hpp"
#include "function_blocks/eprom.hpp"

namespace kvx10::gdv {

ParameterTable::ParameterTable() {
  add_general_parameters(*this);
  add_error_fifo_parameters(*this);
  add_exchange_parameters(*this);
  add_cyclic_data_parameters(*this);
  add_block_transfer_parameters(*this);
  add_sequence_parameters(*this);
  add_crosslink_parameters(*this);
  add_receive_channel_parameters(*this);
  add_trace_parameters(*this);

  add_controller_parameters(*this);
  add_position_loop_parameters(*this);
  add_stop_parameters(*this);
  add_brake_parameters(*this);
  add_output_stage_parameters(*this);
  add_encoder_parameters(*this);
  add_digital_input_parameters(*this);

  add_generator_parameters(*this);
  add_virtual_axis_parameters(*this);
  add_homing_parameters(*this);
  add_cam_automat_parameters(*this);
  add_cam_profile_parameters(*this);

  add_function_block_framework_parameters(*this);
  add_function_block_types(*this);
  add_eprom_block(*this);
}

}  // namespace kvx10::gdv
