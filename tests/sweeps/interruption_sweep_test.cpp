// Interrupts each kind of movement at every point of its course, in every way that a machine can,
// and checks that the axis is brought to rest truthfully and can be used again.
//
// Each point starts a fresh controller, runs the movement for so many cycles, injects, drops every
// block's `Execute` or `Enable` and waits for rest. Then every block must have left `Busy`, and
// after `MC_Reset`, a new rising edge of `MC_Power` and a homing, a move must land exactly. In
// every cycle the rig watches the drive (see sweep_rig.hpp).
//
// CI sweeps a few points of each course; KVX10_SWEEP_STRIDE=1 sweeps every cycle of it, and
// KVX10_SWEEP_AT=n only the point n cycles into it.

#include <functional>
#include <sstream>

#include <gmock/gmock.h>

#include "sweeps/sweep_rig.hpp"

namespace kvx10::test {
namespace {

using testing::IsEmpty;

/// What a scenario leaves running: whether its movement has run its course.
using Course = std::function<bool()>;

struct Scenario {
  const char* name;
  Course (*start)(SweepRig&);
};

struct Injection {
  const char* name;
  void (*inject)(SweepRig&);
  void (*clear)(SweepRig&) = nullptr;  ///< Once the axis is at rest, before it is used again.
};

void set_end_switches(SweepRig& rig, bool active) {
  rig.drive().set_input(StatusBit::PositiveEndSwitch, active);
  rig.drive().set_input(StatusBit::NegativeEndSwitch, active);
}

constexpr float fast_ramp = 10000;  ///< [units/s²]

/// Counts the cycles for which `condition` has held, and tells when they are `cycles`.
Course held_for(SweepRig& rig, std::function<bool()> condition, unsigned cycles) {
  auto count = std::make_shared<unsigned>(0);
  rig.each_cycle([=] { *count = condition() ? *count + 1 : 0; });
  return [=] { return *count >= cycles; };
}

/// Clears an injected fault after so many cycles.
void after_cycles(SweepRig& rig, unsigned cycles, std::function<void()> clear) {
  rig.each_cycle([=, left = cycles]() mutable {
    if (left != 0 && --left == 0) clear();
  });
}

Course positioning(SweepRig& rig) {
  rig.make_ready();
  auto& move = rig.watched("MC_MoveAbsolute", rig.add(MC_MoveAbsolute, {.Position = 100,
                                                                        .Velocity = 1000,
                                                                        .Acceleration = fast_ramp,
                                                                        .Deceleration = fast_ramp,
                                                                        .Execute = true}));
  return [&move] { return move.Done || move.Error || move.CommandAborted; };
}

Course switch_homing(SweepRig& rig) {
  rig.power_on();
  rig.wire_reference_switch(300);
  auto& home = rig.watched("MC_Home", rig.add(MC_Home, {.Position = 5,
                                                        .HomingMode = HomingMode::ReferenceSwitch,
                                                        .Execute = true}));
  return [&home] { return home.Done || home.Error || home.CommandAborted; };
}

Course jog(SweepRig& rig) {
  rig.make_ready();
  auto& jog =
      rig.watched("MC_QX_JogVelocity", rig.add(MC_QX_JogVelocity, {.Velocity = 500,
                                                                   .Acceleration = fast_ramp,
                                                                   .Deceleration = fast_ramp,
                                                                   .Enable = true,
                                                                   .JogPositive = true}));
  after_cycles(rig, 150, [&jog] { jog.JogPositive = false; });
  return held_for(
      rig, [&jog] { return !jog.JogPositive && !jog.Jogging; }, 1);
}

Course cyclic_position(SweepRig& rig) {
  rig.make_ready();
  auto& move = rig.watched("MC_QX_MoveCyclicPosition",
                           rig.add(MC_QX_MoveCyclicPosition, {.Velocity = 1000,
                                                              .Acceleration = fast_ramp,
                                                              .Deceleration = fast_ramp,
                                                              .Enable = true}));
  auto steps = std::make_shared<int>(0);
  rig.each_cycle([&move, steps] {
    if (!move.Active || *steps == 200) return;
    ++*steps;
    move.CyclicPositionWhole = *steps / 2;
    move.CyclicPositionFraction = *steps % 2 == 0 ? 0.0f : 0.5f;
  });
  return [&move, steps] { return *steps == 200; };
}

/// The virtual axis on the same drive turns at 200 units/s as the master. The rig's `power` is
/// then the slave's.
void run_master(SweepRig& rig) {
  rig.make_ready(0, &rig.virtual_axis);
  rig.make_ready();
  auto& master = rig.add(MC_MoveVelocity, {.Axis = &rig.virtual_axis,
                                           .Velocity = 200,
                                           .Acceleration = fast_ramp,
                                           .Deceleration = fast_ramp,
                                           .Direction = Direction::Positive,
                                           .Execute = true});
  EXPECT_TRUE(rig.run_until([&master] { return master.InVelocity; }));
}

Course gear(SweepRig& rig) {
  run_master(rig);
  auto& gear = rig.watched("MC_GearIn", rig.add(MC_GearIn, {.Master = &rig.virtual_axis,
                                                            .Slave = &rig.axis,
                                                            .RatioNumerator = 1,
                                                            .RatioDenominator = 2,
                                                            .Acceleration = fast_ramp,
                                                            .Deceleration = fast_ramp,
                                                            .Execute = true}));
  return held_for(
      rig, [&gear] { return gear.InGear || gear.Error; }, 100);
}

Course cam(SweepRig& rig) {
  run_master(rig);
  rig.install_line_profile("line", 3600, 1800);
  MC_CamTableSelect_typ select{.Slave = &rig.axis, .Execute = true, .Periodic = true};
  std::string_view{"line"}.copy(select.CamTable, sizeof select.CamTable - 1);
  auto& selected = rig.add(MC_CamTableSelect, select);
  EXPECT_TRUE(rig.run_until([&selected] { return selected.Done || selected.Error; }));
  auto& cam = rig.watched("MC_CamIn", rig.add(MC_CamIn, {.Master = &rig.virtual_axis,
                                                         .Slave = &rig.axis,
                                                         .MasterScaling = 1,
                                                         .SlaveScaling = 1,
                                                         .CamTableID = selected.CamTableID,
                                                         .Execute = true}));
  return held_for(
      rig, [&cam] { return cam.InSync || cam.Error; }, 100);
}

constexpr Scenario scenarios[] = {
    {"Positioning", positioning},
    {"SwitchHoming", switch_homing},
    {"Jog", jog},
    {"CyclicPosition", cyclic_position},
    {"Gear", gear},
    {"Cam", cam},
};

constexpr Injection injections[] = {
    {"Stop",
     [](SweepRig& rig) {
       rig.watched("MC_Stop", rig.add(MC_Stop, {.Deceleration = fast_ramp, .Execute = true}));
     }},
    {"PowerOff", [](SweepRig& rig) { rig.power->Enable = false; }},
    // With both end switches active the drive stops every movement with an error.
    {"DriveError", [](SweepRig& rig) { set_end_switches(rig, true); },
     [](SweepRig& rig) { set_end_switches(rig, false); }},
    {"LostLink",
     [](SweepRig& rig) {
       rig.drive().unplug();
       after_cycles(rig, 100, [&rig] { rig.drive().plug_in(); });
     }},
    {"LostFrames", [](SweepRig& rig) { rig.drive().faults.lost_cyclic_frames = 5; }},
    {"Reboot",
     [](SweepRig& rig) {
       rig.drive().power_cycle();
       rig.expect_reboot();
     }},
};

constexpr unsigned cycles_before_release = 20;

std::string to_string(Outcome outcome) {
  std::ostringstream text;
  text << outcome;
  return text.str();
}
constexpr std::int32_t landing = 123;  ///< [drive units]

struct InterruptionSweep : SweepRig, testing::WithParamInterface<std::tuple<Scenario, Injection>> {
  /// The cycles from the start of the movement until it has run its course.
  unsigned course_length() {
    const Course course = std::get<Scenario>(GetParam()).start(*this);
    unsigned cycles = 0;
    while (!course() && cycles < 20'000) {
      run_cycles();
      ++cycles;
    }
    return cycles;
  }

