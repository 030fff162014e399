#include "cam/state_entry.hpp"

#include <algorithm>
#include <cmath>

#include "axis.hpp"
#include "cam/compensation.hpp"

namespace kvx10::gdv {
namespace {

constexpr EventBits both_triggers = bit(EventCode::Trigger1) | bit(EventCode::Trigger2);

const CamProfile& profile_of(const CamAutData& aut, const CamAutState& state) {
  if (state.profile == cam_index::linear) return one_mod;
  return state.profile == cam_index::point ? zero_mod : *aut.profiles[state.profile];
}

/// Makes `index` the actual state and takes its values from the active buffer.
void load_state(CamAutData& aut, std::uint32_t index) {
  aut.run.state = aut.reported_state = index;
  CamAutState& state = aut.state();
  const CamAutStatePars& values = aut.buffers.active().states[index];
  aut.run_log.reported_cam = state.cam;
  aut.section.cam = {profile_of(aut, state), values.master_factor, values.slave_factor,
                     aut.slave_source_factor()};
  if (state.repetitions == 0) state.repetitions = values.initial_repetitions;
}

/// The basis state: the slave stands, from where the master is now.
void stand_still(CamAutData& aut) {
  Section& section = aut.section;
  section.cam = {};
  section.run_cam();
  section.origin = aut.run.master;
  if (!aut.state().has_event(EventCode::StateEnd)) section.master_length = standstill_length;
  aut.run_log.reported_cam = cam_index::none;
}

/// One change of state. The section still describes the state being left until the steps here
/// move it; only its cam is already the new one.
class StateChange {
 public:
  StateChange(GdvAxis& axis, CamAutData& aut, std::uint32_t next, EventCode cause)
      : axis_{axis},
        aut_{aut},
        section_{aut.section},
        cause_{cause},
        old_index_{aut.run.state},
        old_state_{aut.state()},
        old_cam_{aut.section.cam},
        values_{aut.buffers.active().states[next]} {
    if (section_.follows_online_speed) section_.master_length = section_.distance;
    load_state(aut, next);
  }

  void enter() {
    if (aut_.run.state == basis_state) return change_state_to_base();
    if (aut_.run.state == end_state) return change_state_to_terminate();
    switch (aut_.state().mode) {
      using enum CompensationMode;
      case None: return change_state_to_cam();
      case OnlyCompensation: return change_state_to_onlycomp();
      case WithCam: return change_state_to_withcam();
      case MasterLatch: return change_state_to_ma_latchpos();
      case SlaveAbsolute: return change_state_to_sl_abs();
      case SlaveLatch: return change_state_to_sl_latchpos();
      case Direct: return change_state_to_onlycomp_direct();
      case SpeedByAcceleration: return change_state_to_v_comp(TransitionBy::Acceleration);
      case SpeedByMasterDistance: return change_state_to_v_comp(TransitionBy::MasterDistance);
      case SpeedBySlaveDistance: return change_state_to_v_comp(TransitionBy::SlaveDistance);
      case OnlineSpeed: return change_state_to_onl_v();
    }
  }

 private:
  /// Distances along the master and along the slave.
  struct Lengths {
    double master = 0.0;
    double slave = 0.0;
  };

  void change_state_to_cam() {
    const bool left_backwards = !has_ended() && has_event(EventCode::NegativeStateEnd);
    // Backwards, a planned section brings the slave back to its offset; the online speed does not.
    if (!left_backwards || section_.follows_online_speed) leave_directly();
    select_master(aut_);

    const bool runs_backwards = !has_ended() && aut_.run.master_increment() < 0.0f &&
                                !aut_.function_mode.has(FunctionMode::EnterAtBeginning);
    section_.run_cam();
    if (left_backwards || runs_backwards) {
      section_.advance(-section_.master_length, -section_.slave_length);
    }
  }

  void change_state_to_base() {
    change_state_to_cam();
    if (aut_.settings.start_position_mode == StartPositionMode::AimAtBasisState) {
      aut_.aim_at_start_position();
    }
    stand_still(aut_);
  }

