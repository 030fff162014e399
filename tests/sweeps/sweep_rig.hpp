// A controller whose axis runs on an emulated drive, watched in every cycle as a machine builder
// would watch it: the drive's set position never steps faster than the axis may go, and the axis
// never shows that it stands while the drive still moves it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <kvx10/cam_profile.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {

/// A seed, a stride or a count that an environment variable may set for a longer run.
inline unsigned from_environment(const char* name, unsigned otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 0))
                                          : otherwise;
}

/// What the drive shows of its axis, read past the bus.
struct DriveView {
  std::int32_t set_position = 0;  ///< [drive units]
  float set_speed = 0;            ///< [drive units/s]
  bool controller_on = false;
  bool homed = false;
  bool homing = false;
};

/// The axis `axis` on channel 0 of the emulated drive at node 1, with a virtual axis on the same
/// drive as the master of its couplings.
class SweepRig : public AxisRig {
 public:
  static constexpr float max_speed = 2000;  ///< [units/s] of the axis, and of the virtual axis.

  SweepRig();

  /// Every cycle from now on is watched. What it finds is in `findings`. Call it after each start
  /// of the controller, before the blocks are added.
  void watch();

  /// A switch that the drive reads high from `switch_from` [drive units] on.
  void wire_reference_switch(std::int32_t switch_from);

  void install_line_profile(const char* name, std::uint32_t period, float rise);

  /// The blocks whose `Execute` or `Enable` the sweep drops, and whose `Busy` it waits for.
  template <class Fb>
  Fb& watched(const char* name, Fb& fb) {
    if constexpr (requires { fb.Execute; }) {
      watched_.push_back({name, &fb.Execute, &fb.Busy});
    } else {
      watched_.push_back({name, &fb.Enable, &fb.Busy});
    }
    return fb;
  }

  void release_all() {
    for (const Watched& each : watched_) *each.input = false;
  }
  /// The first block that is still `Busy`, or null.
  [[nodiscard]] const char* busy_block() const {
    for (const Watched& each : watched_) {
      if (*each.busy) return each.name;
    }
    return nullptr;
  }

  DriveView view();

  /// The drive was restarted in this cycle: its set position starts afresh.
  void expect_reboot() { reboot_expected_ = true; }
  /// While set, a homing may shift the set position.
  bool homing_expected = false;

  std::vector<std::string> findings;

  using AxisRig::add;
  using AxisRig::axis;
  using AxisRig::drive;
  using AxisRig::each_cycle;
  using AxisRig::make_ready;
  using AxisRig::plc;
  using AxisRig::power;
  using AxisRig::power_on;
  using AxisRig::run_cycles;
  using AxisRig::run_for;
  using AxisRig::run_until;
  using AxisRig::virtual_axis;

 private:
  void check_cycle();
  void note(const std::string& finding);

  struct Watched {
    const char* name;
    bool* input;
    const bool* busy;
  };
  std::vector<Watched> watched_;
  DriveView last_{};
  bool have_last_ = false;
  bool reboot_expected_ = false;
  unsigned standing_yet_moving_ = 0;
  std::uint64_t cycle_ = 0;
};

}  // namespace kvx10::test
