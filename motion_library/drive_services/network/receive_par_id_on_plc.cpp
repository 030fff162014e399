// MC_QX_ReceiveParIDOnPLC: the controller reads what a drive sends to the other drives.

#include <kvx10/mc/network_transfer.hpp>

#include "frame/block.hpp"
#include "frame/network/master_send.hpp"
#include "frame/network/sent_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ReceiveParIDOnPLC_typ;

// There is no finished state: receive answers with stay, so the value is renewed in each further
// call until the block ends or fails.
enum class State : std::uint8_t { Idle = 0, Receiving = 9 };

constexpr BlockKind<> kind{.id = FbId::ReceiveParIDOnPLC,
                           .network = NetworkCheck::Before,
                           .ends_with_enable = true,
                           .watches_axis = true};

Obstacle check_inputs(const Instance& fb) {
  // SendChannel may be 0 up to and including send_channel_count; 0 passes because start then looks
  // the channel up by ParID.
  const bool known_mode = is_one_of(fb.Mode, ReceiveMode::Raw, ReceiveMode::Position);
  return known_mode && fb.SendChannel <= send_channel_count ? Obstacle{}
                                                            : fail(ErrorCode::InvalidInput);
}

Step start(Instance& fb, McObj& axis) {
  if (axis.channel->on_can()) return fail(ErrorCode::NotOnCanBus);
  if (fb.ParID == ParId::None && fb.SendChannel == 0) return fail(ErrorCode::InvalidInput);
  fb.ParIDValue = fb.ParID;
  if (const auto obstacle = initDone(axis)) return *obstacle;
  if (const auto obstacle = check_inputs(fb)) return *obstacle;

  // A given channel wins over the ParID. Both sources count from 1, with 0 for not found, so the
  // check for 0 must come before the subtraction: channel 3 becomes index 2, but 0 would wrap
  // around.
  const unsigned number =
      fb.SendChannel != 0 ? fb.SendChannel : FindMasterSendChannel(axis, fb.ParIDValue);
  if (number == 0) return fail(ErrorCode::InvalidInput);
  // Without the drive's send data in the controller's frame there is nothing to read.
  if (!sent_value(axis, number - 1)) return fail(ErrorCode::NoSendChannelLeft);
  fb.SendIndex = static_cast<std::uint8_t>(number - 1);
  fb.ModeValue = to_underlying(fb.Mode);
  // Sets up the following of the period before the first receive, which hands the same two fields
  // to follow_period.
  start_following(axis, {fb.PeriodBase, fb.RebaseCount});
  return go_to(State::Receiving).traced();
}

Step receive(Instance& fb, const McObj& axis) {
  // Read anew in each call, since the value can be absent later although start found it; the block
  // then ends with an error.
  const auto sent = sent_value(axis, fb.SendIndex);
  if (!sent) return fail(ErrorCode::NoSendChannelLeft);
  // Received keeps the value as sent in both modes; only Value and Fraction take the period into
  // account, and only in Position mode.
  fb.Received = *sent;
  const CyclicPosition shown = ReceiveMode{fb.ModeValue} == ReceiveMode::Position
                                   ? follow_period(axis, {fb.PeriodBase, fb.RebaseCount}, *sent)
                                   : *sent;
  fb.Value = shown.Integer;
  fb.Fraction = shown.Real;
  fb.ValidLatch = true;
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? start(fb, axis) : receive(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ReceiveParIDOnPLC(MC_QX_ReceiveParIDOnPLC_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
