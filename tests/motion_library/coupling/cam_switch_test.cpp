// Digital cam switches on a drive, through the library, the NC manager and the drive's function
// blocks: a track follows the position of an axis with a period of 360 units, one unit to the
// drive unit.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <kvx10/dfb.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// One turn takes 360 / 36 = 10 s. The watches of 11 s therefore cover 396 units, a full turn and a
// little more, whatever position they begin at.
constexpr float period = 360;
constexpr float track_speed = 36;  ///< [units/s]
/// How far the position may be from a cam's edge where the output has not followed yet [units].
constexpr double edge_tolerance = 0.5;

// The output is on from `on` up to but not including `off`.
struct Cam {
  float on, off;
};

/// The record that a load went to, and the number of cams that the drive has for it.
struct Loaded {
  unsigned record, cams;
  friend bool operator==(Loaded, Loaded) = default;
};

// std::fmod keeps the sign of its first argument, so a position behind zero needs the period
// added: -10 gives -10 and then 350. Without this a backward move would match no cam.
double in_period(double position) {
  const double rest = std::fmod(position, double{period});
  return rest < 0 ? rest + period : rest;
}

/// Whether `is_on` followed the cams all the way, forward or backward, except near their edges.
struct TrackWatch {
  // Tests name only the cams and let the counters start at zero. As `last` starts as false, an
  // output that is on at the first look counts as one switch.
  std::vector<Cam> cams;
  int mismatches = 0;
  int switches = 0;
  bool last = false;

  // Takes one sample. With a cam from 10 to 20 and the output still off, position 10.3 is forgiven
  // because it lies within 0.5 of the edge, while 10.6 counts as a mismatch.
  void see(double position, bool is_on) {
    const double at = in_period(position);
    bool inside = false;
    bool near_edge = false;
    for (const Cam& cam : cams) {
      inside |= at >= cam.on && at < cam.off;
      near_edge |=
          std::fabs(at - cam.on) <= edge_tolerance || std::fabs(at - cam.off) <= edge_tolerance;
    }
    // Switches are counted near the edges as well, so an output that flickers there is found by
    // the count although the comparison forgives it.
    if (is_on != last) ++switches;
    last = is_on;
    if (!near_edge && inside != is_on) ++mismatches;
  }
};

struct CamSwitchRig : AxisRig {
  // The block is added with its inputs but not enabled, so a test can still change axis, mask or
  // output before the first call that matters.
  MC_DigitalCamSwitch_typ& cam_switch(std::initializer_list<Cam> cams) {
    MC_DigitalCamSwitch_typ inputs{
        .OutputAxis = &axis, .OutputModule = 2, .OutputNumber = 1, .EnableMask = 1};
    set_cams(inputs.Switches, cams);
    return add(MC_DigitalCamSwitch, inputs);
  }

  static void set_cams(MC_CamSwitches_typ& switches, std::initializer_list<Cam> cams) {
    // Clears the whole list first: a shorter list must not keep cams of a longer one, and the
    // entries left at zero mark its end. This also sets the period in the list back to zero, so a
    // test that wants one sets it afterwards.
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
    // A function with a return value cannot use the fatal ASSERT macros, hence EXPECT here and in
    // move_at.
    EXPECT_TRUE(run_until([&] { return read.Valid; }));
    return read;
  }

  MC_MoveVelocity_typ& move_at(float velocity) {
    // The block takes the speed without a sign, and the sign selects the direction. At 1e4
    // units/s² a speed of 36 is reached within about 4 ms, so the ramp hardly takes part in the
    // watch.
    auto& move = add(MC_MoveVelocity,
                     {.Velocity = std::fabs(velocity),
                      .Acceleration = 1e4f,
                      .Deceleration = 1e4f,
                      .Direction = velocity < 0 ? Direction::Negative : Direction::Positive});
    trigger(move);
    EXPECT_TRUE(run_until([&] { return move.InVelocity || move.Error; })) << Outcome::of(move);
    return move;
  }

  /// A track's watch and the output that it checks.
  struct Watched {
    // Both members are references: the watch writes its counts into the test's own object and
    // reads the output anew after each cycle instead of a value copied at the start.
    TrackWatch& track;
    const bool& is_on;
  };

