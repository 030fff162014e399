// From the raw count to units, and the shifts of that frame by homing.

#include "axis.hpp"
#include "encoder/encoder.hpp"

namespace kvx10::gdv {
namespace {

/// Counts one revolution, forward for `sign` 1 and back for -1.
void count_revolution(GdvEncoder& encoder, std::int32_t sign) {
  // One revolution is U / R units, split into a whole part and a remainder that carries over. With
  // U = 10 and R = 3, three forward revolutions add 3, 3 and 4 units, so no rounding error builds
  // up.
  const EncoderScaling& scaling = encoder.scaling;
  std::int64_t units = sign * scaling.quotient;
  // Below 2 R, which may pass 32 bits.
  std::int64_t remainder = std::int64_t{encoder.revolution_remainder} + sign * scaling.remainder;
  if (sign * remainder >= scaling.revolutions) {
    units += sign;
    remainder -= sign * scaling.revolutions;
  }
  encoder.revolution_remainder = static_cast<std::int32_t>(remainder);
  encoder.revolution_units = wrap(encoder.revolution_units + units);
}

/// 1 when a step of this many increments is really a short one forward over the end of the
/// revolution, -1 when it is a short one back, else 0.
std::int32_t revolutions_crossed(const EncoderScaling& scaling, std::int64_t step) {
  // With 1000 increments, going from 990 to 10 is a step of -980 and counts as 20 forward. A real
  // movement of more than half a revolution between two reads would be taken for one the other
  // way.
  const std::int32_t half = scaling.increments / 2;
  return step < -half ? 1 : step > half ? -1 : 0;
}

// Divides by units, revolutions and increments, which the parameter rows keep at 1 or more.
void derive_factors(EncoderScaling& scaling) {
  scaling.direction = scaling.reversed != 0 ? -1 : 1;
  const auto direction = static_cast<float>(scaling.direction);
  const auto increments = static_cast<float>(scaling.increments);
  const auto units = static_cast<float>(scaling.units);
  const auto revolutions = static_cast<float>(scaling.revolutions);

  scaling.quotient = scaling.units / scaling.revolutions;
  scaling.remainder = scaling.units % scaling.revolutions;
  scaling.units_per_revolution = units / revolutions;
  scaling.signed_revolutions_per_unit = direction * revolutions / units;
  scaling.signed_units_per_increment = direction * units / (revolutions * increments);
  scaling.signed_increments_per_unit = direction * increments * revolutions / units;
  scaling.signed_remainder_unit = direction / revolutions;
  ++scaling.changes;
}

void follow_shift(GdvAxis& axis, IntFlo distance) {
  GdvEncoder& encoder = axis.position_encoder();
  // The encoder's position must already be shifted: the filter starts again from it, so the shift
  // does not pass through as a movement.
  restart_filter(axis, encoder);
  init_delta_pos(axis, distance);
  axis.encoder_reports.homing_offset = encoder.offset.whole;
}

}  // namespace

void read_act_position(GdvEncoder& encoder) {
  const EncoderScaling& scaling = encoder.scaling;
  const std::int64_t step = std::int64_t{encoder.increments} - encoder.last_increments;
  encoder.last_increments = encoder.increments;
  // The last count is already overwritten, so a crossing shows in this one call only and must be
  // counted before the position is put together.
  if (const std::int32_t sign = revolutions_crossed(scaling, step)) count_revolution(encoder, sign);

  const std::int32_t base =
      wrapping_add(wrapping_mul(scaling.direction, encoder.revolution_units), encoder.offset.whole);
  // Only the part within one revolution passes through float. With 10 units per increment, 20000
  // units of whole revolutions and 250 increments make 22500, or -22500 with the count direction
  // reversed.
  const IntFlo within = renormalised(
      base, static_cast<float>(encoder.increments) * scaling.signed_units_per_increment);
  const float remainder =
      static_cast<float>(encoder.revolution_remainder) * scaling.signed_remainder_unit;
  encoder.position =
      renormalised(within.whole, within.fraction + remainder + encoder.offset.fraction);
  encoder.filtered_position =
      encoder.filtering ? encoder.filter.step(encoder.position) : encoder.position;
}

void get_pos_revo_sum(GdvAxis& axis, GdvEncoder& encoder) {
  gdv_calc_parameter_EncIf(axis, encoder);
  const EncoderScaling& scaling = encoder.scaling;
  const std::int64_t remainders = encoder.revolutions * scaling.remainder;
  // Seven revolutions at U = 10 and R = 3 give 21 + 2 units and remainder 1, which is 70 / 3.
  encoder.revolution_units = wrapping_add(wrapping_mul(wrap(encoder.revolutions), scaling.quotient),
                                          wrap(remainders / scaling.revolutions));
  encoder.revolution_remainder = static_cast<std::int32_t>(remainders % scaling.revolutions);
  // The next read then sees only the movement from here on and counts no revolution that the sum
  // already holds.
  encoder.last_increments = encoder.increments;
}

void ink_einh_berechnung(GdvAxis& axis, GdvEncoder& encoder) {
  // Comes first, since the revolution sum needs the new quotient and remainder. The offset is in
  // the old units, so it is dropped together with the homed state.
  derive_factors(encoder.scaling);
  get_pos_revo_sum(axis, encoder);
  encoder.offset = {};
  encoder.set_homed(false);
  if (&encoder == &axis.position_encoder()) {
    axis.encoder_reports.homing_offset = 0;
    sgen_reset_modulo_offset(axis);
  }
  if (encoder.filtering) {
    read_act_position(encoder);
    restart_filter(axis, encoder);
  }
}

void enc_set_inc(GdvAxis& axis, GdvEncoder& encoder, std::int32_t increments) {
  encoder.scaling.increments = increments;
  // The old count may lie beyond the new end of the revolution, so both parts start from 0.
  encoder.revolutions = encoder.increments = 0;
  ink_einh_berechnung(axis, encoder);
  read_act_position(encoder);
  if (&encoder == &axis.position_encoder()) axis.loop.actual_position = encoder.position;
}

float encod_ref_delta_pos(const GdvEncoder& encoder) {
  const EncoderScaling& scaling = encoder.scaling;
  std::int64_t step = std::int64_t{encoder.last_increments} - encoder.latched_increments;
  // Latched at 990 and now at 10 of 1000 increments: -980 + 1000 gives 20 forward.
  step += std::int64_t{revolutions_crossed(scaling, step)} * scaling.increments;
  return static_cast<float>(step) * scaling.signed_units_per_increment;
}

void restart_filter(const GdvAxis& axis, GdvEncoder& encoder) {
  encoder.filtering = encoder.filter.restart(encoder.position, axis.cycle.seconds);
  encoder.filtered_position = encoder.position;
}

void lreg_delta_position(GdvAxis& axis, IntFlo distance) {
  GdvEncoder& encoder = axis.position_encoder();
  // Both move together, because the next read builds the position from the offset again.
  encoder.offset += distance;
  encoder.position += distance;
  follow_shift(axis, distance);
}

void lreg_init_abs_pos_offs(GdvAxis& axis, std::int32_t offset,
                            std::optional<CountingRangeCorrection> correction) {
  GdvEncoder& encoder = axis.position_encoder();
  encoder.offset = {offset};
  read_act_position(encoder);
  if (correction) {
    const std::int32_t whole = encoder.position.whole;
    // With a window of -500 to 500 and a range of 1000, position 700 becomes -300. No more than
    // one range is added or taken off, however far out the position lies.
    const std::int32_t ranges = whole < correction->lower ? 1 : whole > correction->upper ? -1 : 0;
    const IntFlo shift{wrapping_mul(ranges, correction->range)};
    encoder.offset += shift;
    encoder.position += shift;
  }
  // The loop still holds the old position, so the difference is the shift it has to follow.
  follow_shift(axis, encoder.position - axis.loop.actual_position);
}

}  // namespace kvx10::gdv
