// The parameters that fit the output to the power stage.

#include <cmath>

#include "axis.hpp"
#include "control/output_stage.hpp"
#include "control/position_loop.hpp"

namespace kvx10::gdv {
namespace {

// Counted in cycles, so that the default delay follows the cycle time of the axis.
constexpr std::uint32_t default_delay_cycles = 5;
constexpr std::uint32_t max_scaling = max_integer;

// With a cycle of 2000 µs this gives 10000 µs.
std::int32_t default_delay_us(const CycleTime& cycle) {
  return static_cast<std::int32_t>(default_delay_cycles * cycle.us);
}

// A negative value asks for the default, while 0 is kept as a real delay of nothing. The resolved
// delay is stored, not the negative number.
void set_output_delay(const GdvAxis& axis, OutputCommand& command, std::int32_t delay_us) {
  command.delay_us = delay_us < 0 ? default_delay_us(axis.cycle) : delay_us;
}

// The speed and its scale must change together, because the servo output and its emergency ramp
// both convert with `scale`. A speed of 1000 units/s gives 32.767 counts per unit/s. The lower
// bound keeps the division finite, and a refused speed changes neither field.
DriveError gdv_wr_servo_max_output(OutputCommand& command, float speed) {
  if (!std::isfinite(speed)) return ErrorCode::InvalidFloat;
  if (speed <= epsilon) return ErrorCode::ParameterOutOfRange;
  command.servo.speed_at_max_output = speed;
  command.servo.scale = ServoOutput::max_counts / speed;
  return {};
}

/// Only a stepper without a position loop has the choice, and there is no way back.
DriveError gdv_wr_drive_mode(const GdvAxis& axis, OutputStage& output, std::uint32_t mode) {
  StepperOutput& stepper = output.stepper;
  // Once the mode is 1, every further write is refused, even one that repeats the 1.
  if (!axis.io.drive.is_open_loop() || stepper.follows_encoder_frame != 0) {
    return ErrorCode::ServoAdjustmentNotAllowed;
  }
  stepper.follows_encoder_frame = mode;
  // The changed count makes `WriteOutputSmOhneOffset` align its boundary with the encoder before
  // it first counts steps in the new frame.
  ++stepper.scaling.changes;
  return {};
}

// Derives all factors from the three integers, two of which are divisors and must not be 0. For 10
// load units in 3 revolutions of 10000 steps, a revolution is 3.333 units, `quotient` is 3,
// `remainder` is 1 and a unit takes 3000 steps. The integer pair lets `move_boundary` step along
// without rounding.
void gdv_wr_drive_if(StepScaling& scaling) {
  const auto units = static_cast<float>(scaling.load_units);
  const auto revolutions = static_cast<float>(scaling.motor_revolutions);
  scaling.units_per_revolution = units / revolutions;
  scaling.quotient = scaling.load_units / scaling.motor_revolutions;
  scaling.remainder = scaling.load_units % scaling.motor_revolutions;
  scaling.steps_per_unit = static_cast<float>(scaling.steps_per_revolution) * revolutions / units;
  ++scaling.changes;
}

using CommandRow = ParRow<OutputCommand>;
// `output_direction` only asks whether `reversed` is 0, so 255 acts as a plain yes.
constexpr CommandRow command_rows[] = {
    CommandRow::parameter<&OutputCommand::servo, &ServoOutput::speed_at_max_output>(
        ParId::ServoSpeedAtMaxOutput)
        .writer<gdv_wr_servo_max_output>(),
    CommandRow::parameter<&OutputCommand::delay_us>(ParId::SetValueOutputDelay)
        .controller_off_only()
        .writer<set_output_delay>(),
    CommandRow::parameter<&OutputCommand::reversed>(ParId::MotorCurrentDirection)
        .controller_off_only()
        .one_of<0, 255>(),
};

using Row = ParRow<OutputStage>;
constexpr Row rows[] = {
    Row::parameter<&OutputStage::stepper, &StepperOutput::follows_encoder_frame>(
        ParId::ServoAdjustmentMode)
        .controller_off_only()
        .at_most<1>()
        .writer<gdv_wr_drive_mode>(),
};

// The lower bound of 1 protects the divisions in `gdv_wr_drive_if`, which has to run after a
// change to any of the three factors.
template <std::int32_t StepScaling::*Factor>
constexpr ParRow<StepScaling> scaling_row(ParId id) {
  return ParRow<StepScaling>::parameter<Factor>(id)
      .controller_off_only()
      .range(1U, max_scaling)
      .template then<gdv_wr_drive_if>();
}

constexpr std::array scaling_rows{
    scaling_row<&StepScaling::steps_per_revolution>(ParId::StepperStepsPerRevolution),
    scaling_row<&StepScaling::load_units>(ParId::StepperLoadUnits),
    scaling_row<&StepScaling::motor_revolutions>(ParId::StepperLoadMotorRevolutions),
};

}  // namespace

// The default depends on the cycle time, so `axis.cycle` must be set before this call.
void init_output_stage(GdvAxis& axis) { axis.loop.command.delay_us = default_delay_us(axis.cycle); }

// Each table describes the members of one struct, and the member pointers give the path to that
// struct from the axis.
void add_output_stage_parameters(ParameterTable& table) {
  table.add<&GdvAxis::loop, &PositionLoop::command>(command_rows);
  table.add<&GdvAxis::output>(rows);
  table.add<&GdvAxis::output, &OutputStage::stepper, &StepperOutput::scaling>(scaling_rows);
}

}  // namespace kvx10::gdv
