/*
 * Keeps an axis's endless-position record in step with its encoder, so that a position can be
 * brought back after the drive was off. derive_encoder_range() comes first, as the other functions
 * read the range and its `large` mark from the axis. A homing then ends in rebuild_record(),
 * whereas a restore takes its offset from restore_offset() and is closed by
 * anchor_restored_record(). Axes with a period are followed by their phase within it, the others
 * by the plain position or, for a range too long for 32 bits, by other means. Each path commits
 * the record after its last change.
 */
#include "single_axis/homing/endless_record.hpp"

#include <limits>

#include "frame/position/encoder_range.hpp"
#include "frame/position/endless.hpp"
#include "frame/position/integers.hpp"

namespace kvx10::mc {
namespace {

constexpr std::uint64_t longest_range = std::numeric_limits<std::int32_t>::max();

/// In 1 / `denominator` drive units.
std::uint64_t exact_length(const EncoderRange& range) {
  // Widened before the product is taken: 4096 revolutions of 2,000,000 units make 8,192,000,000,
  // too much for 32 bits.
  return std::uint64_t{range.revolutions} * range.numerator;
}

std::uint64_t whole_length(const EncoderRange& range) {
  return exact_length(range) / range.denominator;
}

/// Within a period only the phase matters, so a range that is too long can be followed in equal
/// parts. False if it has no such parts.
bool fit_to_period(EncoderRange& range, std::int32_t period) {
  // Reducing the fraction leaves the length the same, but the fractions stored below then count in
  // the smaller denominator.
  const auto common = static_cast<std::uint32_t>(GCD(range.numerator, range.denominator));
  range.numerator /= common;
  range.denominator /= common;
  if (range.large) {
    if (!InputIsTwoPowN(range.revolutions)) return false;
    // 8,192,000,000 / 2,147,483,647 is 3, so 4 parts are needed. Split in 4, 4096 revolutions
    // become 1024, whose 2,048,000,000 units fit.
    const auto parts = static_cast<std::int64_t>(whole_length(range) / longest_range + 1);
    range.revolutions = static_cast<std::uint32_t>(range.revolutions / NextDivisor(parts));
  }
  // How far the phase shifts when the encoder runs through its range once: a length of 1,000,000
  // with a period of 360,000 leaves 280,000.
  range.period_step = static_cast<std::int32_t>(whole_length(range) % period);
  range.period_step_fraction = static_cast<std::uint32_t>(exact_length(range) % range.denominator);
  return range.revolutions != 0;
}

/// Where the encoder stands in its range, counted as the axis counts.
std::int32_t directed_phase(const EndlessAxis& endless) {
  const std::int32_t phase = RecoverMTPhase(endless);
  return endless.encoder.inverted() ? wrapping_neg(phase) : phase;
}

void anchor_range(McObj& axis) {
  EndlessAxis& endless = axis.endless;
  endless.record->a.position = directed_phase(endless);
  // Base plus recorded position gives the axis position: at position 5000 with phase 1200 the base
  // is 3800.
  endless.multiturn_base = wrapping_sub(axis.app->monitor.position, endless.record->a.position);
  endless.multiturn_fraction = 0;
}

std::int32_t modulo_period(const McObj& axis, std::int64_t position) {
  // Never negative, even for a negative position: -100 in a period of 3600 gives 3500.
  return static_cast<std::int32_t>(floor_mod(position, axis.modulo.period));
}

std::int32_t restore_offset_in_period(McObj& axis) {
  CorrectMTDiff(axis);
  const EndlessAxis& endless = axis.endless;
  const EndlessPosition& record = endless.record->a;
  // Summed in 64 bits so that it cannot wrap before the modulo is taken.
  const std::int64_t position =
      std::int64_t{directed_phase(endless)} + record.phase - record.offset;
  // For a sum of 4800, a period of 3600 and an encoder at 5000 this is 1200 - 5000 = -3800.
  return wrapping_sub(modulo_period(axis, position),
                      CalculateAbsoluteEncoderPosition(endless.encoder));
}

std::int32_t restore_offset_without_period(McObj& axis) {
  if (axis.endless.range.large) return GetRefOffsetGTDINT(axis);
  CorrectRefOffset(axis);
  return axis.endless.record->a.offset;
}

}  // namespace

bool derive_encoder_range(McObj& axis) {
  const EncoderData& encoder = axis.endless.encoder;
  if (!encoder.usable()) return false;
  McModulo& modulo = axis.modulo;
  EncoderRange range{.revolutions = static_cast<std::uint32_t>(encoder.range_revolutions),
                     .numerator = static_cast<std::uint32_t>(encoder.load_units),
                     .denominator = static_cast<std::uint32_t>(encoder.load_revolutions)};
  range.large = whole_length(range) >= longest_range;
  if (modulo.period != 0 && !fit_to_period(range, modulo.period)) return false;
  range.length = static_cast<std::int32_t>(whole_length(range));
  range.length_fraction = static_cast<std::uint32_t>(exact_length(range) % range.denominator);

  // The first write to the axis. Each refusal has to stay above it.
  axis.endless.range = range;
  const std::uint64_t half = whole_length(range) / 2;
  axis.parameters.half_encoder_range = modulo.to_units(static_cast<float>(half));
  if (modulo.period != 0) {
    const std::int32_t position = axis.app->monitor.position;
    // The start of the present period: position 7500 with a period of 3600 gives 7200.
    modulo.actual.base = wrapping_sub(position, modulo_period(axis, position));
  }
  return true;
}

void rebuild_record(McObj& axis) {
  EndlessAxis& endless = axis.endless;
  EndlessPosition& record = endless.record->a;
  record.phase = 0;
  record.fraction = 0;
  if (axis.modulo.period != 0) {
    anchor_range(axis);
    record.offset = modulo_period(axis, std::int64_t{record.position} - endless.encoder.position);
  } else {
    record.offset = axis.app->homing.offset;
    // A large range is recorded in revolutions, not in drive units.
    record.position = endless.range.large ? endless.encoder.revolutions
                                          : wrapping_sub(axis.app->monitor.position, record.offset);
  }
  commit_endless_position(axis);
}

void store_position(McObj& axis) {
  axis.endless.record->a.position = axis.app->monitor.position;
  commit_endless_position(axis);
}

std::int32_t restore_offset(McObj& axis) {
  axis.endless.reference_offset = axis.modulo.period != 0 ? restore_offset_in_period(axis)
                                                          : restore_offset_without_period(axis);
  commit_endless_position(axis);
  return axis.endless.reference_offset;
}

void anchor_restored_record(McObj& axis) {
  // store_position() commits by itself, hence the early return.
  if (!has_encoder(axis)) return store_position(axis);
  if (axis.modulo.period != 0 || !axis.endless.range.large) anchor_range(axis);
  commit_endless_position(axis);
}

}  // namespace kvx10::mc
