// The position loop: turns the generator's set position into the controller output, and watches
// the lag error. Positions are in units, speeds in units/s, times in s.
#pragma once

#include <cstdint>

#include <kvx10/gdv/drive_error.hpp>
#include <kvx10/gdv/int_flo.hpp>

#include "control/delay_fifo.hpp"
#include "control/output_stage.hpp"

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

/// What the cycle reads and writes lies on the first two lines, the output stage's command and the
/// delay FIFO's state included; the FIFO's ring, which a loop without delay does not read, and the
/// settings that only parameters read follow.
struct PositionLoop {
  IntFlo set_position;
  float set_speed = 0;
  IntFlo actual_position;
  float actual_speed = 0;
  float lag_error = 0;

  /// What the loop takes as the actual position: encoder 1's, or its own set position.
  const IntFlo* feedback = nullptr;

  float gain = 50;            ///< 1/s
  float integral_factor = 0;  ///< T / integral time, or 0.
  float max_proportional_action = 1e30f;
  float max_integral_action = 0;
  float lag_stop_limit = epsilon;
  float lag_warning_limit = 1e30f;
  float feed_forward_factor = 0;  ///< 1 / prediction time, or 0.

  float integral_part = 0;
  float output = 0;   ///< The speed that the power stage is asked for.
  IntFlo correction;  ///< The output integrated over time.
  IntFlo predicted_position;
  float set_change = 0;  ///< Of the predicted position in the last cycle.
  /// The output stage's, which takes `output` over.
  OutputCommand command;

  DelayFifo fifo;

  std::uint32_t feedback_par_id = to_underlying(ParId::Encoder1Position);
  float integral_time = 0;
  float prediction_time = 0;
  float total_delay_time = 0;
  /// Only holds its value: the drive computes no torque.
  std::uint32_t load_torque_par_id = to_underlying(ParId::FeedForwardLoadTorque);
};

void init_lreg_first(GdvAxis& axis);

/// One cycle of the loop, up to and including the output.
void lreg_cycle_loop_active(GdvAxis& axis);

/// Starts the generator and the delay FIFO afresh at the loop's set position.
void restart_at_set_position(GdvAxis& axis);

/// While the loop is open the set values follow the motor.
void copy_act_to_set(GdvAxis& axis);

/// Takes the actual position as the set position, without moving the motor.
void s_act_to_s_set_gdv(GdvAxis& axis);

/// Follows a shift of the position encoder, so that neither the loop nor the output jumps.
void init_delta_pos(GdvAxis& axis, IntFlo distance);

/// Holding the lag error is not supported: both refuse.
DriveError force_lag_error();
DriveError release_lag_error();

/// Sets the lag error limit as a write of its ParID does.
DriveError lreg_wr_axlim_ds_stop(PositionLoop& loop, float limit);

void add_position_loop_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
