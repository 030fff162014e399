/*
 * Works out the time between a drive's set positions and enlarges a gear ratio until its master
 * side covers two such cycles.
 */
#include "frame/position/gear_factors.hpp"

#include <algorithm>
#include <cmath>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

double drive_cycle_time(const McObj& axis) {
  constexpr double hardware_cycle_time = 0.0004;
  const bool runs_on_controller =
      is_one_of(axis.app->hardware.korvex_id, software_drive_korvex_id, simulated_drive_korvex_id);
  return runs_on_controller ? nc_mod_of(axis).network_cycle_us / 1e6 : hardware_cycle_time;
}

std::optional<GearFactors> CalculateGearFactors(const McObj& slave, float master_speed,
                                                GearFactors ratio) {
  const double travel = std::max(2 * double{master_speed} * drive_cycle_time(slave), 1.0);
  // At 100000 units/s and 0.0004 s, `travel` is 80; a ratio of 30 to 7 is scaled by 3 and becomes
  // 90 to 21.
  const double scale = std::ceil(travel / ratio.master);
  const double master = scale * ratio.master;
  const double follower = scale * ratio.slave;
  if (ratio.master == 0 || !fits(travel) || !fits(master) || !fits(follower)) return std::nullopt;
  return GearFactors{saturate(master), saturate(follower)};
}

}  // namespace kvx10::mc
