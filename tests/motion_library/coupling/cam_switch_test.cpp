// Digital cam switches on a drive, through the library, the NC manager and the drive's function
// blocks: a track follows the position of an axis with a period of 360 units, one unit to the
// drive unit.

#include <cmath>

#include <kvx10/dfb.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

constexpr float period = 360;
constexpr float track_speed = 36;  ///< [units/s]
/// How far the position may be from a cam's edge where the output has not followed yet [units].
constexpr double edge_tolerance = 0.5;

struct Cam {
  float on, off;
};

double in_period(double position) {
  const double rest = std::fmod(position, double{period});
  return rest < 0 ? rest + period : rest;
}

/// Whether `is_on` followed the cams all the way, forward or backward, except near their edges.
struct TrackWatch {
  std::vector<Cam> cams;
  int mismatches = 0;
  int switches = 0;
  bool last = false;

  void see(double position, bool is_on) {
    const double at = in_period(position);
    bool inside = false;
    bool near_edge = false;
    for (const Cam& cam : cams) {
      inside |= at >= cam.on && at < cam.off;
      near_edge |=
          std::fabs(at - cam.on) <= edge_tolerance || std::fabs(at - cam.off) <= edge_tolerance;
    }
    if (is_on != last) ++switches;
    last = is_on;
    if (!near_edge && inside != is_on) ++mismatches;
  }
};

/// The axis on the emulated POWERLINK drive, whose I/O module 2 has the output.
struct CamSwitch : AxisRig {
  CamSwitch() {
    use_emulated_drive();
    described.with_period(static_cast<std::int32_t>(period), 1);
  }

  MC_DigitalCamSwitch_typ& cam_switch(std::initializer_list<Cam> cams) {
    MC_DigitalCamSwitch_typ inputs{
        .OutputAxis = &axis, .OutputModule = 2, .OutputNumber = 1, .EnableMask = 1};
    set_cams(inputs.Switches, cams);
    return add(MC_DigitalCamSwitch, inputs);
  }

  static void set_cams(MC_CamSwitches_typ& switches, std::initializer_list<Cam> cams) {
    switches = {};
    int index = 0;
    for (const Cam& cam : cams) {
      switches.OnPosition[index] = cam.on;
      switches.OffPosition[index] = cam.off;
      ++index;
    }
  }

  MC_ReadDigitalOutput_typ& output() {
    auto& read = add(MC_ReadDigitalOutput, {.Output = {2, 1}, .Enable = true});
    EXPECT_TRUE(run_until([&] { return read.Valid; }));
    return read;
  }

  MC_MoveVelocity_typ& move_at(float velocity) {
    auto& move = add(MC_MoveVelocity,
                     {.Velocity = std::fabs(velocity),
                      .Acceleration = 1e4f,
                      .Deceleration = 1e4f,
                      .Direction = velocity < 0 ? Direction::Negative : Direction::Positive});
    trigger(move);
    EXPECT_TRUE(run_until([&] { return move.InVelocity || move.Error; })) << Outcome::of(move);
    return move;
  }

  /// Runs for `time`, watching the output against the cams in every cycle.
  void watch(TrackWatch& track, const bool& is_on, host::Duration time) {
    const auto until = plc().now() + time;
    while (plc().now() < until) {
      run_cycles();
      track.see(axis.monitor.position, is_on);
    }
  }

  void enable(MC_DigitalCamSwitch_typ& fb) {
    fb.Enable = true;
    ASSERT_TRUE(run_until([&] { return fb.InOperation || fb.Error; })) << Outcome::of(fb);
    run_for(50ms);
    ASSERT_FALSE(fb.Error) << Outcome::of(fb);
  }
};

