// Homing with the hardware of a real drive: the further homing modes of the axis, and four encoders
// that can each be homed. Encoder 1 follows the motor; a test moves the others.

#include "axis.hpp"
#include "drive/parameters/extras.hpp"

namespace kvx10::host {
namespace {

using enum ParId;
using gdv::at;
using Mode = gdv::HomingMode;

constexpr std::size_t motor_encoder = 1;
constexpr float seconds_to_reference_pulse = 0.05F;

// An increment is a unit.
constexpr std::int32_t increments_per_revolution = 10'000;
constexpr std::int32_t measuring_range = 4096;  // revolutions

/// The reference marks and the block are found at once, where the axis stands.
DriveError start_axis_homing(gdv::GdvAxis& axis, std::int32_t position, Mode mode,
                             std::uint8_t bits) {
  if (is_one_of(mode, Mode::DistanceCoded, Mode::DistanceCodedCorrected, Mode::BlockByTorque)) {
    mode = mode == Mode::BlockByTorque ? Mode::Direct : Mode::Absolute;
    bits = 0;
  }
  return pass_to_kernel(axis, gdv::make_write(StartHoming, position, mode, bits));
}

void home_with_offset(HomingEncoder& encoder, std::int32_t offset) {
  encoder.position += gdv::IntFlo{wrapping_sub(offset, encoder.offset)};
  encoder.offset = offset;
  encoder.home_valid = 1;
}

void home_here(HomingEncoder& encoder) {
  const std::int32_t raw = wrapping_sub(encoder.position.whole, encoder.offset);
  home_with_offset(encoder, wrapping_sub(encoder.home_position, raw));
}

DriveError start_encoder_homing(const gdv::GdvAxis& axis, HomingEncoder& encoder,
                                std::int32_t position, Mode mode, std::uint8_t bits) {
  encoder.home_position = position;
  encoder.home_valid = encoder.cycles_to_pulse = 0;
  if (mode == Mode::Absolute) {
    home_with_offset(encoder, position);
  } else if (mode != Mode::Direct) {
    return ErrorCode::ParameterOutOfRange;
  } else if ((bits & to_underlying(gdv::HomingBit::ReferencePulse)) != 0) {
    encoder.cycles_to_pulse =
        1 + saturate<std::uint32_t>(seconds_to_reference_pulse * axis.cycle.inverse);
  } else {
    home_here(encoder);
  }
  return {};
}

/// Index 0 asks for the axis's own position encoder, which is the kernel's.
DriveError upload_position_data(gdv::GdvAxis& axis, Encoders& encoders, gdv::Upload& upload) {
  if (encoders.position_data_index == 0) {
    const gdv::ParRef own = kernel_parameters().find(axis, EncoderPositionData);
    return own.row->before_read(
        {.axis = axis, .owner = own.owner, .write = {EncoderPositionData}, .upload = &upload});
  }
  const HomingEncoder& encoder = encoders.all[encoders.position_data_index];
  const std::int32_t raw = wrapping_sub(encoder.position.whole, encoder.offset);
  const std::int32_t increments = floor_mod(raw, increments_per_revolution);
  const std::int32_t revolutions =
      wrap((std::int64_t{raw} - increments) / increments_per_revolution);
  constexpr std::int32_t load_units = increments_per_revolution;
  encoders.position_data = {increments,
                            revolutions,
                            encoder.position.whole,
                            measuring_range,
                            static_cast<std::int32_t>(encoder.load_revolutions),
                            load_units,
                            increments_per_revolution};
  upload.append(bytes_of(encoders.position_data));
  return {};
}

using EncoderRow = gdv::ParRow<HomingEncoder>;
constexpr EncoderRow encoder_rows[] = {
    EncoderRow::list_command<start_encoder_homing>(
        {VirtualEncoderStartHoming, Encoder1StartHoming, Encoder2StartHoming, Encoder3StartHoming},
        {HomingPosition, HomingMode, HomingModeBits}),
    EncoderRow::reading<&HomingEncoder::position>(
        {VirtualEncoderFilteredPosition, Encoder1Position, Encoder2Position, Encoder3Position}),
    EncoderRow::reading<&HomingEncoder::offset>(
        {None, Encoder1HomingOffset, Encoder2HomingOffset, Encoder3HomingOffset}),
    // Only encoder 2 has a ParID for it.
    EncoderRow::parameter<&HomingEncoder::load_revolutions>(
        {None, None, Encoder2LoadRevolutions, None}, ParType::UI4)
        .range(1U, static_cast<std::uint32_t>(gdv::max_integer)),
    EncoderRow::reading<&HomingEncoder::home_valid>(
        {VirtualEncoderHomePositionValid, Encoder1HomePositionValid, Encoder2HomePositionValid,
         Encoder3HomePositionValid}),
};

using Row = gdv::ParRow<Encoders>;
constexpr Row rows[] = {
    Row::list_command<start_axis_homing>(StartHoming, {HomingPosition, HomingMode, HomingModeBits}),
    Row::parameter<&Encoders::position_data_index>(EncoderPositionDataIndex).range(0U, 3U),
    Row::data_block(EncoderPositionData).upload<upload_position_data>(),
};

}  // namespace

void add_encoder_parameters(gdv::ParameterTable& table) {
  table.add<extras_of, &Extras::encoders>(rows);
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    (table.add<extras_of, &Extras::encoders, &Encoders::all, at<Index>>(encoder_rows, Index), ...);
  }(std::make_index_sequence<std::tuple_size_v<decltype(Encoders::all)>>{});
}

void run_encoders(const gdv::GdvAxis& axis, Encoders& encoders) {
  const gdv::IntFlo motor = axis.position_encoder().position;
  gdv::IntFlo& follower = encoders.all[motor_encoder].position;
  // The fraction is taken over as it is, so that no rounding error can build up.
  const std::int32_t step = wrapping_sub(motor.whole, encoders.last_motor_position.whole);
  follower = {wrapping_add(follower.whole, step), motor.fraction};
  encoders.last_motor_position = motor;

  for (HomingEncoder& encoder : encoders.all) {
    if (encoder.cycles_to_pulse != 0 && --encoder.cycles_to_pulse == 0) home_here(encoder);
  }
}

}  // namespace kvx10::host
