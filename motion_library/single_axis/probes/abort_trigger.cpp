// MC_AbortTrigger: frees a trigger slot, and so ends the touch probe that holds it.

#include <kvx10/mc/touch_probe.hpp>

#include "frame/block.hpp"
#include "single_axis/probes/trigger_slots.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_AbortTrigger_typ;

enum class State : std::uint8_t { Idle = 0, Free = 1, Ended = 10 };

constexpr BlockKind<> kind{.id = FbId::AbortTrigger, .finished = State::Ended};

Step free_slot(const Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  const std::uint8_t number = fb.TriggerInput.TriggerSlot;
  // Checked before the number is used to pick a slot. It comes straight from the input, without a
  // copy.
  if (!is_trigger_slot(number)) return fail(ErrorCode::TriggerInputInvalid);
  TriggerSlot& slot = trigger_slot(axis, number);
  // A slot that nobody holds is reported as an error, so a second abort of the same probe fails.
  if (slot.owner == TriggerSlot::free) return fail(ErrorCode::TouchProbeNotEnabled);
  // This is the whole abort. The probe is not called; it loses the slot because the owner has
  // changed.
  slot.owner = TriggerSlot::free;
  return done().traced();
}

Step pass(Instance& fb, McObj& axis) {
  return is_in(fb, State::Idle) ? go_to(State::Free) : free_slot(fb, axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_AbortTrigger(MC_AbortTrigger_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