  void change_state_to_terminate() {
    change_state_to_cam();
    aut_.owner.abort(axis_, AutomatEnd::Finished);
  }

  void change_state_to_onlycomp() {
    const Lengths rest = leave_with_rest();
    start_gear({rest.master + values_.master_distance, rest.slave + values_.slave_distance});
  }

  void change_state_to_withcam() {
    const Lengths rest = leave_with_rest();
    const Lengths gap = between_cams();
    start_gear({rest.master + gap.master, rest.slave + gap.slave});
  }

  void change_state_to_ma_latchpos() {
    const IntFlo middle_of_cam{wrapping_add(latched_master(), values_.master_distance)};
    const Lengths rest = leave_with_rest();
    if (!has_ended()) section_.origin = aut_.run.master;
    const IntFlo from = has_ended() ? IntFlo{section_.origin.whole} : section_.origin;
    start_gear({long_distance(from, middle_of_cam) - section_.cam.master_length() / 2,
                rest.slave + between_cams().slave});
  }

  void change_state_to_sl_abs() {
    const Lengths rest = leave_with_rest();
    start_gear({rest.master + values_.master_distance,
                long_distance(section_.slave_offset, IntFlo{values_.slave_distance})});
  }

  void change_state_to_sl_latchpos() {
    const IntFlo middle_of_cam{wrapping_add(latched_slave(), values_.slave_distance)};
    const Lengths rest = leave_with_rest();
    const IntFlo from = section_.slave_offset + aut_.run_log.additive_slave_at_start;
    start_gear({rest.master + between_cams().master,
                long_distance(from, middle_of_cam) - section_.cam.slave_length() / 2});
  }

  void change_state_to_onlycomp_direct() {
    leave_directly();
    compensation().calc_compgear(values_.master_distance, values_.slave_distance);
  }

  void change_state_to_v_comp(TransitionBy type) {
    leave_directly();
    compensation().start_transition(type, values_.master_distance, values_.slave_distance);
  }

  void change_state_to_onl_v() {
    leave_directly();
    compensation().start_online_speed();
  }

  Compensation compensation() const { return {aut_, axis_.cycle, exit_ratio_}; }

  /// Here the distances reach to the start of the cam's period, and the lead-in is added.
  void start_gear(Lengths lengths) {
    Compensation gear = compensation();
    gear.calc_compgear(lengths.master + section_.lead_in.master,
                       lengths.slave + section_.lead_in.slave);
  }

  /// What is left of the state's distances when they count from the middle of the old cam to the
  /// middle of the new one.
  Lengths between_cams() const {
    const double cams =
        static_cast<double>(old_cam_.master_length()) + section_.cam.master_length();
    return {values_.master_distance - std::floor(cams / 2),
            values_.slave_distance - (old_cam_.slave_length() + section_.cam.slave_length()) / 2};
  }

  // Leaving the old section. Each way moves the origin and the slave offset to the point of
  // departure and notes the ratio there.

  bool has_event(EventCode code) const { return (aut_.run.events & bit(code)) != 0; }
  bool has_ended() const { return has_event(EventCode::StateEnd); }

  void leave_at_end() {
    section_.advance(old_cam_.master_length(), old_cam_.slave_length());
    exit_ratio_ = old_cam_.exit_ratio();
  }

  /// Leaves at the end, or else where the event happened.
  void leave_directly() {
    if (has_ended()) return leave_at_end();
    const IntFlo at = event_position();
    section_.slave_offset = advanced(section_.slave_offset, depart(at));
    section_.origin = at;
  }

  /// Leaves at the end, or else where the master is now, and tells how much of the old state
  /// is left for the compensation to cover.
  Lengths leave_with_rest() {
    if (has_ended() || old_index_ == basis_state) {
      leave_directly();
      return {};
    }
    Lengths whole{section_.master_length, section_.slave_length};
    if (section_.type == CamType::Compensation) {
      whole = {whole.master + old_cam_.master_length(), whole.slave + old_cam_.slave_length()};
    }
    const Lengths done{section_.distance, depart(aut_.run.master)};
    section_.advance(done.master, done.slave);
    return {whole.master - done.master, whole.slave - done.slave};
  }