  /// Runs one point of the sweep and tells what went wrong there.
  void sweep_point(unsigned at) {
    restart();
    watch();
    std::get<Scenario>(GetParam()).start(*this);
    run_cycles(at);
    std::get<Injection>(GetParam()).inject(*this);
    run_cycles(cycles_before_release);
    release_all();
    const bool at_rest = run_until(
        [&] {
          return axis.network.initialised != 0 && view().set_speed == 0 && busy_block() == nullptr;
        },
        30s);
    if (!at_rest) {
      const char* busy = busy_block();
      fail_point(at, busy == nullptr ? "the drive does not come to rest"
                                     : std::string{busy} + " stays Busy");
      return;
    }
    if (const auto clear = std::get<Injection>(GetParam()).clear) clear(*this);
    recover(at);
  }

  void recover(unsigned at) {
    bool reset = false;
    for (int attempt = 0; attempt < 3 && !reset; ++attempt) {
      reset = execute(MC_Reset) == Outcome::done();
    }
    if (!reset) return fail_point(at, "MC_Reset does not end");
    if (!run_until([&] { return axis.plcopen_state != PlcopenState::ErrorStop; })) {
      return fail_point(at, "the axis stays in ErrorStop");
    }
    power->Enable = false;
    if (!run_until([&] { return Outcome::of(*power) == Outcome::none() && !power->Busy; })) {
      return fail_point(at, "the axis cannot be switched off");
    }
    power->Enable = true;
    if (const Outcome powered = await(*power); powered != Outcome::done()) {
      return fail_point(at, "the axis cannot be powered: " + to_string(powered));
    }
    homing_expected = true;
    const Outcome homed = execute(MC_Home, {.Position = 0, .HomingMode = HomingMode::Direct});
    run_cycles(2);
    homing_expected = false;
    if (homed != Outcome::done())
      return fail_point(at, "the axis cannot be homed: " + to_string(homed));
    const auto moved = execute(MC_MoveAbsolute, {.Position = landing / float{units_factor},
                                                 .Velocity = 1000,
                                                 .Acceleration = fast_ramp,
                                                 .Deceleration = fast_ramp});
    run_cycles(2);
    if (moved != Outcome::done() || view().set_position != landing ||
        axis.monitor.position != landing) {
      std::ostringstream what;
      what << "the move lands at " << view().set_position << " (" << moved << ")";
      fail_point(at, what.str());
    }
  }

