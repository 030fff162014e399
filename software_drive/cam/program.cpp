/*
 * Selects the event that makes a state change and the parameter buffer that the automat reads.
 * Masks derived from the event slots go stale when those change. Writes under lock stay out of the
 * active buffer until a permitted transition after unlocking swaps the two.
 */
#include "cam/program.hpp"

#include <algorithm>
#include <utility>

namespace kvx10::gdv {

void CamAutState::update_masks() {
  event_mask = 0;
  at_once_mask = state_end_bits;
  for (const CamAutEvent& event : events) {
    event_mask |= bit(event.code);
    if (event.attribute == EventAttribute::AtOnce) at_once_mask |= bit(event.code);
  }
  // Only a slot with two more behind it can hold the combined event. Without one, the mask is
  // made so that it is never complete.
  const auto combined = std::ranges::find(events, EventCode::Combined, &CamAutEvent::code);
  combined_mask =
      combined == events.end() ? ~EventBits{0} : bit(combined[1].code) | bit(combined[2].code);
}

const CamAutEvent* CamAutState::firing_event(EventBits status) const {
  const bool has_ended = (status & bit(EventCode::StateEnd)) != 0;
  for (const CamAutEvent& event : events) {
    // Once StateEnd is set, slots of either attribute are due and the first with a set bit wins;
    // before that, only AtOnce slots are.
    const bool is_due = has_ended || event.attribute == EventAttribute::AtOnce;
    if (is_due && (status & bit(event.code)) != 0) return &event;
  }
  return nullptr;
}

void OnlineBuffers::set_lock(LockMode mode) {
  if (std::exchange(lock, mode) == mode || mode == LockMode::Open) return;
  pending_ = mode;
  // After a swap this buffer holds the old values. Copying the active ones first keeps the next
  // swap from bringing those back.
  if (std::exchange(online_is_stale_, false)) buffers_[1 - active_] = active();
}

bool OnlineBuffers::settle(bool marked_transition) {
  if (pending_ == LockMode::Open) return true;
  if (lock != LockMode::Open) return false;
  if (pending_ == LockMode::MarkedTransition && !marked_transition) return false;
  active_ = 1 - active_;
  pending_ = LockMode::Open;
  online_is_stale_ = true;
  return true;
}

void OnlineBuffers::reset_global() {
  // The values of the states stay; reset_state sets those.
  for (CamAutParBuffer& buffer : buffers_) buffer.max_master_speed = 1.0f;
  active_ = 0;
  lock = pending_ = LockMode::Open;
  online_is_stale_ = false;
}

void OnlineBuffers::reset_state(std::size_t state, const CamAutStatePars& values) {
  for (CamAutParBuffer& buffer : buffers_) buffer.states[state] = values;
}

}  // namespace kvx10::gdv
