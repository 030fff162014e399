/*
 * Puts a cam automat's parameters back to their defaults, in one part for the global values and
 * one for each state. The first initialisation sets the owner before it runs both parts, because
 * each state takes its gear limits from the owner. Those limits are copies, which
 * init_camaut_axlim takes anew unless KeepLimits is set.
 */
#include "cam/automat_defaults.hpp"

namespace kvx10::gdv {
namespace {

void take_owners_limits(GearLimits& limits, const AutomatOwner& owner) {
  limits.max_speed = *owner.max_speed;
  limits.acceleration1 = limits.acceleration2 = *owner.max_acceleration;
}

}  // namespace

void init_glob_para(CamAutData& aut) {
  aut.set_status(AutomatStatus::Off);
  aut.function_mode = {};
  aut.settings = {};
  aut.sources = {};
  aut.run = {};
  aut.run_log = {};
  aut.reported_state = no_state;
  // Must follow the clearing of the sources and the run, so that the notes match the cleared
  // sources.
  aut.note_bound_sources();
  aut.section = {};
  aut.masters[0] = {};
  aut.start_positions = {};
  aut.triggers = {};
  for (CamAutEventPar& event : aut.event_pars) event.source = {};
  aut.buffers.reset_global();
}

void init_state_para(CamAutData& aut, std::size_t index) {
  CamAutState& state = aut.states[index] = {};
  if (index == basis_state) {
    state.cam = state.profile = cam_index::point;
    aut.set_start_master_entry(state.master_entry);
  }
  take_owners_limits(state.limits, aut.owner);
  aut.buffers.reset_state(index);
}

void init_camaut_first(CamAutData& aut, IntFlo& output, const AutomatOwner& owner) {
  aut.output = &output;
  aut.owner = owner;
  aut.message_mode.set(MessageMode::AlsoWhileReleased, owner.is_virtual);
  init_glob_para(aut);
  for (std::size_t index = 0; index < state_count; ++index) init_state_para(aut, index);
  aut.states[end_state].cam = cam_index::linear;
  // Replaces the buffer values that the loop has just given this state, so it must come after the
  // loop.
  aut.buffers.reset_state(end_state, {.master_factor = standstill_length, .slave_factor = 0});
}

void init_camaut_axlim(CamAutData& aut) {
  if (aut.function_mode.has(FunctionMode::KeepLimits)) return;
  for (CamAutState& state : aut.states) take_owners_limits(state.limits, aut.owner);
}

}  // namespace kvx10::gdv
