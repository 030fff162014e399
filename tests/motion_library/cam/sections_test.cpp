/*
 * Calculates cam profiles from lists of points with motion laws and checks the resulting
 * polynomials. Most tests call the calculation directly; one table of laws and boundary values
 * feeds both the smoothness test and the last test, which downloads each profile to the drive. A
 * list carries no length: a point with motion law 0 ends it, or the 65th point does. The refusals
 * pair a faulty list with the error and the index the calculation has to report.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cam/sections/from_sections.hpp"
#include "cam_rig.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::test {
namespace {

using mc::CalculateCamFromSections;
using mc::CamSectionsResult;

/// The boundary values of one section from (0, 0) to (360, 100).
struct Boundaries {
  std::uint16_t law;
  // Left at 0, the cam starts and ends at rest without curvature.
  float start_slope = 0, start_curvature = 0, end_slope = 0, end_curvature = 0;
  std::uint32_t polynomials = 0;
  bool takes_boundaries = true;  ///< The profile meets all four values at its ends.
};

// The second point keeps motion law 0, which marks the end of the list, so the calculation needs
// no count.
std::vector<CamSection> two_points(const Boundaries& each) {
  return {{.Slope = each.start_slope, .Curvature = each.start_curvature, .MotionLaw = each.law},
          {.MasterPos = 360,
           .SlavePos = 100,
           .Slope = each.end_slope,
           .Curvature = each.end_curvature}};
}

// Normalized slopes are slope × 3.6, normalized curvatures curvature × 1296.
constexpr float chord = 100.0f / 360;
// The factors follow from the section's size: 360 / 100 = 3.6 for slopes and 360² / 100 = 1296 for
// curvatures. The chord's slope is thus 1 when normalized. The same law can need different numbers
// of polynomials: law 6 takes ten with both end curvatures 0, but eight when one of them is ±8.
const Boundaries every_law[] = {
    {.law = 1, .polynomials = 1, .takes_boundaries = false},
    {.law = 1, .start_slope = chord, .end_slope = chord, .polynomials = 1},
    {.law = 2, .polynomials = 2, .takes_boundaries = false},
    {.law = 3, .polynomials = 4, .takes_boundaries = false},
    {.law = 3,
     .start_curvature = 4.9348f / 1296.0f,
     .end_curvature = -0.001f,
     .polynomials = 4,
     .takes_boundaries = false},
    {.law = 4, .polynomials = 1},
    {.law = 4, .start_slope = 0.2f, .polynomials = 1},
    {.law = 4, .end_curvature = -0.002f, .polynomials = 1},
    {.law = 4,
     .start_slope = 0.1f,
     .start_curvature = 0.001f,
     .end_slope = 0.3f,
     .end_curvature = -0.001f,
     .polynomials = 1},
    {.law = 5, .polynomials = 4},
    {.law = 6, .polynomials = 10},
    {.law = 6, .end_curvature = -8 / 1296.0f, .polynomials = 8},
    {.law = 6, .start_curvature = 8 / 1296.0f, .polynomials = 8},
    {.law = 7, .polynomials = 6},
    {.law = 7, .end_slope = 0.5f / 3.6f, .polynomials = 8},
    {.law = 7, .start_slope = 0.5f / 3.6f, .polynomials = 8},
    {.law = 7, .start_slope = 0.3f / 3.6f, .end_slope = 0.6f / 3.6f, .polynomials = 8},
    {.law = 8, .end_curvature = -5.21457f / 1296.0f, .polynomials = 6},
    {.law = 8, .start_slope = 0.5f / 3.6f, .end_curvature = -6 / 1296.0f, .polynomials = 6},
    {.law = 8, .start_curvature = 5.21457f / 1296.0f, .polynomials = 6},
    {.law = 8, .start_curvature = 6 / 1296.0f, .end_slope = 0.5f / 3.6f, .polynomials = 6},
};

// SectionEnd is a position on the master, while a polynomial counts from its own start. Evaluating
// it at SectionEnd would only be right for the first one.
double length_of(const CamProfileData& profile, std::size_t i) {
  return static_cast<double>(profile.Polynomials[i].SectionEnd) -
         static_cast<double>(section_start(profile.polynomials(), i));
}

double derivative_at_end(const CamProfileData& profile, std::size_t i, unsigned order) {
  return mc::derivative(profile.Polynomials[i], length_of(profile, i), order);
}

class EveryLaw : public testing::TestWithParam<Boundaries> {};

TEST_P(EveryLaw, MakesASmoothProfileWithTheSectionsEnds) {
  const Boundaries& each = GetParam();
  CamProfileData profile{};
  // The temporary vector lives until the end of this statement, so the result may be used
  // afterwards but the points may not.
  const CamSectionsResult result = CalculateCamFromSections(two_points(each).data(), profile);
  ASSERT_EQ(result.error, ErrorCode::None) << "law " << each.law;
  EXPECT_EQ(profile.MasterPeriod, 360U);
  EXPECT_EQ(profile.SlavePeriod, 100);
  ASSERT_EQ(profile.PolynomialCount, each.polynomials);
  // Compared exactly: a rounded last end would leave a gap or an overhang against the period of
  // 360.
  EXPECT_EQ(profile.polynomials().back().SectionEnd, 360.0f);
  for (std::size_t i = 0; i + 1 < profile.PolynomialCount; ++i) {
    const CamPolynomial& next = profile.Polynomials[i + 1];
    EXPECT_LT(profile.Polynomials[i].SectionEnd, next.SectionEnd);
    // At its start a polynomial has the value A0, the slope A1 and the curvature 2 × A2, so these
    // are what the end of the one before must reach.
    EXPECT_NEAR(derivative_at_end(profile, i, 0), next.A0, 1e-4) << i;
    EXPECT_NEAR(derivative_at_end(profile, i, 1), next.A1, 1e-4) << i;
    // Law 2 is continuous in position and slope only; its curvature may jump where its two
    // polynomials meet.
    if (each.law != 2) {
      EXPECT_NEAR(derivative_at_end(profile, i, 2), 2 * next.A2, 1e-4) << i;
    }
  }
  const std::size_t last = profile.PolynomialCount - 1;
  EXPECT_NEAR(derivative_at_end(profile, last, 0), 100, 1e-4);
  // The remaining cases do not reproduce all four given values. A straight line, for instance,
  // keeps the chord's slope even when 0 was given.
  if (!each.takes_boundaries) return;
  EXPECT_NEAR(profile.Polynomials[0].A1, each.start_slope, 1e-6);
  EXPECT_NEAR(2 * profile.Polynomials[0].A2, each.start_curvature, 1e-4);
  EXPECT_NEAR(derivative_at_end(profile, last, 1), each.end_slope, 1e-5);
  EXPECT_NEAR(derivative_at_end(profile, last, 2), each.end_curvature, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(FromSections, EveryLaw, testing::ValuesIn(every_law));

TEST(FromSections, ALineOfTwoPointsIsOnePolynomial) {
  CamProfileData profile{};
  const CamSection points[] = {{.MotionLaw = 1}, {.MasterPos = 100, .SlavePos = 50}};
  ASSERT_EQ(CalculateCamFromSections(points, profile).error, ErrorCode::None);
  EXPECT_EQ(profile.PolynomialCount, 1U);
  EXPECT_EQ(profile.Polynomials[0].A0, 0.0f);
  // 50 / 100 is exact in binary, so no tolerance is needed.
  EXPECT_EQ(profile.Polynomials[0].A1, 0.5f);
  EXPECT_EQ(profile.MasterPeriod, 100U);
  EXPECT_EQ(profile.SlavePeriod, 50);
}

TEST(FromSections, TheTrapezoidIsSteepestAtItsTurningPoint) {
  CamProfileData profile{};
  ASSERT_EQ(CalculateCamFromSections(two_points({.law = 6}).data(), profile).error,
            ErrorCode::None);
  // Of the ten polynomials the first five make up one half, so the fifth ends at 180 and the sixth
  // starts at the turning point. There the slope is twice the chord's, 2 × 100 / 360 ≈ 0.556, and
  // the curvature passes through 0.
  ASSERT_EQ(profile.Polynomials[4].SectionEnd, 180.0f);
  EXPECT_NEAR(profile.Polynomials[5].A1, 2 * chord, 1e-5);
  EXPECT_NEAR(profile.Polynomials[5].A2, 0, 1e-6);
}

TEST(FromSections, TheHarmonicCombinationTakesItsTurningPointFromTheEndCurvature) {
  CamProfileData profile{};
  ASSERT_EQ(CalculateCamFromSections(
                two_points({.law = 8, .end_curvature = -5.21457f / 1296.0f}).data(), profile)
                .error,
            ErrorCode::None);
  // The fourth of six polynomials ends at the turning point, here 0.5 × 360 = 180.
  EXPECT_NEAR(profile.Polynomials[3].SectionEnd, 180, 1e-3) << "λ is 0.5";
}

struct Refusal {
  std::vector<CamSection> points;
  ErrorCode error;
  // Counts from 0. It names the point that begins the faulty section, or the last point itself
  // when that one is at fault.
  std::uint16_t index;
};

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, EndTheCalculationAtThePointConcerned) {
  CamProfileData profile{};
  const CamSectionsResult result = CalculateCamFromSections(GetParam().points.data(), profile);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_EQ(result.index, GetParam().index);
  // The count stays 0 even if the fault lies in a later section, so an unfinished profile does not
  // pass for a usable one.
  EXPECT_EQ(profile.PolynomialCount, 0U) << "no header";
}

// A comparison with NaN is false, so a check that only looks for bad values would let it pass. The
// cases that use it demand a refusal.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Several cases sit right at a limit. A master end of 360.5 is not a whole number, 5e9 exceeds 32
// bits and a slave end of 3e9 exceeds 31. A line from (0, 0) to (100, 50) has slope 0.5, so 0.6 at
// both ends is refused, and so is 0.5 at one end with 0 at the other. A turning point must lie
// inside its section: 100 is refused both as the end of 0 to 100 and as the start of 100 to 200.
INSTANTIATE_TEST_SUITE_P(
    FromSections, Refusals,
    testing::Values(
        Refusal{{{.MasterPos = 1, .MotionLaw = 1}, {.MasterPos = 100}},
                ErrorCode::FirstCamPointNotZero,
                0},
        Refusal{{{.MotionLaw = 0}, {.MasterPos = 100}}, ErrorCode::TooFewCurvePoints, 0},
        Refusal{{{.MotionLaw = 9}, {.MasterPos = 100}}, ErrorCode::CamSectionTypeInvalid, 0},
        Refusal{{{.MotionLaw = 1},
                 {.MasterPos = 100, .SlavePos = 5, .MotionLaw = 1},
                 {.MasterPos = 100}},
                ErrorCode::MasterPositionsNotMonotonic,
                1},
        Refusal{{{.MotionLaw = 1}, {.MasterPos = nan, .SlavePos = 5}},
                ErrorCode::MasterPositionsNotMonotonic,
                0},
        Refusal{{{.MotionLaw = 1}, {.MasterPos = 100, .SlavePos = 50, .Relative = 1}},
                ErrorCode::LastCamPointModeInvalid,
                1},
        Refusal{{{.MotionLaw = 1}, {.MasterPos = 360.5f, .SlavePos = 50}},
                ErrorCode::LastCamPointPositionInvalid,
                1},
        Refusal{{{.MotionLaw = 1}, {.MasterPos = 5e9f, .SlavePos = 50}},
                ErrorCode::LastCamPointPositionInvalid,
                1},
        Refusal{{{.MotionLaw = 1}, {.MasterPos = 100, .SlavePos = 3e9f}},
                ErrorCode::LastCamPointPositionInvalid,
                1},
        Refusal{{{.MotionLaw = 3}, {.MasterPos = 100}}, ErrorCode::IdenticalSlavePositions, 0},
        Refusal{{{.MotionLaw = 3}, {.MasterPos = 100, .SlavePos = nan}},
                ErrorCode::IdenticalSlavePositions,
                0},
        Refusal{
            {{.Slope = 0.6f, .MotionLaw = 1}, {.MasterPos = 100, .SlavePos = 50, .Slope = 0.6f}},
            ErrorCode::BoundaryParametersInvalid,
            0},
        Refusal{{{.Slope = 0.5f, .MotionLaw = 1}, {.MasterPos = 100, .SlavePos = 50}},
                ErrorCode::BoundaryParametersInvalid,
                0},
        Refusal{{{.MotionLaw = 5, .TurningPoint = 0.0f},
                 {.MasterPos = 100, .SlavePos = 50, .Slope = 1}},
                ErrorCode::BoundaryParametersInvalid,
                0},
        Refusal{{{.MotionLaw = 4}, {.MasterPos = 100, .SlavePos = 50, .Slope = nan}},
                ErrorCode::BoundaryParametersInvalid,
                0},
        Refusal{{{.MotionLaw = 4}, {.MasterPos = 100, .SlavePos = 50, .Curvature = nan}},
                ErrorCode::BoundaryParametersInvalid,
                0},
        Refusal{{{.Relative = 1, .MotionLaw = 5, .TurningPoint = 100},
                 {.MasterPos = 100, .SlavePos = 50}},
                ErrorCode::TurningPointOutsideSection,
                0},
        Refusal{{{.MotionLaw = 1},
                 {.MasterPos = 100, .SlavePos = 50, .MotionLaw = 5, .TurningPoint = 100},
                 {.MasterPos = 200, .SlavePos = 80}},
                ErrorCode::TurningPointOutsideSection,
                1},
        // A normalized curvature of 1 gives no turning point for the trapezoid.
        Refusal{{{.MotionLaw = 6}, {.MasterPos = 360, .SlavePos = 100, .Curvature = -1 / 1296.0f}},
                ErrorCode::BoundaryParametersInvalid,
                0},
        Refusal{{{.MotionLaw = 8}, {.MasterPos = 360, .SlavePos = 100, .Curvature = 1 / 1296.0f}},
                ErrorCode::BoundaryParametersInvalid,
                0}));

TEST(FromSections, TooManyPolynomialsFailAtTheSectionThatCrosses64AndKeepWhatCameBefore) {
  std::vector<CamSection> points;
  for (int i = 0; i < 7; ++i) {
    // Each law 6 section takes ten polynomials. Six sections fill 60 places and the seventh, at
    // index 6, would need 70 of the 64.
    points.push_back({.MasterPos = 10.0f * i, .SlavePos = 10.0f * i, .MotionLaw = 6});
  }
  points.push_back({.MasterPos = 70, .SlavePos = 70});
  CamProfileData profile{};
  const CamSectionsResult result = CalculateCamFromSections(points.data(), profile);
  EXPECT_EQ(result.error, ErrorCode::TooManyPolynomials);
  EXPECT_EQ(result.index, 6);
  // Place 59 holds the last polynomial of the sixth section, which ends at 60.
  EXPECT_EQ(profile.Polynomials[59].SectionEnd, 60.0f);
}

TEST(FromSections, The65thPointEndsTheList) {
  std::vector<CamSection> points;
  // All 65 points have a motion law, so none of them ends the list. The calculation must stop at
  // the last one by its count, as reading further would leave the vector.
  for (int i = 0; i <= 64; ++i) {
    points.push_back({.MasterPos = 1.0f * i, .SlavePos = 2.0f * i, .MotionLaw = 1});
  }
  CamProfileData profile{};
  ASSERT_EQ(CalculateCamFromSections(points.data(), profile).error, ErrorCode::None);
  // 64 lines of one polynomial each fill the profile exactly, which is still allowed.
  EXPECT_EQ(profile.PolynomialCount, 64U);
  EXPECT_EQ(profile.MasterPeriod, 64U);
  EXPECT_EQ(profile.SlavePeriod, 128);
}

TEST(FromSections, TheSlavePeriodCountsFromTheFirstPointAndRoundsHalvesAwayFromZero) {
  const CamSection points[] = {{.SlavePos = 10, .MotionLaw = 1},
                               {.MasterPos = 100, .SlavePos = -2.5f}};
  CamProfileData profile{};
  ASSERT_EQ(CalculateCamFromSections(points, profile).error, ErrorCode::None);
  // -2.5 - 10 = -12.5 becomes -13; rounding to even or upwards would give -12.
  EXPECT_EQ(profile.SlavePeriod, -13);
}

}  // namespace
}  // namespace kvx10::test

namespace kvx10::test {
namespace {

struct SectionsOnADrive : CamRig {};

TEST_F(SectionsOnADrive, TheDriveTakesTheProfileOfEveryLaw) {
  for (const Boundaries& each : every_law) {
    // Points and profile are named variables because the blocks get only their addresses and use
    // them over several cycles.
    const std::vector<CamSection> points = two_points(each);
    CamProfileData profile{};
    ASSERT_EQ(execute(MC_QX_CalcCamFromSections,
                      {.SectionsAddress = points.data(), .DataAddress = &profile}),
              Outcome::done())
        << "law " << each.law;
    // The drive judges the profile by its own rules here, so a law that passes the calculation can
    // still fail at this step.
    EXPECT_EQ(execute(MC_QX_DownloadCamProfileData, {.DataAddress = &profile, .CamIndex = 1}),
              Outcome::done())
        << "law " << each.law;
    // Looked at after the download, so the caller's profile must still begin at slave position 0
    // by then.
    EXPECT_EQ(profile.Polynomials[0].A0, 0.0f) << "law " << each.law;
  }
}

}  // namespace
}  // namespace kvx10::test
