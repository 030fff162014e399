// What the library knows of an encoder, to count on beyond the end of its range.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/mc/endless_position.hpp>

namespace kvx10::mc {

/// A drive's position data block.
struct EncoderData {
  std::int32_t increments = 0;  ///< Within the revolution.
  std::int32_t revolutions = 0;
  std::int32_t position = 0;  ///< The actual position [drive units].
  std::int32_t range_revolutions = 0;
  std::int32_t load_revolutions = 0;  ///< So many revolutions make `load_units`.
  std::int32_t load_units = 0;
  std::int32_t increments_per_revolution = 0;
  std::int32_t count_direction = 0;

  [[nodiscard]] constexpr bool inverted() const {
    return count_direction == to_underlying(CountDirection::Inverted);
  }
  /// False for a block by which nothing can be divided.
  [[nodiscard]] constexpr bool usable() const {
    return load_revolutions > 0 && increments_per_revolution > 0;
  }
};
KVX10_ASSERT_SIZE(EncoderData, 32);

/// The encoder's range in drive units, as homing derives it. A range is seldom a whole number of
/// units, so each length comes with a fraction that is counted in 1 / `denominator`.
struct EncoderRange {
  std::int32_t length = 0;  ///< 0 until a homing has derived it.
  std::uint32_t length_fraction = 0;
  std::int32_t period_step = 0;  ///< The length modulo the period of the axis.
  std::uint32_t period_step_fraction = 0;
  std::uint32_t revolutions = 0;  ///< The encoder's range, or the part of it that is used.
  std::uint32_t numerator = 0;    ///< Units per revolution, over `denominator`.
  std::uint32_t denominator = 0;
  bool large = false;  ///< The encoder's whole range does not fit into 31 bits.
};

/// The endless position of an axis. Whether its record is kept current is `McObj::endless_valid`,
/// which the begin of cycle reads with the axis's other hot members.
struct EndlessAxis {
  EndlessPosRecord* record = nullptr;
  EncoderRange range;
  std::int32_t multiturn_base = 0;  ///< With a period: the position at which the range begins.
  std::uint32_t multiturn_fraction = 0;
  std::int32_t reference_offset = 0;  ///< The offset with which the position was last restored.
  EncoderData encoder;
};

/// The endless position of an encoder other than the axis's own.
struct ExternalEncoder {
  EndlessPosExtRecord* record = nullptr;
  bool valid = false;
  bool enabled = false;  ///< Homing switches the update off while it works on the record.
  /// Of the encoder's position in the receive buffer. A drive restart takes it away.
  std::optional<std::uint16_t> read_position;
  std::int32_t last_position = 0;  ///< As last read there.
  std::int64_t range = 0;
  std::uint32_t range_fraction = 0;  ///< In 1 / `encoder.load_revolutions`.
  EncoderData encoder;
  std::uint8_t homing_command = 0;  ///< Counts the homings, so that a later one aborts the earlier.
};

}  // namespace kvx10::mc
