// The status fields that an axis structure gets back from its test copy.

#include <array>
#include <cstddef>
#include <cstring>

#include "services/test_link/test_link.hpp"

namespace kvx10::nc {
namespace {

struct ByteRange {
  std::size_t offset;
  std::size_t length;

  /// From the first byte of `first` to the last byte of `last`.
  static constexpr ByteRange through(ByteRange first, ByteRange last) {
    return {first.offset, last.offset + last.length - first.offset};
  }
};

#define KVX10_FIELD(member) \
  ByteRange { offsetof(KVX10AXIS_typ, member), sizeof(KVX10AXIS_typ{}.member) }

/// Everything that the drive's status, the commands and the error records may have changed, and
/// the link's own command area, whose state says that the axis is being given back.
constexpr std::array status_fields{
    KVX10_FIELD(simulation.on),
    KVX10_FIELD(initialised),
    KVX10_FIELD(network),
    KVX10_FIELD(inputs.initialised),
    ByteRange::through(KVX10_FIELD(inputs.active), KVX10_FIELD(inputs.reserved_2)),
    KVX10_FIELD(encoder.initialised),
    KVX10_FIELD(limits.initialised),
    KVX10_FIELD(controller.initialised),
    KVX10_FIELD(controller.on),
    KVX10_FIELD(movement),
    KVX10_FIELD(stop.initialised),
    KVX10_FIELD(homing.initialised),
    KVX10_FIELD(homing.homed),
    KVX10_FIELD(homing.reference_pulse_distance),
    KVX10_FIELD(basis.initialised),
    KVX10_FIELD(basis.in_position),
    KVX10_FIELD(basis.trigger_stop.initialised),
    KVX10_FIELD(setup.active),
    KVX10_FIELD(setup.mode),
    ByteRange::through(KVX10_FIELD(setup.saved_ident), KVX10_FIELD(setup.reserved_2)),
    ByteRange::through(KVX10_FIELD(setup.induction_motor.status),
                       KVX10_FIELD(setup.induction_motor.quality)),
    ByteRange::through(KVX10_FIELD(setup.synchronous_motor.status),
                       KVX10_FIELD(setup.synchronous_motor.quality)),
    ByteRange::through(KVX10_FIELD(setup.motor_phasing.status),
                       KVX10_FIELD(setup.motor_phasing.reserved)),
    KVX10_FIELD(setup.controller.status),
    ByteRange::through(KVX10_FIELD(setup.current_ripple.status),
                       KVX10_FIELD(setup.current_ripple.quality)),
    ByteRange::through(KVX10_FIELD(message), KVX10_FIELD(command_error)),
    ByteRange::through(KVX10_FIELD(nc_test.link), KVX10_FIELD(nc_test.reserved_2)),
};

#undef KVX10_FIELD

constexpr std::size_t total_length() {
  std::size_t length = 0;
  for (const ByteRange range : status_fields) length += range.length;
  return length;
}
// The tool relies on every one of these bytes, and on no other.
static_assert(total_length() == 184);

}  // namespace

void copy_status_back(const KVX10AXIS_typ& test_copy, KVX10AXIS_typ& application) {
  const auto* from = reinterpret_cast<const std::byte*>(&test_copy);
  auto* to = reinterpret_cast<std::byte*>(&application);
  for (const ByteRange range : status_fields) {
    std::memcpy(to + range.offset, from + range.offset, range.length);
  }
}

}  // namespace kvx10::nc
