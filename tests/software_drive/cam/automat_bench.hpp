// A simulated axis whose cam automat, or whose virtual axis's, a test programs by ParID.
#pragma once

#include <kvx10/cam_profile.hpp>

#include "cam/automat.hpp"
#include "motion/generator.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {

enum class Slave { Axis, VirtualAxis };

/// An event slot: the type, the attribute and the next state, as they are written.
struct Slot {
  static constexpr int start_position = 10, count = 11, state_end = 12, negative_end = 13,
                       combined = 15, event_par1 = 16, trigger1_rising = 20, relative_start1 = 41,
                       signal1 = 91;
  static constexpr int at_once = 0, at_end = 12;

  int type;
  int attribute;
  int next;
};

struct StateSetup {
  std::uint16_t cam = cam_index::linear;
  std::int32_t master_factor = 1000;
  std::int32_t slave_factor = 1000;
  gdv::CompensationMode mode = gdv::CompensationMode::None;
  std::int32_t master_distance = 1;
  std::int32_t slave_distance = 0;
  std::vector<Slot> slots;
};

/// y = 0.0005 x² over a master period of 1000.
inline constexpr CamProfileData parabola{1000, 500, 1, {{{.A2 = 0.0005f, .SectionEnd = 1000}}}};

DriveError download_profile(BenchAxis& axis, int index, const CamProfileData& profile);

/// The axis is switched on and homed at 0. The master is user variable 1; from the start on it
/// gains `master_speed` before every cycle. Programming takes no time.
class AutomatBench : public DriveBench {
 public:
  explicit AutomatBench(Slave slave = Slave::Axis, std::int32_t first_master = 0);

  // These take the ParIDs of the axis's automat, and use the virtual axis's where that is meant.
  DriveError try_put(ParId id, auto value) { return poke(own(id), value); }
  void put(ParId id, auto value) { EXPECT_EQ(try_put(id, value), ok) << to_underlying(id); }
  double get(ParId id) { return peek(own(id)); }

  /// Both leave the state selected.
  void program(int state, const StateSetup& setup);
  void program_slots(int state, const std::vector<Slot>& slots);

  void start(int state);
  void run_to(std::int32_t position);
  std::vector<DriveError> errors();

  std::int32_t master;
  std::int32_t master_speed = 1;
  double slave = 0;                 ///< its set position, with the fraction
  double slave_speed = 0;           ///< in the last cycle
  double largest_speed_change = 0;  ///< from one cycle to the next

 private:
  ParId own(ParId id) const;

  Slave kind_;
  gdv::PositionSource output_;
};

}  // namespace kvx10::test
