// Turns an encoder module's free-running counter into revolutions and increments.

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "axis.hpp"
#include "io/interfaces.hpp"

namespace kvx10::gdv {
namespace {

// Puts the module's life before its timing: a counter that stands still yields ModuleSilent, and
// only a running module is judged by its ok flag and its stamp. The stamp is stored in either
// case, so the next jitter spans one cycle.
template <class Counter>
EncoderFault check_module(EncoderInterface& interface, const GdvEncoderPv<Counter>& pv,
                          std::uint32_t cycle_us) {
  const std::uint16_t previous = std::exchange(interface.last_time_stamp, pv.time_stamp);
  if (!interface.life.changes_to(pv.life_counter)) return EncoderFault::ModuleSilent;
  // Cutting the difference to 16 signed bits removes the wrap of the module's stamp: from 65000 to
  // 264 in a cycle of 800 µs gives 264 - 65000 - 800 = -65536, a jitter of 0.
  const auto jitter_us = static_cast<std::int16_t>(pv.time_stamp - previous - cycle_us);
  const bool good = pv.module_ok == 1 && std::abs(jitter_us) <= interface.tolerance_us;
  return good ? EncoderFault::None : EncoderFault::Disturbed;
}

/// Keeps the revolution counter within one counting range when the module's counter wraps.
void fold_revolutions(GdvEncoder& encoder, bool forward) {
  // A range of 65 whole revolutions and a remainder counts as 66. The carry into a revolution need
  // not fall into the cycle of the wrap, hence the clamps: forward, 65 and 66 both become 0;
  // backward, -1 and 0 both become 65.
  const std::int64_t count =
      std::int64_t{encoder.range.revolutions} + (encoder.range.remainder != 0 ? 1 : 0);
  encoder.revolutions = forward ? std::max<std::int64_t>(encoder.revolutions - count, 0)
                                : std::min(encoder.revolutions + count, count - 1);
}

[[gnu::always_inline]] inline void follow_counter(EncoderInterface& interface, GdvEncoder& encoder,
                                                  std::int64_t counter) {
  const std::int64_t range = interface.range;
  const std::int64_t step = counter - std::exchange(interface.last_counter, counter);
  // A step of more than half the range is taken for a wrap: with a range of 65536, going from
  // 65530 to 4 is -65526 and becomes +10. The counter must move by less than half its range per
  // cycle.
  const std::int64_t wraps = step < -range / 2 ? 1 : step > range / 2 ? -1 : 0;
  encoder.revolutions += encoder.advance(step + wraps * range);
  if (wraps != 0) fold_revolutions(encoder, wraps > 0);
}

template <class Counter>
void follow_latch(GdvEncoder& encoder, const GdvEncoderPv<Counter>& pv) {
  encoder.latch_counter = pv.latch_counter;
  if (encoder.latch_counter == encoder.last_latch_counter) return;
  // Needs the increments that follow_counter has just brought up to this same counter value. With
  // 3 increments, 11 counts since the pulse and 1000 per revolution, the pulse came at -8, which
  // floor_mod turns into 992.
  const auto since_pulse = static_cast<std::make_signed_t<Counter>>(pv.counter - pv.latched);
  encoder.latched_increments =
      wrap(floor_mod(std::int64_t{encoder.increments} - since_pulse, encoder.scaling.increments));
}

template <class Counter>
void read_module(GdvAxis& axis, EncoderInterface& interface, GdvEncoder& encoder,
                 const GdvEncoderPv<Counter>& pv) {
  encoder.fault = check_module(interface, pv, axis.cycle.us);
  enc_error_chk(axis, encoder);
  if (axis.controller.simulation) return;
  follow_counter(interface, encoder, pv.counter);
  follow_latch(encoder, pv);
}

}  // namespace

// Compares addresses, so it needs the axis's own encoder; a copy of the position encoder would get
// the second interface.
EncoderInterface& interface_of(GdvAxis& axis, const GdvEncoder& encoder) {
  return axis.io.encoders[&encoder == &axis.position_encoder() ? 0 : 1];
}

/// An interface is bound to one of its two counters, or to none.
void gdv_cyc_EncIf(GdvAxis& axis) {
  for (std::size_t index = 0; index < axis.encoders.size(); ++index) {
    EncoderInterface& interface = axis.io.encoders[index];
    GdvEncoder& encoder = axis.encoders[index];
    if (interface.wide) {
      read_module(axis, interface, encoder, *interface.wide);
    } else if (interface.narrow) {
      read_module(axis, interface, encoder, *interface.narrow);
    }
  }
}

void gdv_calc_parameter_EncIf(GdvAxis& axis, GdvEncoder& encoder) {
  EncoderInterface& interface = interface_of(axis, encoder);
  if (!interface.bound()) return;
  const std::int32_t per_revolution = encoder.scaling.increments;
  CountingRange& range = encoder.range;
  range.revolutions = std::max(saturate<std::uint32_t>(range.increments / per_revolution), 1U);
  range.remainder = static_cast<std::uint32_t>(range.increments % per_revolution);
  interface.range = range.increments;
  if (axis.controller.simulation) return;

  // Starts follow_counter from the present count, so that its next step holds only new movement. A
  // count of 12345 at 1000 per revolution gives 12 revolutions and 345 increments.
  interface.last_counter = interface.wide ? interface.wide->counter : interface.narrow->counter;
  encoder.revolutions = interface.last_counter / per_revolution;
  encoder.increments = encoder.last_increments = wrap(interface.last_counter % per_revolution);
}

}  // namespace kvx10::gdv
