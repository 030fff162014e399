// Starting a cam automat, and its cycle.
#include <span>
#include <utility>

#include "axis.hpp"
#include "cam/automat.hpp"
#include "cam/automat_errors.hpp"
#include "cam/state_entry.hpp"
#include "runtime/edge_time.hpp"

namespace kvx10::gdv {
namespace {

/// One section end in every cycle, for longer than this, means that the automat cannot keep up.
constexpr std::int16_t max_consecutive_ends = 4;

/// What a master's source reports when its encoder fails; other values come from the network.
constexpr std::uint32_t encoder_failed = 1;

void take_profiles(const GdvAxis& axis, CamAutData& aut) {
  aut.profiles = axis.cam_profiles.snapshot();
  aut.new_profiles = false;
}

void rearm_errors(GdvAxis& axis, CamAutData& aut) {
  AutomatRun& run = aut.run;
  if (run.master_source.error() != 0) {
    reset_ax_pos_enc_error(axis, static_cast<ParId>(run.master_source.par_id));
  }
  aut.run_log.reported_errors = {};
  run.consecutive_ends = 0;
}

/// Whatever happened before the start is no event, except for the signals.
void forget_events(CamAutData& aut) {
  aut.run.events &= signal_bits;
  aut.run.last_slave_latch = aut.slave_latch();
  for (std::size_t i = 0; i < trigger_count; ++i) aut.triggers[i].last_time = aut.trigger_time(i);
  for (CamAutEventPar& event : aut.event_pars) event.edge.last = event.source.get();
}

void abort_with(GdvAxis& axis, CamAutData& aut, OnceError error) {
  write_error_once(aut, error);
  aut.owner.abort(axis, AutomatEnd::Aborted);
}

void read_master(CamAutData& aut) {
  AutomatRun& run = aut.run;
  run.previous_master = std::exchange(run.master, aut.position_of(run.master_source));
  if (aut.bound_sources.has(AutomatSource::SlaveFactor)) {
    aut.section.cam.source_factor = widened(aut.sources.slave_factor.get());
  }
}

/// Latches master and slave at the edge of trigger `i`, which came at `time`. Edges are rare, and
/// the cycle keeps its registers for its own work.
[[gnu::noinline]] void latch_trigger(const GdvAxis& axis, CamAutData& aut, std::size_t i,
                                     std::uint32_t time, std::int32_t slave) {
  const AutomatRun& run = aut.run;
  TriggerLatch& trigger = aut.triggers[i];
  const EdgeTime edge{axis, time, trigger.delay_us};
  trigger.master = edge.position(run.master.whole, run.previous_master.whole);
  trigger.slave = edge.position(slave, run.last_slave_latch);
  aut.raise(bit(EventCode::Trigger1 + i));
}

void watch_edges(const GdvAxis& axis, CamAutData& aut, std::int32_t slave) {
  const auto& times = aut.state().trigger_time;
  for (std::size_t i = 0; i < trigger_count; ++i) {
    const auto time = times[i].get<std::uint32_t>();
    if (std::exchange(aut.triggers[i].last_time, time) != time) {
      latch_trigger(axis, aut, i, time, slave);
    }
  }
}

/// The slave latch of every cycle is kept, so that an edge after a trigger is bound finds the
/// slave's position of the cycle before.
void watch_triggers(const GdvAxis& axis, CamAutData& aut) {
  const std::int32_t slave = aut.slave_latch();
  if (aut.binds_triggers) watch_edges(axis, aut, slave);
  aut.run.last_slave_latch = slave;
}

void watch_start_positions(CamAutData& aut) {
  const EventBits reached = aut.start_positions.watch(aut.start_master_position());
  if (reached != 0) aut.raise(reached);
}

void measure_distance(CamAutData& aut) {
  aut.section.distance = long_distance(aut.section.origin, aut.run.master);
}

/// Counts a section end in `direction`. False when that makes one too many.
bool count_section_end(AutomatRun& run, int direction) {
  const bool is_too_many = run.consecutive_ends == direction * max_consecutive_ends;
  run.consecutive_ends = static_cast<std::int16_t>(run.consecutive_ends + direction);
  return !is_too_many;
}

void finish_compensation(CamAutData& aut) {
  Section& section = aut.section;
  section.advance(section.master_length - section.lead_in.master,
                  section.slave_length - section.lead_in.slave);
  if (IntFlo& offset = section.slave_offset; section.lead_in.master != 0 && offset.fraction < 0) {
    offset = renormalised(wrapping_sub(offset.whole, 1), offset.fraction + 1.0f);
  }
  section.run_cam();
  measure_distance(aut);
}

/// The master has passed the section's end. That is rare, and the cycle keeps its registers for
/// its own work.
[[gnu::noinline]] void pass_end(CamAutData& aut) {
  CamAutState& state = aut.state();
  if (aut.section.type == CamType::Compensation) return finish_compensation(aut);
  if (aut.run.state == basis_state && !state.has_event(EventCode::StateEnd)) {
    return aut.section.advance(aut.section.master_length, 0.0);
  }
  aut.raise(bit(EventCode::StateEnd));
  if (--state.repetitions == 0) aut.raise(bit(EventCode::Count));
}

/// The basis state has no length to run back through: either way is its end.
[[gnu::noinline]] void fall_behind_basis_state(CamAutData& aut) {
  if (aut.state().has_event(EventCode::StateEnd)) {
    aut.raise(bit(EventCode::StateEnd));
  } else {
    aut.section.distance = 0.0;
  }
}

/// Raises the events of the section's two ends. False when they come too fast.
bool watch_section_ends(CamAutData& aut) {
  Section& section = aut.section;
  if (section.distance >= section.master_length) {
    if (!count_section_end(aut.run, +1)) return false;
    pass_end(aut);
  } else if (section.distance < 0.0 && aut.run.state == basis_state) {
    fall_behind_basis_state(aut);
  } else if (section.distance < 0.0 && aut.state().has_event(EventCode::NegativeStateEnd)) {
    if (!count_section_end(aut.run, -1)) return false;
    aut.raise(bit(EventCode::NegativeStateEnd));
  } else {
    aut.run.consecutive_ends = 0;
    section.distance = aut.effective(section.distance);
  }
  return true;
}

/// Whether an event has come that the running state leaves at once on. Without any event the
/// cycle does not look at the state's masks, whose line it has no other reason to read.
bool fires_at_once(const CamAutData& aut) {
  const EventBits events = aut.run.events;
  return events != 0 && (events & aut.state().at_once_mask) != 0;
}

/// Follows the first event that fires; without one the state is entered again. A change of state
/// is rare, and the cycle keeps its registers for its own work.
[[gnu::noinline]] void make_transition(GdvAxis& axis, CamAutData& aut) {
  const CamAutState& old = aut.state();
  const CamAutEvent* const fired = old.firing_event(aut.run.events);
  const CamAutEvent event = fired ? *fired : CamAutEvent{.next_state = aut.run.state};

  if (aut.buffers.settle(event.action != 0) && aut.new_profiles) take_profiles(axis, aut);
  change_state(axis, aut, event.next_state, event.code);

  for (std::size_t i = 0; i < trigger_count; ++i) {
    if (aut.state().trigger_time[i] != old.trigger_time[i]) {
      aut.triggers[i].last_time = aut.trigger_time(i);
    }
  }
  const EventBits used = event.code == EventCode::Combined ? old.combined_mask : bit(event.code);
  aut.run.events &= signal_bits & ~used;
  ++aut.run_log.transitions;
  measure_distance(aut);
}

/// Moves the slave by its speed. When that has reached the ratio, the section is given the length
/// that it has by now, so that the next cycle finds its end.
void cyc_onl_v_function(CamAutData& aut) {
  Section& section = aut.section;
  const float increment = aut.run.master_increment();
  if (aut.run.first_cycle) {
    section.online_speed.coast(increment);
  } else if (section.online_speed.follow(increment)) {
    section.master_length = section.distance;
  }
  aut.run.slave = advanced(aut.run.slave, widened(section.online_speed.speed()));
  section.slave_length = long_distance(section.slave_offset, aut.run.slave);
}

/// The output: the slave with the additive slave. Every writer of the slave leaves its fraction
/// within ±1 (both ways of moving it through `advanced`, the start and a shift through a sum), so
/// that an unbound source's 0 adds no carry; it only makes a fraction of −0 one of +0, as the sum
/// does.
IntFlo output_of(const CamAutData& aut, IntFlo slave) {
  if (aut.bound_sources.has(AutomatSource::AdditiveSlave)) return slave + aut.additive_slave();
  return {slave.whole, slave.fraction + 0.0f};
}

void move_slave(CamAutData& aut) {
  Section& section = aut.section;
  if (section.follows_online_speed) return cyc_onl_v_function(aut);
  const double x = aut.effective(section.distance);
  const double travel = section.type == CamType::Cam
                            ? section.cam.value(x, section.follower)
                            : section.follower.value(aut.work.polynomials(), x);
  aut.run.slave = advanced(section.slave_offset, travel);
}

/// A state that changes over to another master needs to know that one's speed. The master that
/// the run follows is never changed over to, so only the others are noted.
void remember_masters(CamAutData& aut) {
  if (!aut.notes_other_masters) return;  // the run's master alone
  const auto table = std::span{aut.masters}.first(1 + aut.named_masters);
  for (std::size_t entry = 0; entry < table.size(); ++entry) {
    if (entry == aut.run.master_entry) continue;
    table[entry].last_position = aut.position_of(table[entry].source);
  }
}

}  // namespace

DriveError init_camaut_start(GdvAxis& axis, CamAutData& aut, SlaveMotion motion) {
  const AutomatSettings& settings = aut.settings;
  const CamAutState& first = aut.states[settings.start_state];
  if (settings.start_state != basis_state && first.mode != CompensationMode::OnlineSpeed &&
      settings.start_distance == AutomatSettings::online_speed_start) {
    return {ErrorCode::CamStartParameterOutOfRange, ParId::AutomatCompensationMode};
  }
  take_profiles(axis, aut);
  for (CamAutState& state : aut.states) state.repetitions = 0;

  AutomatRun& run = aut.run;
  run.master_entry = first.master_entry;
  run.master_source = aut.masters[run.master_entry].source;
  aut.note_bound_sources();
  run.master = aut.position_of(run.master_source);
  aut.run_log.additive_slave_at_start = aut.additive_slave();
  run.slave = aut.section.slave_offset = *aut.output - aut.run_log.additive_slave_at_start;
  aut.run_log.transitions = 0;
  run.first_cycle = true;
  rearm_errors(axis, aut);

  aut.aim_at_start_position();
  enter_start_state(axis, aut, motion);
  forget_events(aut);
  return {};
}

void init_camaut_restart(GdvAxis& axis, CamAutData& aut, IntFlo position) {
  aut.shift_slave(position - *aut.output);
  *aut.output = position;
  rearm_errors(axis, aut);
}

void camaut_cycle(GdvAxis& axis, CamAutData& aut) {
  AutomatRun& run = aut.run;
  if (const std::uint32_t error = run.master_source.error(); error != 0) {
    return abort_with(
        axis, aut,
        error == encoder_failed ? OnceError::EncoderError : OnceError::SetPositionsMissing);
  }
  read_master(aut);
  watch_triggers(axis, aut);
  watch_start_positions(aut);
  measure_distance(aut);
  if (!watch_section_ends(aut)) return abort_with(axis, aut, OnceError::TooManyChanges);
  if (fires_at_once(aut) && !run.first_cycle) make_transition(axis, aut);

  move_slave(aut);
  *aut.output = output_of(aut, run.slave);
  run.reported_distance = static_cast<float>(aut.section.distance);
  remember_masters(aut);
  run.first_cycle = false;
}

}  // namespace kvx10::gdv