  /// Runs for `time`, watching each output against its cams in every cycle.
  void watch(std::initializer_list<Watched> tracks, host::Duration time) {
    const auto until = plc().now() + time;
    while (plc().now() < until) {
      // The cycle comes before the look, so the position and the output of one sample belong to
      // the same cycle.
      run_cycles();
      for (const auto& watched : tracks) watched.track.see(axis.monitor.position, watched.is_on);
    }
  }

  void watch(TrackWatch& track, const bool& is_on, host::Duration time) {
    watch({{track, is_on}}, time);
  }
};

/// The axis on the emulated POWERLINK drive, whose I/O module 2 has the output.
struct CamSwitch : CamSwitchRig {
  // The drive and the period are part of the setup and have to be fixed before a test makes the
  // axis ready.
  CamSwitch() {
    use_emulated_drive();
    described.with_period(static_cast<std::int32_t>(period), 1);
  }

  void enable(MC_DigitalCamSwitch_typ& fb) {
    fb.Enable = true;
    ASSERT_TRUE(run_until([&] { return fb.InOperation || fb.Error; })) << Outcome::of(fb);
    // Goes on for a moment after the block reports operation, so that an error that follows
    // shortly after is still noticed.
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
  // At least four, because a turn of 396 units may pass the first cam a second time.
  EXPECT_GE(track.switches, 4) << "two cams, each on and off";

  // Only the count starts again. The last output state is kept, so the change of direction does
  // not add a switch that did not happen.
  track.switches = 0;
  move_at(-track_speed);
  watch(track, read.Value, 11s);
  EXPECT_EQ(track.mismatches, 0);
  EXPECT_GE(track.switches, 4);

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  EXPECT_FALSE(fb.InOperation);
  EXPECT_FALSE(fb.Error) << Outcome::of(fb);
  // Turning the block off leads the output's source back to the constant zero. A moment passes
  // until the read block has the new value.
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
  // Beyond 250 both old cams are passed and the boundary at 360 is still ahead, so the load is
  // surely waiting when the axis reaches it.
  ASSERT_TRUE(run_until([&] { return in_period(axis.monitor.position) > 250; }, 12s));

  set_cams(fb.Switches, {{50, 60}});
  fb.LoadSwitches = true;
  ASSERT_TRUE(run_until([&] { return fb.SwitchesLoaded || fb.Error; }, 12s)) << Outcome::of(fb);
  const double at = in_period(axis.monitor.position);
  // The report may come a few cycles around the boundary, so up to 5 units on either side are
  // accepted.
  EXPECT_TRUE(at < 5 || at > period - 5) << "loaded at " << at;

  TrackWatch track{.cams = {{50, 60}}};
  watch(track, read.Value, 11s);
  EXPECT_EQ(track.mismatches, 0);
  // Exactly two: the watch begins near 0 and covers 396 units, so it passes 50 to 60 once and ends
  // before that cam returns at 410.
  EXPECT_EQ(track.switches, 2);

  // A positioning move to 90 replaces the velocity move. The switch depends on the position and
  // not on the command that makes it, so it must stay in operation.
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 90,
                                      .Velocity = 100,
                                      .Acceleration = 1000,
                                      .Deceleration = 1000,
                                      .Direction = Direction::Positive}),
            Outcome::done());
  EXPECT_TRUE(fb.InOperation);
  EXPECT_FALSE(fb.Error) << Outcome::of(fb);
}

