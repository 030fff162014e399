/*
 * Plans the movement that brings the slave from its present speed to the ratio of a cam at the end
 * of its lead-in. The constructor fixes that target, after which one of three ways is taken: a
 * gear over given lengths, a speed transition whose missing lengths are calculated, or a ramp
 * followed online. The first two fill the work records and run them as a profile, while the third
 * leaves the section open until the ratio is reached. All of them change over to the state's
 * master on the way.
 */
#include "cam/compensation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cam/automat_errors.hpp"

namespace kvx10::gdv {
namespace {

/// A gear cannot be planned for a master that stands; units/s.
constexpr float min_master_speed = 0.1f;

}  // namespace

MasterIncrements select_master(CamAutData& aut) {
  AutomatRun& run = aut.run;
  const float before = run.master_increment();
  if (aut.state().master_entry == run.master_entry) return {before, before};

  // Must be measured before the run's master is replaced below.
  const double travelled = long_distance(aut.section.origin, run.master);
  run.master_entry = aut.state().master_entry;
  const CamAutMaster& master = aut.masters[run.master_entry];
  run.master_source = master.source;
  aut.note_bound_sources();
  run.master = aut.position_of(master.source);
  run.previous_master = master.last_position;

  const float after = run.master_increment();
  // The distance travelled is converted to the new master by the ratio of the speeds. With
  // increments of 10 before and 5 after, 40 units travelled become 20, so the origin lies 20
  // behind the new master. If the old master stood, the division is avoided and the section begins
  // at the new master's position.
  const float scale = std::abs(before) < epsilon ? 0.0f : after / before;
  aut.section.origin = advanced(run.master, -widened(scale) * travelled);
  return {before, after};
}

Compensation::Compensation(CamAutData& aut, const CycleTime& cycle, float start_ratio)
    : aut_{aut},
      section_{aut.section},
      state_{aut.state()},
      cycle_{cycle},
      start_ratio_{start_ratio} {
  const StateCam& cam = section_.cam;
  // The lead-in cannot exceed the cam: 500 on a cam of 360 becomes 360, and a negative cam length
  // gives 0.
  const std::int32_t lead_in = std::min(state_.lead_in, std::max(cam.master_length(), 0));
  section_.lead_in = {lead_in, cam.value(lead_in)};
  end_ratio_ = cam.ratio(lead_in);
}

void Compensation::calc_compgear(double master_length, double slave_length) {
  master_length = limited_master_length(master_length);
  slave_length = limited_slave_length(slave_length);
  const CompGearPars gear = select_ma_v(master_length, slave_length);
  const auto records = std::span{aut_.work.records}.first<gear_sections>();
  if (init_compgear(gear, records) != GearLimit::None) {
    // An exceeded limit is only reported; the profile runs all the same.
    write_error_once(aut_, OnceError::CompensationLimits);
  }
  run_work_profile(gear_sections, master_length, slave_length);
}

void Compensation::start_transition(TransitionBy type, double master_length, double slave_length) {
  const CompGearPars gear = select_ma_v(master_length, slave_length);
  const auto records = std::span{aut_.work.records}.first<transition_sections>();
  const SpeedTransition transition = init_compgear_v(type, gear, records);
  if (transition.exceeded != GearLimit::None) write_error_once(aut_, OnceError::CompensationLimits);

  // A given master distance is kept as it is; otherwise the length comes from the planned ramp.
  if (type != TransitionBy::MasterDistance) master_length = widened(transition.master_length);
  slave_length = widened(transition.slave_length);
  // Brings the length back to a whole number after the calculation in float.
  if (type == TransitionBy::SlaveDistance) slave_length = std::round(slave_length);
  // The lengths follow from the ramp, so their limits can only be reported.
  limited_master_length(master_length);
  limited_slave_length(slave_length);
  run_work_profile(transition_sections, master_length, slave_length);
}

void Compensation::start_online_speed() {
  const MasterIncrements increments = select_master(aut_);
  // The start speed is in slave units per cycle: a ratio of 2 and an increment of 10 give 20.
  init_compgear_onl_v({.speed = start_ratio_ * increments.before}, increments.after);
}

void Compensation::init_compgear_onl_v(SlaveMotion motion, float master_increment) {
  section_.online_speed = {motion, end_ratio_, master_increment, state_.limits, cycle_};
  section_.type = CamType::Compensation;
  section_.follows_online_speed = true;
  // No distance reaches this end, so the section lasts until cyc_onl_v_function sets the length on
  // reaching the ratio.
  section_.master_length = std::numeric_limits<double>::infinity();
  section_.slave_length = 0.0;
}

CompGearPars Compensation::select_ma_v(double master_length, double slave_length) {
  // Only the automat's own master has a programmed speed; any other is measured.
  const bool is_programmed = aut_.run.master_entry == 0 && state_.master_entry == 0;
  const auto speed_of = [&](float increment) {
    return is_programmed ? aut_.buffers.active().max_master_speed
                         : std::max(min_master_speed, increment / cycle_.seconds);
  };
  // This sets run.master_entry to the state's entry, so is_programmed has to be determined before
  // it.
  const MasterIncrements increments = select_master(aut_);
  return {.master_distance = static_cast<float>(master_length),
          .slave_distance = static_cast<float>(slave_length),
          .start_speed = start_ratio_ * speed_of(increments.before),
          .end_speed = end_ratio_ * speed_of(increments.after),
          .master_speed = speed_of(increments.after),
          .limits = state_.limits};
}

double Compensation::limited_master_length(double length) {
  if (length >= state_.min_master_distance) return length;
  write_error_once(aut_, OnceError::MasterDistanceAtMinimum);
  return state_.min_master_distance;
}

double Compensation::limited_slave_length(double length) {
  if (length < state_.min_slave_distance) {
    write_error_once(aut_, OnceError::SlaveDistanceAtMinimum);
    return state_.min_slave_distance;
  }
  if (length > state_.max_slave_distance) {
    write_error_once(aut_, OnceError::SlaveDistanceAtMaximum);
    return state_.max_slave_distance;
  }
  return length;
}

void Compensation::run_work_profile(std::size_t sections, double master_length,
                                    double slave_length) {
  aut_.work.close(sections, slave_length, end_ratio_);
  // The follower may still refer to the records as they were before this plan.
  section_.follower.forget();
  section_.type = CamType::Compensation;
  section_.follows_online_speed = false;
  section_.master_length = master_length;
  section_.slave_length = slave_length;
}

}  // namespace kvx10::gdv
