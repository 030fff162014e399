#include "function_blocks/block_types.hpp"

namespace kvx10::gdv {

void add_function_block_types(ParameterTable& table) {
  add_aio_block(table);
  add_arith_block(table);
  add_bit_block(table);
  add_camcon_block(table);
  add_cmp_block(table);
  add_count_block(table);
  add_curve_block(table);
  add_delay_block(table);
  add_dio_block(table);
  add_evwr_block(table);
  add_fifo_block(table);
  add_ipl_block(table);
  add_latch_block(table);
  add_logic_block(table);
  add_minmax_block(table);
  add_mpgen_block(table);
  add_mux_block(table);
  add_pid_block(table);
  add_var_block(table);
  add_varith_block(table);
}

}  // namespace kvx10::gdv