TEST_F(CamSwitch, LoadsGoRoundTheSpareRecordsAndAlwaysWriteTheCount) {
  // The axis waits at 300, so a load stays pending until a test crosses the boundary on purpose.
  make_ready(300);
  auto& fb = cam_switch({{10, 20}, {100, 200}});
  enable(fb);
  const ParId edited = dfb_par_id(DfbPar::CamconEditedRecord, 15);
  const ParId count = dfb_par_id(DfbPar::CamconCamCount, 15);
  // Which record the load went to, and the count that the drive has for it. The drive takes an
  // entry every few cycles, and the block a request only while it runs.
  const auto load = [&](int cams) {
    // LoadSwitches has to be seen as false first, otherwise the next load would give no new edge.
    fb.LoadSwitches = false;
    run_for(100ms);
    fb.Switches = {};
    for (int cam = 0; cam < cams; ++cam) {
      // Cam n runs from 20n + 2 to 20n + 12. The sixteenth therefore ends at 312, still within the
      // period of 360.
      fb.Switches.OnPosition[cam] = 20.0f * static_cast<float>(cam) + 2;
      fb.Switches.OffPosition[cam] = 20.0f * static_cast<float>(cam) + 12;
    }
    fb.LoadSwitches = true;
    run_for(300ms);
    EXPECT_FALSE(fb.Error) << Outcome::of(fb);
    // Both values are read from the drive itself, as the block has no output that names the record
    // it filled.
    return Loaded{drive().read<std::uint8_t>(edited), drive().read<std::uint32_t>(count)};
  };
  const auto move_to = [&](float position) -> MC_MoveAbsolute_typ& {
    return trigger(add(MC_MoveAbsolute, {.Position = position,
                                         .Velocity = 360,
                                         .Acceleration = 3600,
                                         .Deceleration = 3600,
                                         .Direction = Direction::Positive}));
  };
  // Over the next period boundary, where the drive takes the record loaded last, and back to 300.
  const auto cross = [&] {
    // From 300 in the positive direction to 30 leads over 360, where the pending record is taken.
    // The way back from 30 to 300 meets no boundary, so the next load starts from the same
    // situation.
    auto& move = move_to(30);
    EXPECT_TRUE(run_until([&] { return fb.SwitchesLoaded || fb.Error; }, 2s)) << Outcome::of(fb);
    EXPECT_EQ(await(move), Outcome::done());
    EXPECT_EQ(await(move_to(300)), Outcome::done());
  };

  // Record 0 came with the enable. Crossing the boundary after each load makes that record the
  // running one, so that the following load has to use another.
  for (const unsigned record : {1U, 2U, 3U}) {
    EXPECT_EQ(load(1), (Loaded{record, 1}));
    cross();
  }
  // The drive runs record 3 now. A full list has no end to mark its count, and record 0 had 2.
  EXPECT_EQ(load(16), (Loaded{0, 16}));
  // These loads follow without a crossing, so record 3 keeps running throughout. After 0, 1 and 2
  // it would be its turn, but record 4 is taken in its place, and then 0 again.
  EXPECT_EQ(load(1), (Loaded{1, 1}));
  EXPECT_EQ(load(1), (Loaded{2, 1}));
  EXPECT_EQ(load(1), (Loaded{4, 1})) << "3 is the one that runs";
  EXPECT_EQ(load(2), (Loaded{0, 2}));
  cross();
  EXPECT_TRUE(fb.InOperation);
}

TEST_F(CamSwitch, ATrackThatFailsWhileItRegistersItsReadIsSwitchedOffFirst) {
  use_virtual_axis();
  // Standing at 15, inside the cam, the axis would keep the output on if the failed track were
  // left connected.
  make_ready(15);
  auto& fb = cam_switch({{10, 20}});
  fb.Enable = true;
  // State 6: it registers the cyclic read of the track's active record.
  ASSERT_TRUE(run_until([&] { return fb.State == 6 || fb.Error; })) << Outcome::of(fb);
  // Changing the axis of a busy block is an error. Doing it in this state makes the block fail
  // while its request is open and its network already exists on the drive.
  fb.Axis = &virtual_axis;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::AxisChanged));
  run_for(300ms);  // The switch-off list is under way still.
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
  EXPECT_EQ(drive().read<std::uint16_t>(dfb_par_id(DfbPar::CamconMode, 15)), 0);
}

TEST_F(CamSwitch, AZeroMaskHoldsTheOutputOff) {
  // The axis stands at 15, inside the cam from 10 to 20, so here only the mask decides about the
  // output.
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
  // A mask of zero closes the output but does not end the track, so opening it again needs no new
  // enable.
  EXPECT_TRUE(fb.InOperation);
}

TEST_F(CamSwitch, NewOptionsReachTheRunningTrack) {
  make_ready(15);
  auto& fb = cam_switch({{10, 20}});
  enable(fb);
  const ParId hysteresis = dfb_par_id(DfbPar::CamconHysteresis, 15);
  EXPECT_EQ(drive().read<float>(hysteresis), 0.0f);
  fb.Hysteresis = 0.25f;
  fb.LoadOptions = true;
  ASSERT_TRUE(run_until([&] { return fb.OptionsLoaded || fb.Error; })) << Outcome::of(fb);
  // The values can be compared exactly, as 0.25 has an exact representation as a float.
  EXPECT_EQ(drive().read<float>(hysteresis), 0.25f);
  fb.LoadOptions = false;
  run_cycles();
  // The report goes away with its request, which lets the block see the next request as a new
  // edge.
  EXPECT_FALSE(fb.OptionsLoaded);
  EXPECT_TRUE(fb.InOperation);
}

