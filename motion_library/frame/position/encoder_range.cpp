#include "frame/position/encoder_range.hpp"

namespace kvx10::mc {
namespace {

/// Which end of its range the encoder has passed, if any. It is also the number of ranges by which
/// the record has to be stepped.
enum Wrap : int { Backwards = -1, NoWrap = 0, Forwards = 1 };

Wrap wrap_out_of(std::int64_t position, std::int64_t lowest, std::int64_t highest) {
  if (position > highest) return Forwards;
  return position < lowest ? Backwards : NoWrap;
}

/// An encoder that now lies far below where it was has gone on over the upper end.
Wrap wrap_between(std::int64_t before, std::int64_t now, std::int64_t range) {
  return wrap_out_of(before, now - range / 2, now + range / 2);
}

/// Steps a fraction and keeps it below its denominator. Returns the carry: −1, 0 or 1.
int step_fraction(std::uint32_t& fraction, Wrap by, std::uint32_t step, std::uint32_t denominator) {
  const std::int64_t sum = fraction + by * std::int64_t{step};
  const int carry = wrap_out_of(sum, 0, std::int64_t{denominator} - 1);
  fraction = static_cast<std::uint32_t>(sum - carry * std::int64_t{denominator});
  return carry;
}

/// Moves one range from the record's position to `base`.
void step_base(EndlessAxis& endless, Wrap by, std::int32_t& base, std::uint32_t& fraction) {
  const EncoderRange& range = endless.range;
  const std::int64_t length = by * std::int64_t{range.length};
  EndlessPosition& kept = endless.record->a;
  kept.position = wrap(kept.position - length);
  base =
      wrap(base + length + step_fraction(fraction, by, range.length_fraction, range.denominator));
}

void step_offset(McObj& axis, Wrap by) {
  EndlessPosition& kept = axis.endless.record->a;
  if (by != NoWrap) step_base(axis.endless, by, kept.offset, kept.fraction);
}

void step_phase(McObj& axis, Wrap by) {
  if (by == NoWrap || axis.modulo.period <= 0) return;
  EndlessAxis& endless = axis.endless;
  const EncoderRange& range = endless.range;
  EndlessPosition& kept = endless.record->a;
  step_base(endless, by, endless.multiturn_base, endless.multiturn_fraction);
  const std::int64_t phase =
      kept.phase + by * std::int64_t{range.period_step} +
      step_fraction(kept.fraction, by, range.period_step_fraction, range.denominator);
  kept.phase = wrap(floor_mod(phase, axis.modulo.period));
}

void step_external(ExternalEncoder& encoder, Wrap by) {
  if (by == NoWrap) return;
  EndlessEncoderPosition& kept = encoder.record->a;
  const auto denominator = static_cast<std::uint32_t>(encoder.encoder.load_revolutions);
  const std::int64_t length =
      by * encoder.range + step_fraction(kept.fraction, by, encoder.range_fraction, denominator);
  kept.position -= length;
  kept.offset = wrap(kept.offset + length);
}

/// A record that was attached after the homing has no range to be stepped by.
Wrap wrap_of_record(const EndlessAxis& endless) {
  const std::int32_t length = endless.range.length;
  return length > 0 ? wrap_out_of(endless.record->a.position, 0, length - 1) : NoWrap;
}

/// The record's position lies in 0 to the range. An inverted encoder counts from 0 downwards, so it
/// is a range lower to begin with and may need a second step.
void correct(McObj& axis, std::int32_t position, void (*step)(McObj&, Wrap)) {
  const EndlessAxis& endless = axis.endless;
  for (int steps = endless.encoder.inverted() ? 2 : 1; steps != 0; --steps) {
    step(axis, wrap_between(endless.record->a.position, position, endless.range.length));
  }
}

std::int64_t with_direction(const EncoderData& encoder, std::int64_t value) {
  return encoder.inverted() ? -value : value;
}

/// The part of a revolution, in drive units times `load_revolutions`.
std::int64_t scaled_increments(const EncoderData& encoder) {
  return std::int64_t{encoder.load_units} * encoder.increments / encoder.increments_per_revolution;
}

}  // namespace

std::int64_t CalculateAbsoluteEncoderPositionLL(const EncoderData& encoder) {
  if (!encoder.usable()) return 0;
  const std::int64_t scaled_revolutions = std::int64_t{encoder.load_units} * encoder.revolutions;
  return with_direction(encoder, scaled_increments(encoder) / encoder.load_revolutions +
                                     scaled_revolutions / encoder.load_revolutions);
}

std::int32_t CalculateAbsoluteEncoderPosition(const EncoderData& encoder) {
  return wrap(CalculateAbsoluteEncoderPositionLL(encoder));
}

std::int32_t RecoverMTPhase(const EndlessAxis& endless) {
  const EncoderData& encoder = endless.encoder;
  if (!encoder.usable() || endless.range.revolutions == 0) return 0;
  const std::int64_t revolutions =
      floor_mod<std::int64_t>(encoder.revolutions, endless.range.revolutions);
  return wrap((encoder.load_units * revolutions + scaled_increments(encoder)) /
              encoder.load_revolutions);
}

void HandleEncoderOverflow(McObj& axis) { step_offset(axis, wrap_of_record(axis.endless)); }

void ModuloMT(McObj& axis) { step_phase(axis, wrap_of_record(axis.endless)); }

void HandleEncoderOverflowExtEncoder(ExternalEncoder& encoder) {
  if (encoder.range <= 0) return;
  const std::int64_t lowest = encoder.encoder.inverted() ? -encoder.range : 0;
  step_external(encoder, wrap_out_of(encoder.record->a.position, lowest, lowest + encoder.range));
}

void CorrectRefOffset(McObj& axis) {
  correct(axis, CalculateAbsoluteEncoderPosition(axis.endless.encoder), step_offset);
}

void CorrectMTDiff(McObj& axis) {
  const EndlessAxis& endless = axis.endless;
  correct(axis, wrap(with_direction(endless.encoder, RecoverMTPhase(endless))), step_phase);
}

void CorrectRefOffsetExtEnc(ExternalEncoder& encoder) {
  const std::int64_t now = CalculateAbsoluteEncoderPositionLL(encoder.encoder);
  step_external(encoder, wrap_between(encoder.record->a.position, now, encoder.range));
}

std::int32_t GetRefOffsetGTDINT(const McObj& axis) {
  const EncoderData& encoder = axis.endless.encoder;
  const EncoderRange& range = axis.endless.range;
  const EndlessPosition& kept = axis.endless.record->a;
  if (range.denominator == 0) return kept.offset;
  const Wrap by = wrap_between(kept.position, encoder.revolutions, encoder.range_revolutions);
  const std::int32_t length =
      wrap(std::int64_t{encoder.range_revolutions} * range.numerator / range.denominator);
  return wrap(kept.offset + with_direction(encoder, by * std::int64_t{length}));
}

}  // namespace kvx10::mc
