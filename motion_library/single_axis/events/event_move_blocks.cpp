// The three blocks of the event-move engine.

#include "single_axis/events/event_move.hpp"

namespace {

using kvx10::FbId;
using kvx10::mc::EventMotion;
using kvx10::mc::EventMoveVariant;

// Works for any block type, so the three entry points differ only in the variant they pass.
template <class Fb>
void run_event_move(Fb* fb, const EventMoveVariant& variant) {
  using namespace kvx10::mc;
  // While the block is not awake, the engine does not run at all in that call.
  if (is_awake(fb)) run_shared_engine(EventMove, *fb, variant);
}

}  // namespace

void MC_QX_EventMoveAbsolute(MC_QX_EventMoveAbsolute_typ* fb) {
  run_event_move(fb, {FbId::EventMoveAbsolute, EventMotion::Absolute});
}

void MC_QX_EventMoveAdditive(MC_QX_EventMoveAdditive_typ* fb) {
  run_event_move(fb, {FbId::EventMoveAdditive, EventMotion::Additive});
}

// The one block whose variant is not discrete.
void MC_QX_EventMoveVelocity(MC_QX_EventMoveVelocity_typ* fb) {
  run_event_move(fb, {FbId::EventMoveVelocity, EventMotion::Velocity});
}
