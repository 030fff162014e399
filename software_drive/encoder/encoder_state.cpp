// An encoder's error state, and the simulation of encoder 1.

#include "axis.hpp"
#include "encoder/encoder.hpp"

namespace kvx10::gdv {

void init_enc_first(GdvAxis& axis) {
  for (GdvEncoder& encoder : axis.encoders) enc_set_inc(axis, encoder, encoder.scaling.increments);
}

void enc_error_chk(GdvAxis& axis, GdvEncoder& encoder) {
  if (axis.controller.simulation && &encoder == &axis.position_encoder()) return;
  if (encoder.fault != EncoderFault::None) {
    encoder.in_error = 1;
    encoder.set_homed(false);
  } else if (encoder.in_error != 0) {
    encoder.in_error = 0;
    ink_einh_berechnung(axis, encoder);
  }
}

void report_encoder_error(GdvAxis& axis, const GdvEncoder& encoder) {
  const std::int32_t number = &encoder == &axis.position_encoder() ? 1 : 2;
  if (!interface_of(axis, encoder).bound()) {
    axis.errors.enter({ErrorCode::EncoderNotConfigured, number});
  } else if (encoder.fault == EncoderFault::ModuleSilent) {
    axis.errors.enter({ErrorCode::EncoderModuleNotOk, number});
  } else if (encoder.fault == EncoderFault::Disturbed) {
    axis.errors.enter({ErrorCode::EncoderSignalDisturbed, number});
  }
}

bool enc_chk_warning(GdvAxis& axis, GdvEncoder& encoder) {
  if (encoder.in_error == 0) {
    rearm_error_report(axis, encoder);
    return false;
  }
  report_encoder_error(axis, encoder);
  return true;
}

void rearm_error_report(GdvAxis& axis, GdvEncoder& encoder) {
  encoder.error_reported = 0;
  axis.armed_encoder_reports |= static_cast<std::uint8_t>(1U << (&encoder - axis.encoders.data()));
}

void enc_simu_on(GdvAxis& axis) {
  GdvEncoder& encoder = axis.position_encoder();
  encoder.revolutions = encoder.increments = 0;
  encoder.in_error = 0;
  ink_einh_berechnung(axis, encoder);
  encoder.position = {};
}

/// A real encoder stays in error, without a message, until its interface has had a good cycle.
void enc_simu_off(GdvAxis& axis) {
  GdvEncoder& encoder = axis.position_encoder();
  encoder.increments = 0;
  encoder.in_error = interface_of(axis, encoder).bound() ? 1 : 0;
  encoder.error_reported = 1;
  encoder.set_homed(false);
}

/// Every wrap of the revolution is a reference pulse.
void simulate_pos(GdvEncoder& encoder, float distance) {
  const IntFlo moved = renormalised(
      0, encoder.simulated_fraction + distance * encoder.scaling.signed_increments_per_unit);
  encoder.simulated_fraction = moved.fraction;
  encoder.latch_counter = wrapping_sub(encoder.latch_counter, encoder.advance(moved.whole));
}

}  // namespace kvx10::gdv