TEST_F(CamSwitch, TheOutputIsOnExactlyWithinTheCamsForwardAndBackward) {
  make_ready();
  auto& read = output();
  auto& fb = cam_switch({{10, 20}, {100, 200}});
  enable(fb);
  EXPECT_TRUE(fb.Busy);
  EXPECT_FALSE(fb.SwitchesLoaded);

  TrackWatch track{.cams = {{10, 20}, {100, 200}}};
  move_at(track_speed);
  watch(track, read.Value, 11s);
  EXPECT_EQ(track.mismatches, 0);
  EXPECT_GE(track.switches, 4) << "two cams, each on and off";

  track.switches = 0;
  move_at(-track_speed);
  watch(track, read.Value, 11s);
  EXPECT_EQ(track.mismatches, 0);
  EXPECT_GE(track.switches, 4);

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  EXPECT_FALSE(fb.InOperation);
  EXPECT_FALSE(fb.Error) << Outcome::of(fb);
  run_for(20ms);
  EXPECT_FALSE(read.Value);
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
}

TEST_F(CamSwitch, NewCamsTakeEffectAtThePeriodBoundary) {
  make_ready();
  auto& read = output();
  auto& fb = cam_switch({{10, 20}, {100, 200}});
  enable(fb);
  move_at(track_speed);
  ASSERT_TRUE(run_until([&] { return in_period(axis.monitor.position) > 250; }, 12s));

  set_cams(fb.Switches, {{50, 60}});
  fb.LoadSwitches = true;
  ASSERT_TRUE(run_until([&] { return fb.SwitchesLoaded || fb.Error; }, 12s)) << Outcome::of(fb);
  const double at = in_period(axis.monitor.position);
  EXPECT_TRUE(at < 5 || at > period - 5) << "loaded at " << at;

  TrackWatch track{.cams = {{50, 60}}};
  watch(track, read.Value, 11s);
  EXPECT_EQ(track.mismatches, 0);
  EXPECT_EQ(track.switches, 2);

  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 90,
                                      .Velocity = 100,
                                      .Acceleration = 1000,
                                      .Deceleration = 1000,
                                      .Direction = Direction::Positive}),
            Outcome::done());
  EXPECT_TRUE(fb.InOperation);
  EXPECT_FALSE(fb.Error) << Outcome::of(fb);
}

TEST_F(CamSwitch, AZeroMaskHoldsTheOutputOff) {
  make_ready(15);
  auto& read = output();
  auto& fb = cam_switch({{10, 20}});
  fb.EnableMask = 0;
  enable(fb);
  EXPECT_FALSE(read.Value);
  fb.EnableMask = 5;
  EXPECT_TRUE(run_until([&] { return read.Value; }, 1s));
  fb.EnableMask = 0;
  EXPECT_TRUE(run_until([&] { return !read.Value; }, 1s));
  EXPECT_TRUE(fb.InOperation);
}

TEST_F(CamSwitch, AnEmptyListSwitchesTheOutputOffAndFails) {
  make_ready(15);
  auto& read = output();
  auto& fb = cam_switch({});
  fb.Enable = true;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_FALSE(read.Value);
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
  fb.Enable = false;
  run_cycles();
  EXPECT_FALSE(fb.Error);
  EXPECT_FALSE(fb.Busy);
}

struct RefusedCase {
  const char* what;
  std::uint8_t module, number;
  float period;
};

class CamSwitchRefusal : public CamSwitch, public testing::WithParamInterface<RefusedCase> {};

TEST_P(CamSwitchRefusal, AtTheEdge) {
  power_on();
  auto& fb = cam_switch({{10, 20}});
  fb.OutputModule = GetParam().module;
  fb.OutputNumber = GetParam().number;
  fb.Switches.Period = GetParam().period;
  fb.Enable = true;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_FALSE(fb.InOperation);
}

INSTANTIATE_TEST_SUITE_P(CamSwitch, CamSwitchRefusal,
                         testing::Values(RefusedCase{"OnBoardModuleOnAModuleDrive", 1, 1, 0},
                                         RefusedCase{"OutputBeyondTen", 2, 11, 0},
                                         RefusedCase{"ModuleBeyondFour", 5, 1, 0},
                                         RefusedCase{"PeriodNoNumber", 2, 1, std::nanf("")},
                                         RefusedCase{"PeriodBeyond32Bits", 2, 1, 1e10f}),
                         [](const auto& info) { return std::string{info.param.what}; });

}  // namespace
}  // namespace kvx10::test