  /// The slave's travel in the old section at master position `at`; notes the ratio there.
  double depart(IntFlo at) {
    if (section_.follows_online_speed) return depart_from_online_speed(at);
    const double x = aut_.effective(long_distance(section_.origin, at));
    if (section_.type == CamType::Cam) {
      exit_ratio_ = old_cam_.ratio(x);
      return old_cam_.value(x);
    }
    exit_ratio_ = slope_at(aut_.work.polynomials(), static_cast<float>(x));
    return value_at(aut_.work.polynomials(), x);
  }

  /// There is no profile to ask: the slave keeps its speed from the last cycle on.
  double depart_from_online_speed(IntFlo at) {
    const float increment = aut_.run.master_increment();
    exit_ratio_ = std::abs(increment) < epsilon ? 0.0f : section_.online_speed.speed() / increment;
    return section_.slave_length +
           widened(exit_ratio_) * long_distance(aut_.run.previous_master, at);
  }

  // Where the event happened.

  /// The position that a trigger latched, if a trigger is the cause.
  std::optional<std::int32_t> trigger_latch(std::int32_t TriggerLatch::*position) const {
    const std::int32_t first = aut_.triggers[0].*position;
    const std::int32_t second = aut_.triggers[1].*position;
    if (cause_ == EventCode::Trigger1) return first;
    if (cause_ == EventCode::Trigger2) return second;
    if (cause_ != EventCode::Combined || old_state_.combined_mask != both_triggers) return {};
    return wrapping_add(first, wrapping_sub(second, first) / 2);
  }

  IntFlo event_position() const {
    if (const auto latch = trigger_latch(&TriggerLatch::master)) return {*latch};
    // The start positions mean something only on the basis state's master.
    if (aut_.states[basis_state].master_entry != aut_.run.master_entry) return aut_.run.master;

    const StartPositions& positions = aut_.start_positions;
    const EventBits causes = cause_ == EventCode::Combined ? old_state_.combined_mask : bit(cause_);
    if ((causes & bit(EventCode::StartPosition)) != 0) return positions.base;
    if (const auto index = index_in_run(cause_, EventCode::RelativeStart1, relative_start_count)) {
      return positions.base + IntFlo{positions.records[1 + *index].threshold};
    }
    return aut_.run.master;
  }

  std::int32_t latched_master() const {
    const auto index = index_in_run(cause_, EventCode::EventPar1, event_par_count);
    return index && has_ended() ? aut_.event_pars[*index].master.whole : event_position().whole;
  }

  std::int32_t latched_slave() const {
    return trigger_latch(&TriggerLatch::slave).value_or(aut_.slave_latch());
  }

  GdvAxis& axis_;
  CamAutData& aut_;
  Section& section_;
  const EventCode cause_;
  const std::uint32_t old_index_;
  const CamAutState& old_state_;
  const StateCam old_cam_;
  const CamAutStatePars& values_;  ///< of the new state
  float exit_ratio_ = 0.0f;        ///< slave units per master unit where the old section is left
};

}  // namespace

void change_state(GdvAxis& axis, CamAutData& aut, std::uint32_t next, EventCode cause) {
  StateChange{axis, aut, next, cause}.enter();
}

void enter_start_state(GdvAxis& axis, CamAutData& aut, SlaveMotion motion) {
  Section& section = aut.section;
  load_state(aut, aut.settings.start_state);
  section.origin = aut.run.master;
  if (aut.run.state == basis_state) return stand_still(aut);
  if (aut.settings.start_distance == AutomatSettings::online_speed_start) {
    return Compensation{aut, axis.cycle, 0.0f}.init_compgear_onl_v(motion, 0.0f);
  }
  section.run_cam();
  // Beyond the period's end the slave would have to jump to be on its cam.
  const double distance = std::min<double>(aut.settings.start_distance, section.master_length);
  section.advance(-distance, -section.cam.value(distance));
}

}  // namespace kvx10::gdv
