// The compensation part of a state: it takes the slave from the section's origin onto the
// state's cam.
#pragma once

#include "cam/automat.hpp"

namespace kvx10::gdv {

/// The last step of the master, before and after a state has chosen its own.
struct MasterIncrements {
  float before;
  float after;
};

/// Changes over to the actual state's master if that is another one. What the master has
/// travelled in the section is converted by the ratio of the two masters' speeds.
MasterIncrements select_master(CamAutData& aut);

/// Sets up the compensation of the actual state in its section. Distances are in units.
class Compensation {
 public:
  /// Places the lead-in. The slave arrives with `start_ratio` units per master unit.
  Compensation(CamAutData& aut, const CycleTime& cycle, float start_ratio);

  /// A gear over both distances, as far as the state's limits allow them.
  void calc_compgear(double master_length, double slave_length);

  /// A single ramp to the cam's ratio; `type` says which distance, if any, it has to meet.
  void start_transition(TransitionBy type, double master_length, double slave_length);

  void start_online_speed();
  void init_compgear_onl_v(SlaveMotion motion, float master_increment);

 private:
  CompGearPars select_ma_v(double master_length, double slave_length);
  double limited_master_length(double length);
  double limited_slave_length(double length);
  void run_work_profile(std::size_t sections, double master_length, double slave_length);

  CamAutData& aut_;
  Section& section_;
  const CamAutState& state_;
  const CycleTime& cycle_;
  float start_ratio_;
  float end_ratio_;
};

}  // namespace kvx10::gdv