TEST_F(CamSwitch, AnEmptyListSwitchesTheOutputOffAndFails) {
  make_ready(15);
  auto& read = output();
  // Without cams the entries of the list are all zero, so the drive would have nothing to follow.
  auto& fb = cam_switch({});
  fb.Enable = true;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_FALSE(read.Value);
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
  // Taking Enable back clears the error. The same block is used again below, so it must also have
  // returned to its initial state.
  fb.Enable = false;
  run_cycles();
  EXPECT_FALSE(fb.Error);
  EXPECT_FALSE(fb.Busy);

  // The same for an empty list loaded into the running track.
  set_cams(fb.Switches, {{10, 20}});
  enable(fb);
  // The output has to be on before the empty list is loaded, or its being off afterwards would
  // prove nothing.
  ASSERT_TRUE(run_until([&] { return read.Value; }, 1s));
  set_cams(fb.Switches, {});
  fb.LoadSwitches = true;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
  run_for(20ms);
  EXPECT_FALSE(read.Value);
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
}

TEST_F(CamSwitch, AVendorTrackGatesOntoAnOutputAndAParID) {
  make_ready(15);
  auto& first = output();
  auto& second = add(MC_ReadDigitalOutput, {.Output = {2, 2}, .Enable = true});
  // The track has two ways out, an output and a ParID, each with an enable of its own. The output
  // is enabled from the start, the ParID only later in the test.
  MC_QX_DigitalCamSwitch_typ inputs{.Axis = &axis, .ReadTrack = true, .OutputEnable = true};
  inputs.Records[0].OnPosition[0] = 10;
  inputs.Records[0].OffPosition[0] = 20;
  inputs.OutputModule = 2;
  inputs.OutputNumber = 1;
  // The source of output 2 names the ParID that the track drives.
  const ParId second_source = dfb_par_id(DfbPar::DioOutputSource1 + 1, 2);
  inputs.OutputParID = second_source;
  auto& fb = add(MC_QX_DigitalCamSwitch, inputs);
  fb.Enable = true;
  ASSERT_TRUE(run_until([&] { return fb.InOperation || fb.Error; })) << Outcome::of(fb);
  // The axis stands inside the cam from 10 to 20, so the track itself is on throughout and changes
  // come from the two enables.
  EXPECT_TRUE(run_until([&] { return first.Value; }, 1s));
  run_for(20ms);
  EXPECT_TRUE(fb.TrackState);
  EXPECT_FALSE(second.Value) << "its mask is FALSE";

  fb.OutputParIDEnable = true;
  EXPECT_TRUE(run_until([&] { return second.Value; }, 1s));
  // Closes the way to the first output only. The track state and the second output must not notice
  // it.
  fb.OutputEnable = false;
  EXPECT_TRUE(run_until([&] { return !first.Value; }, 1s));
  EXPECT_TRUE(fb.TrackState) << "the track runs on";
  EXPECT_TRUE(second.Value);

  fb.Enable = false;
  ASSERT_TRUE(run_until([&] { return !fb.Busy; }));
  EXPECT_FALSE(fb.Error) << Outcome::of(fb);
  // Both targets end at the constant zero, also the ParID, so neither output keeps its last value
  // once the track is gone.
  EXPECT_EQ(drive().read<std::uint32_t>(second_source), to_underlying(ParId::ConstantZero));
  EXPECT_EQ(drive().read<std::uint32_t>(dfb_par_id(DfbPar::DioOutputSource1, 2)),
            to_underlying(ParId::ConstantZero));
  run_for(20ms);
  EXPECT_FALSE(first.Value);
  EXPECT_FALSE(second.Value);
}

/// The position axis on a second emulated drive, which sends its position to the output's drive.
struct RemoteOutputCamSwitch : CamSwitch {
  KVX10AXIS_typ remote{};

  RemoteOutputCamSwitch() {
    // The second axis is added to the machine before any test makes the axes ready. It has the
    // same period, so the same cam lists fit either axis.
    machine.add_axis("Remote", remote)
        .on_powerlink(2)
        .with_period(static_cast<std::int32_t>(period), 1);
  }
};

