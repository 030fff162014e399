// MC_QX_ConfigPowerStageCheck: one parameter, sent as a list that may hold the library's ParIDs.

#include <kvx10/mc/drive_diagnosis.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_ConfigPowerStageCheck_typ;

enum class State : std::uint8_t {
  Idle = 0,
  AwaitAxis = 1,
  Send = 2,
  AwaitList = 3,
  Finished = 200
};

constexpr BlockKind<ListLock> kind{
    .id = FbId::ConfigPowerStageCheck, .finished = State::Finished, .edge_ends_error = true};

// Only a disabled, real axis on a hardware drive is accepted. The test mode is copied here, so
// changes at the input while the block waits have no effect.
Step start(Instance& fb, const McObj& axis) {
  if (axis.app->on_software_drive() || axis.is_virtual()) {
    return fail(ErrorCode::NotForThisAxisType);
  }
  if (axis.state != McAxisState::Disabled) return fail(ErrorCode::NotInThisState);
  fb.TestModeValue = fb.TestMode;
  return go_to(State::AwaitAxis);
}

// Member n becomes bit n: with members 0 and 2 set the word is 1 + 4 = 5.
std::uint32_t test_word(const PowerStageTestMode& mode) {
  std::uint32_t word = 0;
  for (std::size_t bit = 0; bit < std::size(mode.Member); ++bit) {
    if (mode.Member[bit]) word |= 1U << bit;
  }
  return word;
}

Step send(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  // Nothing has been sent at this point, so a retry builds the same word again from the stored
  // test mode.
  if (!list) return retry();
  fb.TestWord = test_word(fb.TestModeValue);
  list.add(ParId::MotorTestMode, fb.TestWord);
  const bool sent = list.send(kind.id, {.library = true, .held_back = 1});
  return sent ? next_call(State::AwaitList) : retry();
}

// Polls under the axis's lock and tries again without it. Both unsuccessful outcomes of the list
// are reported as the same error.
Step await_test_mode(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  constexpr Step failed = fail(ErrorCode::ParListTransferFailed);
  return await_list(axis, fb.ListKey, done(), failed, failed);
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    // Goes on to Send only when initDone has no objection. Otherwise its step decides.
    case State::AwaitAxis: return initDone(axis).value_or(go_to(State::Send));
    case State::Send: return send(fb, axis);
    case State::AwaitList: return await_test_mode(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_ConfigPowerStageCheck(MC_QX_ConfigPowerStageCheck_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
