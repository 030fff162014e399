// The types of drive function block. Each lives in a file of its own and shows only its
// parameters.
#pragma once

namespace kvx10::gdv {

class ParameterTable;

void add_aio_block(ParameterTable& table);
void add_arith_block(ParameterTable& table);
void add_bit_block(ParameterTable& table);
void add_camcon_block(ParameterTable& table);
void add_cmp_block(ParameterTable& table);
void add_count_block(ParameterTable& table);
void add_curve_block(ParameterTable& table);
void add_delay_block(ParameterTable& table);
void add_dio_block(ParameterTable& table);
void add_evwr_block(ParameterTable& table);
void add_fifo_block(ParameterTable& table);
void add_ipl_block(ParameterTable& table);
void add_latch_block(ParameterTable& table);
void add_logic_block(ParameterTable& table);
void add_minmax_block(ParameterTable& table);
void add_mpgen_block(ParameterTable& table);
void add_mux_block(ParameterTable& table);
void add_pid_block(ParameterTable& table);
void add_var_block(ParameterTable& table);
void add_varith_block(ParameterTable& table);

void add_function_block_types(ParameterTable& table);

}  // namespace kvx10::gdv