TEST_F(RemoteOutputCamSwitch, TheOutputFollowsAnAxisOnAnotherDrive) {
  make_ready();
  make_ready(0, &remote);
  auto& read = output();
  auto& fb = cam_switch({{10, 20}, {100, 200}});
  // The position now comes from the second drive while the output stays on the first, which forces
  // the block to carry the position between them.
  fb.Axis = &remote;
  enable(fb);
  auto& move =
      add(MC_MoveVelocity,
          {.Axis = &remote, .Velocity = track_speed, .Acceleration = 1e4f, .Deceleration = 1e4f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  TrackWatch track{.cams = {{10, 20}, {100, 200}}};
  // Written out here because watch() looks at the position of `axis`, and in this test the other
  // axis moves.
  const auto until = plc().now() + 11s;
  while (plc().now() < until) {
    run_cycles();
    track.see(remote.monitor.position, read.Value);
  }
  EXPECT_EQ(track.mismatches, 0);
  EXPECT_GE(track.switches, 4);
  EXPECT_TRUE(fb.InOperation);
}

TEST_F(RemoteOutputCamSwitch, ASwitchMovedToAnotherDriveGetsATrackOfItsOwnThere) {
  make_ready();
  make_ready(0, &remote);
  auto& moved = cam_switch({{10, 20}, {100, 200}});
  auto& there = cam_switch({{250, 300}});
  // Occupies a track on the second drive first. If the moved block went on using the track it had
  // on the first drive, the two would meet on the same one.
  there.OutputAxis = &remote;
  enable(moved);
  enable(there);
  moved.Enable = false;
  // The output's axis is changed only after the block has ended, since a busy block would answer
  // the change with an error.
  ASSERT_TRUE(run_until([&] { return !moved.Busy; }));
  moved.OutputAxis = &remote;
  moved.OutputNumber = 2;
  enable(moved);

  auto& moved_output =
      add(MC_ReadDigitalOutput, {.Axis = &remote, .Output = {2, 2}, .Enable = true});
  auto& there_output =
      add(MC_ReadDigitalOutput, {.Axis = &remote, .Output = {2, 1}, .Enable = true});
  move_at(track_speed);
  TrackWatch moved_track{.cams = {{10, 20}, {100, 200}}};
  TrackWatch there_track{.cams = {{250, 300}}};
  const auto until = plc().now() + 11s;
  while (plc().now() < until) {
    run_cycles();
    // Both outputs are checked against the same position, so one track writing into the other's
    // cams would show as mismatches.
    moved_track.see(axis.monitor.position, moved_output.Value);
    there_track.see(axis.monitor.position, there_output.Value);
  }
  EXPECT_EQ(moved_track.mismatches, 0);
  EXPECT_EQ(there_track.mismatches, 0);
  EXPECT_GE(moved_track.switches, 4);
  EXPECT_GE(there_track.switches, 2);
}

TEST_F(RemoteOutputCamSwitch, AFailureWhileThePositionIsBeingSentGivesTheChannelsBack) {
  make_ready();
  make_ready(0, &remote);
  auto& fb = cam_switch({{10, 20}});
  fb.Axis = &remote;
  fb.Enable = true;
  // State 2: it brings the position to the output's drive, holding both drives' channel tables.
  ASSERT_TRUE(run_until([&] { return fb.State == 2 || fb.Error; })) << Outcome::of(fb);
  // Makes the block fail in the middle of the transfer, while it holds the tables of both drives.
  fb.Axis = &axis;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::AxisChanged));

  auto& second = cam_switch({{10, 20}});
  second.Axis = &remote;
  // The second block needs the same tables for the same connection. It can only reach operation if
  // the failed one has given them back.
  enable(second);
}

struct RefusedCase {
  // Becomes part of the test's name, so it may hold letters and digits only and must differ from
  // case to case.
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
  // Set after the cams, as filling the list resets its period to zero.
  fb.Switches.Period = GetParam().period;
  fb.Enable = true;
  // Each case has one wrong input beside a valid cam, so the block must fail because of that input
  // and never come into operation.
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

/// Tracks on the software drive, whose axis has no period: the tracks take theirs.
struct QxCamSwitch : CamSwitchRig {
  // With no period on the axis, the position runs on without wrapping, and the block's own period
  // decides where the cams repeat.
  QxCamSwitch() { described.with_period(0, 1); }

