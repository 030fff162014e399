// The load limiters on an emulated KORVEX drive, whose torque limiter takes its inputs by ParID.

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/actions.hpp>
#include <kvx10/cam_profile.hpp>
#include <kvx10/dfb.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_status.hpp>
#include <kvx10/par_list.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Starts load limiting blocks on an emulated drive and reads back how they have set up its torque
// limiter. The limiter's mode is 1 with the drive's own limits and 2 while a block supplies them.
// Each input of the limiter holds the ParID of the parameter that it takes its limit from, so a
// test reads the input first and then the value behind that ParID. The blocks share this one
// limiter, so many tests end a block, normally or by an error, and check that the default sources
// are back and another block can start.
struct LoadLimit : AxisRig {
  LoadLimit() { use_emulated_drive(); }

  // For the source parameters the result is itself a ParID, which callers cast and read again to
  // get the limit in force.
  std::uint16_t limiter(ParId par_id) { return drive().read<std::uint16_t>(par_id); }
  std::uint16_t limiter_mode() { return limiter(ParId::TorqueLimiterMode); }
};

TEST_F(LoadLimit, TheLimiterReturnsToItsOwnLimitsOnlyWhenBothDirectionsHaveEnded) {
  run_cycles();
  auto& positive = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Positive, .Enable = true});
  ASSERT_TRUE(run_until([&] { return positive.Active; }, 1s)) << to_underlying(positive.ErrorID);
  auto& negative = add(MC_LimitLoad, {.Load = 3, .Mode = LoadDirection::Negative, .Enable = true});
  ASSERT_TRUE(run_until([&] { return negative.Active; }, 1s)) << to_underlying(negative.ErrorID);
  EXPECT_EQ(limiter_mode(), 2);
  const auto positive_input = static_cast<ParId>(limiter(ParId::PositiveAccelerationTorqueSource));
  const auto negative_input = static_cast<ParId>(limiter(ParId::NegativeAccelerationTorqueSource));
  // Each direction needs a variable of its own. With a shared one, the limit of 3 would overwrite
  // the 2.
  EXPECT_NE(positive_input, negative_input);
  EXPECT_EQ(drive().read<float>(positive_input), 2.0f);
  EXPECT_EQ(drive().read<float>(negative_input), 3.0f);

  positive.Enable = false;
  ASSERT_TRUE(run_until([&] { return !positive.Busy; }, 1s));
  // The mode applies to both directions, so it has to stay at 2 while the negative block is still
  // active. Only the positive input returns to its default here.
  EXPECT_EQ(limiter_mode(), 2);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource),
            to_underlying(ParId::MaxPositiveAccelerationTorque));
  negative.Enable = false;
  ASSERT_TRUE(run_until([&] { return !negative.Busy; }, 1s));
  EXPECT_EQ(limiter_mode(), 1);
  EXPECT_EQ(limiter(ParId::NegativeAccelerationTorqueSource),
            to_underlying(ParId::MaxNegativeAccelerationTorque));
  // A block that is switched off ends with neither done nor an error.
  EXPECT_EQ(Outcome::of(positive), Outcome::none());
  EXPECT_EQ(Outcome::of(negative), Outcome::none());
}

TEST_F(LoadLimit, AnInvertedCountDirectionLimitsThePositiveDirectionThroughTheNegativeInput) {
  // Described before the first cycles, so the blocks find the inverted direction when they choose
  // the limiter's input.
  described.with_parameters(
      [](KVX10AXIS_typ& p) { p.encoder.count_direction = CountDirection::Inverted; });
  run_cycles();
  auto& positive = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Positive, .Enable = true});
  ASSERT_TRUE(run_until([&] { return positive.Active; }, 1s)) << to_underlying(positive.ErrorID);
  // The positive input keeps its default source: with the count inverted, the axis's positive
  // direction is the drive's negative one, and the limit of 2 is found there.
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource),
            to_underlying(ParId::MaxPositiveAccelerationTorque));
  const auto input = static_cast<ParId>(limiter(ParId::NegativeAccelerationTorqueSource));
  EXPECT_EQ(drive().read<float>(input), 2.0f);
  positive.Enable = false;
  ASSERT_TRUE(run_until([&] { return !positive.Busy; }, 1s));
  EXPECT_EQ(limiter(ParId::NegativeAccelerationTorqueSource),
            to_underlying(ParId::MaxNegativeAccelerationTorque));
}

