// An encoder: from the raw count of its interface to an actual position in units.
//
//   position = direction * (revolutions + increments / I) * U / R + offset
//
// U units take R encoder revolutions of I increments. The part of the whole revolutions is kept in
// integers, so the position stays exact over any distance.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>
#include <kvx10/gdv/drive_error.hpp>
#include <kvx10/gdv/int_flo.hpp>

#include "encoder/position_filter.hpp"
#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

class ParameterTable;

struct EncoderScaling {
  // What every cycle reads leads: the derived factors of the position, then those that a step
  // over a revolution's end needs.
  std::int32_t increments = 67108864;  ///< I
  std::int32_t direction = 1;
  float signed_units_per_increment = 0;
  float signed_remainder_unit = 0;  ///< direction / R
  std::int32_t quotient = 0;        ///< U div R
  std::int32_t remainder = 0;       ///< U mod R
  std::int32_t revolutions = 1;     ///< R

  std::int32_t units = 10000;  ///< U
  std::uint32_t reversed = 0;  ///< 0 or 255, as written.
  // Derived from those, as `direction` and the factors above. The signed ones carry the count
  // direction.
  float units_per_revolution = 0;
  float signed_revolutions_per_unit = 0;
  float signed_increments_per_unit = 0;
  std::uint16_t changes = 0;
};

/// The span of the interface's counter.
struct CountingRange {
  std::int64_t increments = 0;
  std::uint32_t as_written = 0;
  std::uint32_t revolutions = 1;  ///< Whole ones, at least 1.
  std::uint32_t remainder = 0;    ///< The increments beyond them.

  /// 0 stands for 2^32.
  void set(std::uint32_t value) {
    as_written = value;
    increments = value != 0 ? value : std::int64_t{1} << 32;
  }
};

enum class EncoderFault : std::uint32_t {
  None = 0,
  ModuleSilent = 1,  ///< The life counter stands still.
  Disturbed = 2,     ///< The module is not OK, or its time stamp is out of tolerance.
};

/// What every cycle reads and writes lies on the first line and in the last 32 bytes. An axis's
/// two encoders lie one behind the other, so the first one's last bytes share a line with the
/// second one's error flags, which every cycle reads too: a cycle that computes encoder 1's
/// position touches two lines of the encoders, as one that only reports does. The first line
/// holds the error flags, the position and the homing status, which every cycle reads, the count,
/// and the scaling's factors of the position; what a step over a revolution's end, the counting
/// range, the filter, homing and parameters use follows, then the rest of the cycle's fields.
struct GdvEncoder {
  std::uint32_t in_error = 1;
  /// Also the error flag of inputs that follow the encoder. Cleared only through
  /// `rearm_error_report`, which tells the cycle to look at the encoder again.
  std::uint32_t error_reported = 1;
  IntFlo position;
  Flags<StatusBit> homing_status;
  std::int32_t latch_counter = 0;
  IntFlo offset;  ///< Set by homing.

  // From the interface, or the simulation.
  std::int32_t increments = 0;  ///< Within the revolution.
  std::int32_t last_increments = 0;
  std::int32_t revolution_units = 0;
  std::int32_t last_latch_counter = 0;
  /// Its first 16 bytes, which every cycle reads, end the first line.
  EncoderScaling scaling;

  std::uint32_t home_valid = 0;
  std::int32_t latched_increments = 0;  ///< At the last reference pulse.
  CountingRange range;
  PositionFilter filter;

  float simulated_fraction = 0;  ///< Of an increment.

  /// Homing without a movement, which only encoder 2 offers.
  std::int32_t home_position = 0;
  CycFctElement pulse_search;

  IntFlo filtered_position;
  std::int64_t revolutions = 0;
  /// In 1 / R units, less than R either way, so R's 32 bits hold it.
  std::int32_t revolution_remainder = 0;
  EncoderFault fault = EncoderFault::None;
  std::uint32_t reference_pulse = 0;  ///< 1 in the cycle of a new pulse.
  /// Set by `restart_filter`, which alone restarts the filter.
  bool filtering = false;

  /// Moves `increments` on, and returns 1 or -1 when that passes an end of the revolution.
  std::int32_t advance(std::int64_t step) {
    const std::int64_t count = increments + step;
    const std::int32_t wraps = count >= scaling.increments ? 1 : count < 0 ? -1 : 0;
    increments = wrap(count - wraps * scaling.increments);
    return wraps;
  }

  void set_homed(bool homed) {
    home_valid = homed ? 1 : 0;
    homing_status.set(StatusBit::Homed, homed);
  }
};

// The second encoder's error flags lie in the line that holds the first one's last 32 bytes, and
// the two encoders fill whole lines, so that the record behind them begins right after them.
static_assert(sizeof(GdvEncoder) % 64 == 32);

void init_enc_first(GdvAxis& axis);

/// Computes the position from the raw count.
void read_act_position(GdvEncoder& encoder);

/// After a change of the scaling: the position starts afresh from the raw count, not homed.
void ink_einh_berechnung(GdvAxis& axis, GdvEncoder& encoder);
void enc_set_inc(GdvAxis& axis, GdvEncoder& encoder, std::int32_t increments);

/// Reads the interface's counter as an absolute position.
void get_pos_revo_sum(GdvAxis& axis, GdvEncoder& encoder);

/// The distance in units since the last reference pulse, the shorter way round the revolution.
float encod_ref_delta_pos(const GdvEncoder& encoder);

/// The filter and the filtered position start afresh at the actual position.
void restart_filter(const GdvAxis& axis, GdvEncoder& encoder);

/// Takes over the interface's `fault`, every cycle.
void enc_error_chk(GdvAxis& axis, GdvEncoder& encoder);

/// Enters why the encoder is in error into the error FIFO.
void report_encoder_error(GdvAxis& axis, const GdvEncoder& encoder);

/// True, with a report, when the encoder is in error and cannot be used.
bool enc_chk_warning(GdvAxis& axis, GdvEncoder& encoder);

/// Has the cycle report the encoder's error once more, the one it is in or the next.
void rearm_error_report(GdvAxis& axis, GdvEncoder& encoder);

// The simulation of encoder 1.
void enc_simu_on(GdvAxis& axis);
void enc_simu_off(GdvAxis& axis);
void simulate_pos(GdvEncoder& encoder, float distance);

// Homing moves the frame of the position encoder, and of the loop with it.

void lreg_delta_position(GdvAxis& axis, IntFlo distance);

/// An absolute position outside the window is moved into it by one counting range. In units.
struct CountingRangeCorrection {
  std::int32_t lower = 0;
  std::int32_t upper = 0;
  std::int32_t range = 0;
};

void lreg_init_abs_pos_offs(GdvAxis& axis, std::int32_t offset,
                            std::optional<CountingRangeCorrection> correction);

/// What the encoder parameters keep for the axis as a whole.
struct EncoderReports {
  std::int32_t homing_offset = 0;
  std::uint32_t position_data_index = 0;
  std::array<std::uint32_t, 8> position_data{};  ///< Holds still while it is uploaded.
};

void add_encoder_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