  MC_QX_DigitalCamSwitch_typ& track(Cam cam) {
    auto fb = std::make_unique<MC_QX_DigitalCamSwitch_typ>();
    fb->Axis = &axis;
    fb->Period = period;
    fb->ReadTrack = true;
    // Fills the first cam of record 0. The other cams and records stay zero unless a test fills
    // them. No output is named, so the tests look at the track state.
    fb->Records[0].OnPosition[0] = cam.on;
    fb->Records[0].OffPosition[0] = cam.off;
    return add(MC_QX_DigitalCamSwitch, *fb);
  }

  /// Five records of 64 cams each, 2 units long every 5 units; record r lies r units further on.
  static void fill_records(MC_QX_DigitalCamSwitch_typ& fb) {
    for (int record = 0; record < 5; ++record) {
      for (int cam = 0; cam < 64; ++cam) {
        // Record r, cam n is on from 5n + r + 1 to 5n + r + 3. The last cam of record 4 thus ends
        // at 322, within the period. The different offsets make a wrong record visible as
        // mismatches.
        const float at = 5.0f * static_cast<float>(cam) + static_cast<float>(record);
        fb.Records[record].OnPosition[cam] = at + 1;
        fb.Records[record].OffPosition[cam] = at + 3;
      }
    }
  }

  /// A watch of the record's cams, of which it has 64.
  static TrackWatch watch_of(const MC_CamRecord_typ& record) {
    // Copies the cams at the time of the call, so the record has to be filled before.
    TrackWatch watch;
    for (int cam = 0; cam < 64; ++cam) {
      watch.cams.push_back({record.OnPosition[cam], record.OffPosition[cam]});
    }
    return watch;
  }