  void fail_point(unsigned at, const std::string& what) {
    findings.push_back("injected after " + std::to_string(at) + " cycles: " + what);
  }
};

TEST_P(InterruptionSweep, LeavesTheAxisAtRestTruthfullyAndReady) {
  const unsigned length = course_length();
  ASSERT_LT(length, 20'000U) << "the movement never runs its course";
  const unsigned stride = from_environment("KVX10_SWEEP_STRIDE", std::max(1U, length / 5));
  const unsigned only = from_environment("KVX10_SWEEP_AT", host::forever);
  unsigned points = 0;
  for (unsigned at = only == host::forever ? 0 : only; at <= std::min(length, only); at += stride) {
    ++points;
    const std::size_t known = findings.size();
    sweep_point(at);
    for (std::size_t i = known; i < findings.size(); ++i) {
      findings[i] = "at " + std::to_string(at) + ": " + findings[i];
    }
  }
  RecordProperty("points", static_cast<int>(points));
  RecordProperty("course_cycles", static_cast<int>(length));
  EXPECT_THAT(findings, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryCourse, InterruptionSweep,
                         testing::Combine(testing::ValuesIn(scenarios),
                                          testing::ValuesIn(injections)),
                         [](const auto& info) {
                           return std::string{std::get<Scenario>(info.param).name} +
                                  std::get<Injection>(info.param).name;
                         });

}  // namespace
}  // namespace kvx10::test
