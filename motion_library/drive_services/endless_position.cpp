// MC_QX_InitEndlessPosition, MC_QX_InitEndlessPosKvxEnc and MC_QX_CheckEndlessPosition. None of
// them needs the drive, so they work while it is still starting.

#include <algorithm>
#include <optional>

#include <kvx10/mc/endless_position.hpp>

#include "frame/block.hpp"
#include "frame/position/endless.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Work = 10, Finished = 30 };

constexpr BlockKind<> kind_of(FbId id) {
  return {.id = id, .finished = State::Finished, .passes = 2, .network = NetworkCheck::Never};
}

Step attach_to_axis(MC_QX_InitEndlessPosition_typ& fb, McObj& axis) {
  if (!fb.DataAddress) return fail(ErrorCode::InvalidInput);
  if (is_in(fb, State::Idle)) return go_to(State::Work);

  const McObjLock lock{axis};
  if (!lock) return retry();
  if (axis.state > McAxisState::StandStill) return fail(ErrorCode::NotInThisState);
  axis.endless_valid = false;  // The frame takes no lock, and must not write to it unchecked.
  axis.endless.record = fb.DataAddress.get();
  validate_endless_position(axis);
  return done().traced();
}

/// The encoder interfaces of the drive families that number them otherwise than the library does.
struct EncoderNumbers {
  std::uint8_t first_korvex_id, last_korvex_id;
  std::uint8_t first, last;
};
constexpr EncoderNumbers encoder_numbers[] = {
    {0, 1, 2, 4},
    {5, 7, 1, 1},
    {simulated_drive_korvex_id, simulated_drive_korvex_id, 1, 4},
};
constexpr std::uint8_t korvex_id_without_external_encoder = 4;

std::optional<std::uint8_t> encoder_channel(const McObj& axis, std::uint8_t encoder) {
  const std::uint8_t id = axis.app->hardware.korvex_id;
  for (const EncoderNumbers& family : encoder_numbers) {
    if (id < family.first_korvex_id || id > family.last_korvex_id) continue;
    if (encoder < family.first || encoder > family.last) return std::nullopt;
    return static_cast<std::uint8_t>(std::max(encoder - 1, 1));
  }
  return encoder < axis.channel->encoders.size() ? std::optional{encoder} : std::nullopt;
}

Step choose_encoder(MC_QX_InitEndlessPosKvxEnc_typ& fb, const McObj& axis) {
  if (axis.is_virtual() || is_one_of(axis.app->hardware.korvex_id, software_drive_korvex_id,
                                     korvex_id_without_external_encoder)) {
    return fail(ErrorCode::NotForThisAxisType);
  }
  const auto channel = encoder_channel(axis, fb.Encoder);
  if (!channel) return fail(ErrorCode::InvalidInput);
  fb.EncoderChannel = *channel;
  return go_to(State::Work);
}

Step attach_to_encoder(MC_QX_InitEndlessPosKvxEnc_typ& fb, McObj& axis) {
  if (is_in(fb, State::Idle)) return choose_encoder(fb, axis);
  if (!fb.DataAddress) return fail(ErrorCode::InvalidInput);

  const McObjLock lock{axis};
  if (!lock) return retry();
  ExternalEncoder& encoder = axis.channel->encoders[fb.EncoderChannel];
  encoder.record = fb.DataAddress.get();
  axis.channel->encoder_attached = true;
  fb.DataValid = ValidateChecksumEndlessPosExtEnc(encoder);
  return done().traced();
}

Step examine(MC_QX_CheckEndlessPosition_typ& fb, McObj& axis) {
  const EndlessPosRecord* record = fb.DataAddress ? fb.DataAddress.get() : axis.endless.record;
  if (record == nullptr) return done();
  fb.AxisRecord = record == axis.endless.record;
  fb.DataValid = has_good_copy(*record);
  return done().traced();
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10;
using namespace kvx10::mc;

void MC_QX_InitEndlessPosition(MC_QX_InitEndlessPosition_typ* fb) {
  if (is_awake(fb)) run_block(*fb, kind_of(FbId::InitEndlessPosition), attach_to_axis);
}

void MC_QX_InitEndlessPosKvxEnc(MC_QX_InitEndlessPosKvxEnc_typ* fb) {
  if (!is_awake(fb)) return;
  run_block(*fb, kind_of(FbId::InitEndlessPosKvxEnc), attach_to_encoder);
  fb->DataValid &= fb->Done;
}

void MC_QX_CheckEndlessPosition(MC_QX_CheckEndlessPosition_typ* fb) {
  if (!is_awake(fb)) return;
  run_block(*fb, kind_of(FbId::CheckEndlessPosition), examine);
  fb->AxisRecord &= fb->Done;
  fb->DataValid &= fb->Done;
}