TEST_F(LoadLimit, OfTwoBlocksStartedTogetherForOneDirectionTheSecondFails) {
  run_cycles();
  auto& first = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Both, .Enable = true});
  // Positive overlaps with the Both of the first block. Both start in the same cycles, so the
  // conflict has to be noticed before either of them is Active.
  auto& second = add(MC_LimitLoad, {.Load = 1, .Mode = LoadDirection::Positive, .Enable = true});
  ASSERT_TRUE(run_until([&] { return first.Active || first.Error; }, 1s));
  EXPECT_TRUE(first.Active);
  EXPECT_EQ(await(second), Outcome::failed(ErrorCode::InstanceAlreadyActive));
  // The refused block must not put the defaults back on its way out, as that would take the limit
  // from the first one.
  EXPECT_EQ(limiter_mode(), 2);
  // The maker block needs the same limiter and is turned away while a plain limit is active.
  EXPECT_EQ(execute(MC_QX_LimitLoad, {}), Outcome::failed(ErrorCode::InstanceAlreadyActive));
}

TEST_F(LoadLimit, TheMakerBlockSetsAllFourInputsAndPutsTheDefaultsBack) {
  run_cycles();
  auto& limit = add(MC_QX_LimitLoad, {.PositiveLimit1 = 1,
                                      .PositiveLimit2 = 2,
                                      .NegativeLimit1 = 3,
                                      .NegativeLimit2ParID = ParId::UserReal1,
                                      .Enable = true});
  ASSERT_TRUE(run_until([&] { return limit.Active; }, 1s)) << to_underlying(limit.ErrorID);
  EXPECT_EQ(limiter_mode(), 2);
  // The first limit goes to acceleration and the second to deceleration. A limit given by ParID is
  // wired straight to the input, so the source is `UserReal1` itself; one given as a number is
  // reached through a variable, as the next lines show.
  EXPECT_EQ(limiter(ParId::NegativeDecelerationTorqueSource), to_underlying(ParId::UserReal1));
  const auto input = static_cast<ParId>(limiter(ParId::NegativeAccelerationTorqueSource));
  EXPECT_EQ(drive().read<float>(input), 3.0f);

  // Forgets the writes of the start, so that the check after the update sees only what the update
  // sends.
  drive().requests.clear();
  limit.NegativeLimit1 = 4;
  limit.Update = true;
  ASSERT_TRUE(run_until([&] { return limit.Updated; }, 1s));
  EXPECT_EQ(drive().read<float>(input), 4.0f);
  // An update changes the value in the variable from 3 to 4 and leaves the input pointing at it,
  // so the limit is not interrupted.
  EXPECT_TRUE(drive().writes_of(ParId::NegativeAccelerationTorqueSource).empty());

  limit.Enable = false;
  ASSERT_TRUE(run_until([&] { return !limit.Busy; }, 1s));
  EXPECT_EQ(limiter_mode(), 1);
  EXPECT_EQ(limiter(ParId::NegativeDecelerationTorqueSource),
            to_underlying(ParId::MaxNegativeDecelerationTorque));
  EXPECT_EQ(Outcome::of(limit), Outcome::none());
}

TEST_F(LoadLimit, AMakerBlockWhoseAxisChangesWhileItSetsUpItsStatusStillPutsTheDefaultsBack) {
  run_cycles();
  auto& limit = add(MC_QX_LimitLoad, {.PositiveLimit1 = 1, .Enable = true});
  // Step 6 of the block, after the limiter is set up and before Active is shown. The number is
  // tied to the block's internal steps and must follow them.
  ASSERT_TRUE(run_until([&] { return limit.State == 6; }, 1s)) << to_underlying(limit.ErrorID);
  KVX10AXIS_typ other{};
  limit.Axis = &other;
  ASSERT_TRUE(run_until([&] { return limit.Error; }, 1s));
  EXPECT_EQ(limit.ErrorID, ErrorCode::AxisChanged);
  EXPECT_EQ(limiter_mode(), 1);
  // A new block can become Active only if the failed one has also given up its claim to the
  // limiter, not just reset the mode.
  auto& next = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Positive, .Enable = true});
  EXPECT_TRUE(run_until([&] { return next.Active; }, 1s)) << to_underlying(next.ErrorID);
}

