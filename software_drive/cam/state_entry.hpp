// The entry of a state: it places the new section so that the slave carries on from where it is,
// and prepares the state's compensation.
#pragma once

#include <cstdint>

#include "cam/automat.hpp"

namespace kvx10::gdv {

/// Leaves the running section for state `next`, because of the event `cause`. The event status
/// bits must still be those that led to the change.
void change_state(GdvAxis& axis, CamAutData& aut, std::uint32_t next, EventCode cause);

/// Begins the start state from the section's slave offset, with the master where it is now.
void enter_start_state(GdvAxis& axis, CamAutData& aut, SlaveMotion motion);

}  // namespace kvx10::gdv