  void enable(std::initializer_list<MC_QX_DigitalCamSwitch_typ*> tracks) {
    // Raises the enables together and waits only afterwards, so that the tracks build their
    // networks at the same time and compete for the drive's resources.
    for (auto* fb : tracks) fb->Enable = true;
    ASSERT_TRUE(run_until([&] {
      return std::ranges::all_of(tracks, [](auto* fb) { return fb->InOperation || fb->Error; });
    }));
    for (auto* fb : tracks) ASSERT_FALSE(fb->Error) << Outcome::of(*fb);
  }
};

TEST_F(QxCamSwitch, TracksOnOneDriveFollowTheirOwnCams) {
  make_ready();
  auto& first = track({20, 90});
  auto& second = track({180, 270});
  enable({&first, &second});

  TrackWatch first_watch{.cams = {{20, 90}}};
  TrackWatch second_watch{.cams = {{180, 270}}};
  move_at(track_speed);
  watch({{first_watch, first.TrackState}, {second_watch, second.TrackState}}, 11s);
  EXPECT_EQ(first_watch.mismatches, 0);
  EXPECT_EQ(second_watch.mismatches, 0);
  EXPECT_GE(first_watch.switches, 2);
  EXPECT_GE(second_watch.switches, 2);

  first.Enable = false;
  ASSERT_TRUE(run_until([&] { return !first.Busy; }));
  EXPECT_FALSE(first.InOperation);
  EXPECT_FALSE(first.Error) << Outcome::of(first);
  // After the first track has ended, the second is counted anew, to show that it still switches
  // and does not just hold its last state.
  second_watch.switches = 0;
  watch(second_watch, second.TrackState, 11s);
  EXPECT_EQ(second_watch.mismatches, 0);
  EXPECT_GE(second_watch.switches, 2);
  EXPECT_TRUE(second.InOperation);
}

TEST_F(QxCamSwitch, ALoadedRecordIsSelectedAtTheIntervalBoundary) {
  make_ready();
  auto& fb = track({20, 90});
  // Record 2 is filled in the block before the enable but has to be loaded on request before it
  // can be selected.
  fb.Records[2].OnPosition[0] = 100;
  fb.Records[2].OffPosition[0] = 120;
  enable({&fb});
  EXPECT_EQ(fb.ActiveRecord, 0);

  fb.RecordNumber = 2;
  fb.LoadRecord = true;
  ASSERT_TRUE(run_until([&] { return fb.RecordLoaded || fb.Error; })) << Outcome::of(fb);
  fb.LoadRecord = false;
  run_cycles();
  EXPECT_FALSE(fb.RecordLoaded);

  move_at(track_speed);
  // Beyond 200 the new cam from 100 to 120 is already passed, so the watch that starts after the
  // boundary meets it once and expects exactly two switches.
  ASSERT_TRUE(run_until([&] { return in_period(axis.monitor.position) > 200; }, 12s));
  fb.SelectRecord = true;
  ASSERT_TRUE(run_until([&] { return fb.RecordSelected || fb.Error; })) << Outcome::of(fb);
  // Two steps are told apart: the selection is accepted at once, while the active record changes
  // only at the boundary.
  EXPECT_EQ(fb.ActiveRecord, 0) << "not before the boundary";
  ASSERT_TRUE(run_until([&] { return fb.ActiveRecord == 2; }, 12s));
  const double at = in_period(axis.monitor.position);
  EXPECT_TRUE(at < 5 || at > period - 5) << "selected at " << at;

  TrackWatch watch_new{.cams = {{100, 120}}};
  watch(watch_new, fb.TrackState, 11s);
  EXPECT_EQ(watch_new.mismatches, 0);
  EXPECT_EQ(watch_new.switches, 2);

  // RecordNumber is still 2, which now runs. Overwriting the running record is refused.
  fb.LoadRecord = true;  // The active one.
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(QxCamSwitch, FullRecordsTravelInSeveralLists) {
  make_ready();
  auto& fb = track({});
  fill_records(fb);
  TrackWatch expected = watch_of(fb.Records[4]);
  // Set before the enable, so the track starts with record 4 and needs no selection.
  fb.RecordNumber = 4;
  enable({&fb});
  EXPECT_EQ(fb.ActiveRecord, 4);
  move_at(track_speed);
  watch(expected, fb.TrackState, 10s);
  EXPECT_EQ(expected.mismatches, 0);
  // In 10 s the axis covers 360 units and passes all 64 cams, each with an on and an off. A list
  // that got lost on the way would miss some.
  EXPECT_GE(expected.switches, 2 * 64);
}

TEST_F(QxCamSwitch, TracksOnTheAxisAndItsVirtualAxisShareTheDrivesBits) {
  use_virtual_axis();
  make_ready();
  // The real and the virtual axis have a list each: the short track's network goes to the drive
  // while the long track's records are still under way, and takes its inputs on the BITs first.
  auto& long_track = track({});
  fill_records(long_track);
  auto& short_track = track({180, 270});
  short_track.OutputAxis = &virtual_axis;
  enable({&long_track, &short_track});

  TrackWatch short_watch{.cams = {{180, 270}}};
  TrackWatch long_watch = watch_of(long_track.Records[0]);
  move_at(track_speed);
  watch({{short_watch, short_track.TrackState}, {long_watch, long_track.TrackState}}, 11s);
  // The two tracks would disturb each other if they took the same inputs, and this would appear as
  // mismatches in at least one of them.
  EXPECT_EQ(short_watch.mismatches, 0);
  EXPECT_EQ(long_watch.mismatches, 0);
  EXPECT_GE(short_watch.switches, 2);
  EXPECT_GE(long_watch.switches, 2 * 64);
}

TEST_F(QxCamSwitch, ATrackBackOnAnotherSlotGetsACamconOfItsOwn) {
  make_ready();
  auto& first = track({20, 90});
  auto& second = track({180, 270});
  enable({&first});
  first.Enable = false;
  ASSERT_TRUE(run_until([&] { return !first.Busy; }));
  enable({&second});  // On the slot that the first has left, with its CAMCON.
  // The first track comes back while its former slot is in use. Its earlier CAMCON belongs to the
  // second track now, so reusing it would overwrite that track's cams.
  enable({&first});

  TrackWatch first_watch{.cams = {{20, 90}}};
  TrackWatch second_watch{.cams = {{180, 270}}};
  move_at(track_speed);
  watch({{first_watch, first.TrackState}, {second_watch, second.TrackState}}, 11s);
  EXPECT_EQ(first_watch.mismatches, 0);
  EXPECT_EQ(second_watch.mismatches, 0);
  EXPECT_GE(first_watch.switches, 2);
  EXPECT_GE(second_watch.switches, 2);
}

struct QxRefusedCase {
  const char* what;
  // Cases name the values that differ; no output and a valid cam are the defaults.
  float period, start_position;
  std::uint8_t module = 0, number = 0;
  bool no_cams = false;
};

class QxCamSwitchRefusal : public QxCamSwitch, public testing::WithParamInterface<QxRefusedCase> {};

TEST_P(QxCamSwitchRefusal, EndsWithInvalidInput) {
  make_ready();
  // A cam from 0 to 0 is an empty entry, so it leaves record 0 without any cam.
  auto& fb = track(GetParam().no_cams ? Cam{0, 0} : Cam{20, 90});
  fb.Period = GetParam().period;
  fb.StartPosition = GetParam().start_position;
  fb.OutputModule = GetParam().module;
  fb.OutputNumber = GetParam().number;
  fb.Enable = true;
  EXPECT_EQ(await(fb), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_FALSE(fb.InOperation);
}

INSTANTIATE_TEST_SUITE_P(
    QxCamSwitch, QxCamSwitchRefusal,
    testing::Values(QxRefusedCase{"PeriodInfinite", std::numeric_limits<float>::infinity(), 0},
                    QxRefusedCase{"StartPositionNoNumber", period, std::nanf("")},
                    QxRefusedCase{"StartPositionBeyond32Bits", period, 3e9f},
                    QxRefusedCase{"ModuleBeyondFour", period, 0, 5, 1},
                    // The drive refuses to run a record whose only cam ends at 0.
                    QxRefusedCase{"FirstRecordEmpty", period, 0, 0, 0, true}),
    [](const auto& info) { return std::string{info.param.what}; });

/// The position axis on a second software-drive node: its position reaches the track's drive over
/// the network.
struct RemoteCamSwitch : QxCamSwitch {
  KVX10AXIS_typ remote{};

  // The second axis has no period either, so the track's own period of 360 applies to its position
  // as well.
  RemoteCamSwitch() { machine.add_axis("Remote", remote).on_software_drive(2).with_period(0, 1); }
};

TEST_F(RemoteCamSwitch, ATrackFollowsAnAxisOnAnotherDrive) {
  make_ready();
  make_ready(0, &remote);
  auto& fb = track({20, 90});
  // The position and the output now belong to different drives. The track runs on the drive of the
  // output's axis and gets the position from the other.
  fb.Axis = &remote;
  fb.OutputAxis = &axis;
  enable({&fb});
  auto& move =
      add(MC_MoveVelocity,
          {.Axis = &remote, .Velocity = track_speed, .Acceleration = 1e4f, .Deceleration = 1e4f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  TrackWatch expected{.cams = {{20, 90}}};
  const auto until = plc().now() + 11s;
  while (plc().now() < until) {
    run_cycles();
    expected.see(remote.monitor.position, fb.TrackState);
  }
  EXPECT_EQ(expected.mismatches, 0);
  EXPECT_GE(expected.switches, 2);
  // Had the track followed its own drive's axis, the position would have stayed at 0 and the track
  // could not have switched at all.
  EXPECT_EQ(axis.monitor.position, 0) << "the track's own axis stands";
}

TEST_F(QxCamSwitch, ANinthTrackOnTheDriveFindsNoSlot) {
  make_ready();
  std::vector<MC_QX_DigitalCamSwitch_typ*> tracks;
  // Eight tracks fill the drive's slots. All of them have to be in operation before the ninth is
  // tried, so that no slot is still free by chance.
  for (int i = 0; i < 8; ++i) tracks.push_back(&track({20, 90}));
  for (auto* fb : tracks) fb->Enable = true;
  ASSERT_TRUE(run_until([&] {
    return std::ranges::all_of(tracks, [](auto* fb) { return fb->InOperation || fb->Error; });
  }));
  for (auto* fb : tracks) ASSERT_FALSE(fb->Error) << Outcome::of(*fb);

  auto& ninth = track({20, 90});
  ninth.Enable = true;
  EXPECT_EQ(await(ninth), Outcome::failed(ErrorCode::DfbNotAvailable));
  // Its end gives back no slot, for it held none: it fails again.
  ninth.Enable = false;
  run_cycles();
  EXPECT_EQ(execute(ninth), Outcome::failed(ErrorCode::DfbNotAvailable));
  // The eight running tracks must survive both refusals: an end that gave back a slot it never
  // held could have taken it from one of them.
  for (auto* fb : tracks) EXPECT_TRUE(fb->InOperation);
}

}  // namespace
}  // namespace kvx10::test