TEST_F(LoadLimit, ABlockThatEndsBeforeItRedirectsTheLimiterGivesBackItsVariable) {
  run_cycles();
  KVX10AXIS_typ other{};
  // Runs through both ways of ending early, a changed axis and a dropped Enable, since each must
  // release what the block had reserved.
  for (const bool by_error : {true, false}) {
    auto& early = add(MC_LimitLoad, {.Load = 2, .Enable = true});
    // Here step 6 of `MC_LimitLoad` comes before the limiter is redirected: the variable is
    // already reserved, but no input points at it.
    ASSERT_TRUE(run_until([&] { return early.State == 6; }, 1s)) << to_underlying(early.ErrorID);
    if (by_error) {
      early.Axis = &other;
      EXPECT_EQ(await(early), Outcome::failed(ErrorCode::AxisChanged));
    } else {
      early.Enable = false;
      ASSERT_TRUE(run_until([&] { return !early.Busy; }, 1s));
      EXPECT_EQ(Outcome::of(early), Outcome::none());
    }
  }
  // The two directions need a variable each at the same time, so one still held by an early block
  // could leave one of these without.
  auto& positive = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Positive, .Enable = true});
  auto& negative = add(MC_LimitLoad, {.Load = 3, .Mode = LoadDirection::Negative, .Enable = true});
  EXPECT_TRUE(run_until([&] { return positive.Active && negative.Active; }, 1s))
      << to_underlying(positive.ErrorID) << " " << to_underlying(negative.ErrorID);
}

TEST_F(LoadLimit, TheMakerBlocksValueOutlastsTheSlotThatAnEndedLimitLoadLeftBehind) {
  run_cycles();
  auto& load = add(MC_LimitLoad, {.Load = 2, .Mode = LoadDirection::Positive, .Enable = true});
  ASSERT_TRUE(run_until([&] { return load.Active; }, 1s));
  // Remembers which variable the ended block used, because the maker block is expected to get the
  // same one.
  const auto variable = static_cast<ParId>(limiter(ParId::PositiveAccelerationTorqueSource));
  load.Enable = false;
  ASSERT_TRUE(run_until([&] { return !load.Busy; }, 1s));

  auto& limit = add(MC_QX_LimitLoad, {.PositiveLimit1 = 5, .Enable = true});
  ASSERT_TRUE(run_until([&] { return limit.Active; }, 1s));
  // Leaves time for a late write. If the slot of the ended block were still sent to the drive, its
  // 2 would replace the 5 in the shared variable.
  run_for(50ms);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource), to_underlying(variable));
  EXPECT_EQ(drive().read<float>(variable), 5.0f);
}

TEST_F(LoadLimit, TheMakerBlockPutsTheDefaultsBackBeforeItReportsAChangedAxis) {
  use_virtual_axis();
  run_cycles();
  auto& limit = add(MC_QX_LimitLoad, {.PositiveLimit1 = 1, .Enable = true});
  ASSERT_TRUE(run_until([&] { return limit.Active; }, 1s)) << to_underlying(limit.ErrorID);
  // The block now points at another axis, yet it has to undo its settings on the first one, whose
  // drive the checks below read.
  limit.Axis = &virtual_axis;
  EXPECT_EQ(await(limit), Outcome::failed(ErrorCode::AxisChanged));
  EXPECT_EQ(limiter_mode(), 1);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource),
            to_underlying(ParId::MaxPositiveAccelerationTorque));
  auto& next = add(MC_LimitLoad, {.Load = 1, .Enable = true});
  EXPECT_TRUE(run_until([&] { return next.Active; }, 1s)) << "the limiter is free again";
}

