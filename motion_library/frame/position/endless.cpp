/*
 * Keeps each retained position in two copies with checksums, so that one survives a power failure.
 * Changes go to copy A; a commit seals it and then duplicates it to B, and a repair restores both
 * from whichever copy still matches. The cyclic updates enter the new position, let the range
 * functions step it past the encoder's end, and commit.
 */
#include "frame/position/endless.hpp"

#include <atomic>
#include <cstddef>

#include "frame/cyclic/slots.hpp"
#include "frame/position/encoder_range.hpp"

namespace kvx10::mc {
namespace {

template <class Copy>
std::uint32_t checksum_of(const Copy& copy) {
  // Covers the bytes in front of `crc` only, so a field placed behind it would go unchecked.
  return CalculateChecksum(bytes_of(copy).first(offsetof(Copy, crc)));
}

template <class Copy>
bool is_good(const Copy& copy) {
  return copy.crc == checksum_of(copy);
}

template <class Record>
bool repair(Record& record) {
  // A is sealed first, so when both copies are good but differ, A is the newer one.
  if (is_good(record.a)) {
    record.b = record.a;
  } else if (is_good(record.b)) {
    record.a = record.b;
  } else {
    return false;
  }
  return true;
}

template <class Record>
void commit(Record& record) {
  record.a.crc = checksum_of(record.a);
  // Copy B must stay whole until copy A is: the power may fail between any two stores.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.b = record.a;
}

void update_external_encoder(ExternalEncoder& encoder, std::int32_t position, bool simulated) {
  std::int64_t& endless = encoder.record->a.position;
  if (simulated) {
    endless = position;
  } else {
    // The 32-bit difference stays right where the drive's position wraps: from 2147483647 to
    // -2147483648 is a travel of 1. A negative travel is sign-extended, and the unsigned sum then
    // subtracts it.
    const auto travel = static_cast<std::uint64_t>(wrapping_sub(position, encoder.last_position));
    endless = static_cast<std::int64_t>(static_cast<std::uint64_t>(endless) + travel);
    encoder.last_position = position;
    HandleEncoderOverflowExtEncoder(encoder);
  }
  CalculateChecksumEndlessPosExtEnc(encoder);
}

}  // namespace

bool has_good_copy(const EndlessPosRecord& record) {
  return is_good(record.a) || is_good(record.b);
}

bool validate_endless_position(McObj& axis) {
  return axis.endless_valid = repair(*axis.endless.record);
}

bool ValidateChecksumEndlessPosExtEnc(ExternalEncoder& encoder) {
  return encoder.valid = repair(*encoder.record);
}

void commit_endless_position(McObj& axis) {
  commit(*axis.endless.record);
  axis.endless_valid = true;
}

void CalculateChecksumEndlessPosExtEnc(ExternalEncoder& encoder) {
  commit(*encoder.record);
  encoder.valid = true;
}

void update_endless_position(McObj& axis) {
  EndlessAxis& endless = axis.endless;
  // Committing an invalid record would give bad data a good checksum.
  if (endless.record == nullptr || !axis.endless_valid) return;
  EndlessPosition& kept = endless.record->a;
  const std::int32_t actual = axis.app->monitor.position;
  if (axis.is_virtual() || axis.is_simulated()) {
    kept.position = axis.modulo.actual.in_period;
  } else if (axis.modulo.period != 0) {
    kept.position = wrapping_sub(actual, endless.multiturn_base);
    ModuloMT(axis);
  } else if (!endless.range.large) {
    // Must be entered before the range check, which looks at the record. With an offset of 100 and
    // a range of 900, an actual 1050 gives 950; the step makes that 50 and the offset 1000.
    kept.position = wrapping_sub(actual, kept.offset);
    HandleEncoderOverflow(axis);
  }
  commit_endless_position(axis);
}

void update_external_encoders(McAxisData& channel) {
  for (ExternalEncoder& encoder : channel.encoders) {
    if (!encoder.enabled || encoder.record == nullptr || !encoder.read_position) continue;
    update_external_encoder(encoder, cyclic_value<std::int32_t>(channel, *encoder.read_position),
                            channel.axis->app->simulation.deployed_mode != 0);
  }
}

}  // namespace kvx10::mc
