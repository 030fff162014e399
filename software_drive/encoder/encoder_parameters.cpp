// The parameters of the two encoders, with the homing of encoder 2 and the position data block.

#include "axis.hpp"
#include "encoder/encoder.hpp"

namespace kvx10::gdv {
namespace {

// Offers the settings and readings of both encoders as parameters, homes encoder 2 without a
// movement and builds the position data block. The rows also trigger what a write entails: a new
// scaling recomputes the factors and drops the homing, a new filter time restarts the filter.
// Homing works through the offset, either at once or from a cyclic function that waits for a
// reference pulse. The rows common to both encoders are registered twice, and the index given
// there selects the ID from each pair.
constexpr std::uint32_t max_scaling = max_integer;
constexpr float max_filter_time = 1000;
constexpr float max_extrapolation_time = 1;

enum class EncoderHoming : std::uint8_t { Direct = 0, Absolute = 5 };
constexpr std::uint8_t on_reference_pulse = 0x8;

// A new scaling moves the position that the loop may be following, so the position encoder takes
// it only with the controller off; the other encoder takes it at any time.
DriveError check_encod_wr(const GdvAxis& axis, const GdvEncoder& encoder) {
  if (&encoder != &axis.position_encoder() || axis.controller.is_off()) return {};
  return ErrorCode::NotWritableWhileControllerOn;
}

void gdv_wr_enc_measurement_length(GdvAxis& axis, GdvEncoder& encoder, std::uint32_t increments) {
  encoder.range.set(increments);
  gdv_calc_parameter_EncIf(axis, encoder);
}

/// The present position is `beyond` units past the home position.
void lreg23_delta_position(const GdvAxis& axis, GdvEncoder& encoder, float beyond) {
  // With home position 1000, 20 units beyond it and an actual position of 350, the position
  // becomes 1020 and the offset grows by 670, so the next read of the raw count agrees.
  const IntFlo position = IntFlo{encoder.home_position} + beyond;
  encoder.offset += position - encoder.position;
  encoder.position = position;
  restart_filter(axis, encoder);
  encoder.set_homed(true);
}

void await_reference_pulse(GdvAxis& axis, GdvEncoder& encoder) {
  // A pulse that comes while the encoder is in error is ignored, and the search goes on.
  if (encoder.reference_pulse == 0 || encoder.in_error != 0) return;
  lreg23_delta_position(axis, encoder, encod_ref_delta_pos(encoder));
  // The first usable pulse ends the search; otherwise each further pulse would home again.
  axis.cyclic.delete_cycsysfct(encoder.pulse_search);
}

void home_absolute(GdvAxis& axis, GdvEncoder& encoder) {
  // The revolutions are taken afresh and the offset is replaced, not added to, so repeating the
  // command with the motor at rest gives the same position.
  get_pos_revo_sum(axis, encoder);
  encoder.offset = {encoder.home_position};
  read_act_position(encoder);
  restart_filter(axis, encoder);
  encoder.set_homed(true);
}

DriveError cmd_encod_homing(GdvAxis& axis, GdvEncoder& encoder, std::int32_t position,
                            EncoderHoming mode, std::uint8_t mode_bits) {
  // Comes before the checks: a refused command also ends a running search and leaves the encoder
  // not homed.
  axis.cyclic.delete_cycsysfct(encoder.pulse_search);
  encoder.home_position = position;
  encoder.set_homed(false);
  // Only 0 and 0x8 pass; 0x9 is refused. In `Absolute` mode the bit is accepted but has no effect.
  if ((mode_bits & ~on_reference_pulse) != 0) return ErrorCode::ParameterOutOfRange;
  if (enc_chk_warning(axis, encoder)) return ErrorCode::HomingEncoderError;

  if (mode == EncoderHoming::Absolute) {
    home_absolute(axis, encoder);
  } else if (mode != EncoderHoming::Direct) {
    return ErrorCode::ParameterOutOfRange;
  } else if (mode_bits == on_reference_pulse) {
    // The command is answered at once, while the encoder stays not homed until the pulse has come.
    axis.cyclic.enter_cycsysfct_front<await_reference_pulse>(encoder.pulse_search, encoder);
  } else {
    lreg23_delta_position(axis, encoder, 0);
  }
  return {};
}

/// Index 0 asks for whichever encoder the position loop uses.
DriveError upload_position_data(GdvAxis& axis, EncoderReports& reports, Upload& upload) {
  const std::uint32_t index = reports.position_data_index;
  // Index 1 and 2 name the encoders directly, so 2 reads `encoders[1]`; the row keeps the index
  // within 0 to 2.
  GdvEncoder& encoder = index == 0 ? axis.position_encoder() : axis.encoders[index - 1];
  // The loop may be following its own set position instead, and then it uses no encoder.
  if (index == 0 && axis.loop.feedback != &encoder.position) {
    return {ErrorCode::NecessaryParameterInvalid, ParId::ActualPositionSource};
  }
  if (enc_chk_warning(axis, encoder)) return ErrorCode::PositionDataEncoderError;

  const EncoderScaling& scaling = encoder.scaling;
  reports.position_data = {to_word(encoder.increments),     to_word(encoder.revolutions),
                           to_word(encoder.position.whole), encoder.range.revolutions,
                           to_word(scaling.revolutions),    to_word(scaling.units),
                           to_word(scaling.increments),     scaling.reversed};
  upload.append(bytes_of(reports.position_data));
  return {};
}

using Row = ParRow<GdvEncoder>;
using enum ParId;

template <auto Factor>
constexpr Row scaling_row(ParIds ids) {
  // `then` runs once the value is stored, so the factors come from the new value. The permitted
  // values are left to each row.
  return Row::parameter<&GdvEncoder::scaling, Factor>(ids)
      .template guard<check_encod_wr>()
      .template then<ink_einh_berechnung>();
}

template <float PositionFilter::*Time>
constexpr Row filter_row(ParIds ids, float max) {
  return Row::parameter<&GdvEncoder::filter, Time>(ids)
      .range(0.0f, max)
      .template then<restart_filter>();
}

constexpr Row increments_row(ParId id) {
  // Has a writer of its own, as the increments may change only together with a reset of the count.
  // The controller condition is left to the row, and only encoder 1 sets it.
  return Row::parameter<&GdvEncoder::scaling, &EncoderScaling::increments>(id)
      .range(1U, max_scaling)
      .writer<enc_set_inc>();
}

// Each pair names the ID for encoder 1 first and that for encoder 2 second, matching the indices 0
// and 1 at registration.
constexpr Row rows_of_both[] = {
    Row::reading<&GdvEncoder::position>({Encoder1Position, Encoder2Position}),
    Row::reading<&GdvEncoder::filtered_position>(
        {Encoder1FilteredPosition, Encoder2FilteredPosition}),
    Row::reading<&GdvEncoder::increments>({Encoder1RevolutionPosition, Encoder2RevolutionPosition}),
    Row::reading<&GdvEncoder::reference_pulse>({Encoder1ReferencePulse, Encoder2ReferencePulse}),
    Row::reading<&GdvEncoder::range, &CountingRange::revolutions>(
        {Encoder1MeasuringRange, Encoder2MeasuringRange}),

    scaling_row<&EncoderScaling::units>({LoadUnits, Encoder2LoadUnits}).range(1U, max_scaling),
    scaling_row<&EncoderScaling::revolutions>({LoadMotorRevolutions, Encoder2LoadRevolutions})
        .range(1U, max_scaling),
    scaling_row<&EncoderScaling::reversed>({CountDirection, Encoder2CountDirection})
        .one_of<0, 255>(),
    filter_row<&PositionFilter::filter_time>({Encoder1FilterTime, Encoder2FilterTime},
                                             max_filter_time),
    filter_row<&PositionFilter::extrapolation_time>(
        {Encoder1ExtrapolationTime, Encoder2ExtrapolationTime}, max_extrapolation_time),
    Row::parameter<&GdvEncoder::range, &CountingRange::as_written>(
        {Encoder1CountingRange, Encoder2CountingRange})
        .controller_off_only()
        .writer<gdv_wr_enc_measurement_length>(),
};

constexpr Row rows_of_first[] = {
    increments_row(Encoder1Increments).controller_off_only(),
    Row::reading<&GdvEncoder::homing_status>(HomePositionValid),
};

constexpr Row rows_of_second[] = {
    increments_row(Encoder2Increments),
    Row::reading<&GdvEncoder::fault>(Encoder2InterfaceStatus),
    Row::reading<&GdvEncoder::in_error>(Encoder2ErrorState),
    Row::reading<&GdvEncoder::home_valid>(Encoder2HomePositionValid),
    Row::reading<&GdvEncoder::offset>(Encoder2HomingOffset),
    Row::reading<&GdvEncoder::filtered_position, &IntFlo::fraction>(
        Encoder2FilteredPositionFraction),
    Row::list_command<cmd_encod_homing>(Encoder2StartHoming,
                                        {HomingPosition, HomingMode, HomingModeBits}),

    // What only the encoder cards of other drives have.
    Row::accepted(Encoder2SsiDataBits),
    Row::accepted(Encoder2CrcPolynomial),
    Row::accepted(Encoder2Type).writer<err_resp>(),
    Row::accepted(Encoder2IgnoreCheck).writer<err_resp>(),
    Row::accepted(Encoder2IncrementalMode).writer<err_resp>(),
    Row::accepted(Encoder2Command).writer<err_resp>(),
    Row::accepted(Encoder2SerialPhaseShift).writer<err_resp>(),
    Row::constant<0>(Encoder2Diagnosis1),
    Row::constant<0>(Encoder2Diagnosis2),
    Row::constant<0>(Encoder2Diagnosis3),
    Row::constant<0>(Encoder2Diagnosis4),
    Row::constant<0>(Encoder2Diagnosis5),
    Row::constant<0>(Encoder2Diagnosis6),
    Row::constant<0>(Encoder2Diagnosis7),
    Row::constant<0>(Encoder2Diagnosis8),
    Row::constant<0>(Encoder2Diagnosis9),
    Row::constant<0>(Encoder2Diagnosis10),
    Row::constant<0>(Encoder2Diagnosis11),
    Row::constant<0>(Encoder2Diagnosis12),
    Row::constant<0>(Encoder2Diagnosis13),
};

using ReportRow = ParRow<EncoderReports>;
// The upload takes the encoder from the last index written, or 0 if there was none.
constexpr ReportRow report_rows[] = {
    ReportRow::reading<&EncoderReports::homing_offset>(HomingOffset),
    ReportRow::parameter<&EncoderReports::position_data_index>(EncoderPositionDataIndex)
        .write_only()
        .range(0U, 2U),
    ReportRow::data_block(EncoderPositionData).upload<upload_position_data>(),
};

}  // namespace

void add_encoder_parameters(ParameterTable& table) {
  table.add<&GdvAxis::encoders, at<0>>(rows_of_both, 0);
  table.add<&GdvAxis::encoders, at<1>>(rows_of_both, 1);
  table.add<&GdvAxis::encoders, at<0>>(rows_of_first);
  table.add<&GdvAxis::encoders, at<1>>(rows_of_second);
  table.add<&GdvAxis::encoder_reports>(report_rows);
}

}  // namespace kvx10::gdv