TEST_F(LoadLimit, TheCamBlockPointsTheLimiterAtItsCurveAndPutsTheDefaultBack) {
  run_cycles();
  constexpr std::uint16_t cam = 4;
  CamProfileData profile{1000, 1000, 1};
  profile.Polynomials[0] = {.A1 = 1, .SectionEnd = 1000};
  // Only the header and the one section in use are sent: the structure has room for more
  // polynomials than this profile fills.
  const auto bytes = bytes_of(profile).first(cam_profile_size(1));
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  DatBlockUser download{.length = static_cast<std::uint32_t>(data.size()), .index = cam};
  // The download reads from this buffer over several cycles, so `data` and `download` must live
  // until it reports done or an error.
  download.data = data.data();
  axis.service.data = &download;
  NcObj* object = axis.nc_object.get();
  // The action is called again until it is no longer Busy. That only means it was taken up or
  // refused; the transfer itself is awaited by the flags of `download`.
  ASSERT_TRUE(run_until([&] {
    return object->entries->action(object, actions::download_cam_profile) != NcStatus::Busy;
  }));
  ASSERT_TRUE(run_until([&] { return download.done || download.error; }));
  ASSERT_TRUE(download.done);

  auto& limit = add(MC_QX_LimitLoadCam, {.PositiveCamIndex = cam,
                                         .PositiveInputFactor = 1000,
                                         .PositiveOutputFactor = 2,
                                         .Enable = true});
  ASSERT_TRUE(run_until([&] { return limit.Active; }, 1s)) << to_underlying(limit.ErrorID);
  EXPECT_EQ(limiter_mode(), 2);
  // The input points at the output of a curve function block in the drive. `CurveInstance` counts
  // from the library's first instance, so that base has to be added to get the ParID.
  const auto curve =
      dfb_par_id(DfbPar::CurveRelativeReal, first_library_dfb_instance + limit.CurveInstance);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource), to_underlying(curve));
  EXPECT_EQ(limiter(ParId::NegativeAccelerationTorqueSource),
            to_underlying(ParId::MaxNegativeAccelerationTorque))
      << "the negative direction has no curve";

  limit.Enable = false;
  ASSERT_TRUE(run_until([&] { return !limit.Busy; }, 1s));
  EXPECT_EQ(Outcome::of(limit), Outcome::none());
  EXPECT_EQ(limiter_mode(), 1);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource),
            to_underlying(ParId::MaxPositiveAccelerationTorque));

  // The curve instance keeps the values of the last run; a new start sends them all.
  const auto output_factor =
      dfb_par_id(DfbPar::CurveOutputFactor, first_library_dfb_instance + limit.CurveInstance);
  auto& again = add(MC_QX_LimitLoadCam, {.PositiveCamIndex = cam,
                                         .PositiveInputFactor = 1000,
                                         .PositiveOutputFactor = 0,
                                         .Enable = true});
  ASSERT_TRUE(run_until([&] { return again.Active; }, 1s)) << to_underlying(again.ErrorID);
  // The first run left 2 here. A start that skipped zero as an unset input would keep that factor.
  // The ParID comes from the first block, so this also relies on `again` getting the same curve
  // instance.
  EXPECT_EQ(drive().read<float>(output_factor), 0.0f);
}

TEST_F(LoadLimit, TheCamBlockPutsTheDefaultsBackBeforeItReportsAMissingProfile) {
  run_cycles();
  // No profile was downloaded in this test, so index 1 is valid but empty and the failure comes
  // only during setup, when there is something to put back.
  auto& limit = add(MC_QX_LimitLoadCam, {.PositiveCamIndex = 1,
                                         .PositiveInputFactor = 1000,
                                         .PositiveOutputFactor = 2,
                                         .Enable = true});
  EXPECT_EQ(await(limit), Outcome::failed(ErrorCode::ParListTransferFailed));
  EXPECT_EQ(limiter_mode(), 1);
  EXPECT_EQ(limiter(ParId::PositiveAccelerationTorqueSource),
            to_underlying(ParId::MaxPositiveAccelerationTorque));
  // Index 21 is out of range and is refused by the input check, with a different error from that
  // of a missing profile.
  EXPECT_EQ(execute(MC_QX_LimitLoadCam, {.PositiveCamIndex = 21}),
            Outcome::failed(ErrorCode::DataObjectIndexInvalid));
}

TEST_F(LoadLimit, RefusesNegativeLimits) {
  run_cycles();
  EXPECT_EQ(execute(MC_LimitLoad, {.Load = -1}), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_LimitLoad, {.Mode = LoadDirection{3}}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_LimitLoad, {.PositiveLimit2 = -1}),
            Outcome::failed(ErrorCode::InvalidInput));
  // NaN compares false with every number, so a plain check for `Load < 0` would let it through to
  // the drive.
  const float nan = std::nanf("");
  EXPECT_EQ(execute(MC_LimitLoad, {.Load = nan}), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_LimitLoad, {.NegativeLimit2 = nan}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_LimitLoadCam, {.PositiveCamIndex = 1, .PositiveOutputFactor = nan}),
            Outcome::failed(ErrorCode::InvalidInput));
  // The limiter is still on its own limits after all the refusals.
  EXPECT_EQ(limiter_mode(), 1);
}

TEST_F(LoadLimit, TheSoftwareDriveHasNoLimiter) {
  // Replaces the emulated drive that the fixture's constructor chose, and so has to come before
  // the first cycle.
  described.on_software_drive(1);
  run_cycles();
  EXPECT_EQ(execute(MC_LimitLoad, {.Load = 1}), Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
