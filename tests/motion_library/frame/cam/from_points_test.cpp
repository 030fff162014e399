/*
 * Feeds point tables to CalculateCamFromPoints and checks the cam profile it makes, mostly through
 * derivatives at the two ends of a section. The fixture's calculate writes into one shared
 * workspace and profile, so a test has to read or copy a result before it calculates again. The
 * tests cover modes 0x000 to 0x500 on a smooth curve, small inputs that force the number or degree
 * of the polynomials, and the error for each kind of refused input.
 */
#include "frame/cam/from_points.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

using std::numbers::pi;

struct FromPoints : testing::Test {
  std::unique_ptr<EquationWorkspace> workspace = std::make_unique<EquationWorkspace>();
  CamProfileData profile{};

  // An empty masters is passed on as a null pointer, which asks for points spread evenly over
  // options.MasterPeriod. The count comes from slaves alone, so masters that are given need as
  // many entries.
  ErrorCode calculate(const std::vector<float>& masters, const std::vector<float>& slaves,
                      const CamFromPointsOptions& options) {
    return CalculateCamFromPoints(*workspace, masters.empty() ? nullptr : masters.data(),
                                  slaves.data(), static_cast<std::uint16_t>(slaves.size()), options,
                                  profile);
  }

  double length(std::size_t i) const {
    return static_cast<double>(profile.Polynomials[i].SectionEnd) -
           static_cast<double>(section_start(profile.polynomials(), i));
  }
  // A polynomial counts its master position from the start of its own section, so the start is 0
  // and the end is length(i), wherever the section lies.
  double at_start(std::size_t i, unsigned order) const {
    return derivative(profile.Polynomials[i], 0, order);
  }
  double at_end(std::size_t i, unsigned order) const {
    return derivative(profile.Polynomials[i], length(i), order);
  }
  // Needs at least one polynomial: a count of zero would wrap round to a huge index.
  std::size_t last() const { return profile.PolynomialCount - 1; }
};

/// y = 50 − 50·cos(πx/360), sampled at 101 points over 360.
std::vector<float> half_cosine() {
  std::vector<float> slaves;
  for (int i = 0; i <= 100; ++i) {
    // One step is 3.6, so point 50 lies at x = 180 with y = 50, and point 100 at x = 360 with y =
    // 100.
    slaves.push_back(static_cast<float>(50 - 50 * std::cos(pi * 3.6 * i / 360)));
  }
  return slaves;
}

struct Mode {
  std::uint16_t mode;
  std::uint8_t max_count;
};

class EveryMode : public FromPoints, public testing::WithParamInterface<Mode> {};

TEST_P(EveryMode, FollowsTheFunctionAndMeetsTheEndValues) {
  // The second derivative is 50·(π/360)²·cos(πx/360): about 0.0038 at x = 0 and the negative of
  // that at x = 360. The slope is zero at both ends, so the slope options stay at their defaults.
  const double curvature = 50 * (pi / 360) * (pi / 360);
  const CamFromPointsOptions options{.Mode = GetParam().mode,
                                     .MaxPolynomialCount = GetParam().max_count,
                                     .MasterPeriod = 360,
                                     .StartCurvature = static_cast<float>(curvature),
                                     .EndCurvature = static_cast<float>(-curvature)};
  ASSERT_EQ(calculate({}, half_cosine(), options), ErrorCode::None);
  // The 101 points have 100 intervals, so the count reaches its limit: 64 when the option is 0,
  // else the number asked for.
  EXPECT_EQ(profile.PolynomialCount, GetParam().max_count == 0 ? 64U : GetParam().max_count);
  EXPECT_EQ(profile.MasterPeriod, 360U);
  EXPECT_EQ(profile.SlavePeriod, 100);
  EXPECT_EQ(profile.polynomials().back().SectionEnd, 360.0f);
  for (double x = 0; x <= 360; x += 0.25) {
    float y = 0;
    ASSERT_EQ(camSlavePosition(&profile, static_cast<float>(x), 1, 1, y), ErrorCode::None);
    ASSERT_NEAR(y, 50 - 50 * std::cos(pi * x / 360), 0.5) << x;
  }
  EXPECT_NEAR(at_start(0, 1), 0, 1e-6);
  EXPECT_NEAR(at_start(0, 2), curvature, 1e-6);
  EXPECT_NEAR(at_end(last(), 1), 0, 1e-6);
  EXPECT_NEAR(at_end(last(), 2), -curvature, 1e-6);
  // Only modes 0x400 and 0x500 are held to meeting in position, slope and curvature at the inner
  // joints.
  if (GetParam().mode < 0x400) return;
  for (std::size_t i = 0; i < last(); ++i) {
    for (unsigned order = 0; order <= 2; ++order) {
      EXPECT_NEAR(at_end(i, order), at_start(i + 1, order), 1e-5) << i << " order " << order;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FromPoints, EveryMode,
                         testing::Values(Mode{0x000, 0}, Mode{0x000, 10}, Mode{0x100, 0},
                                         Mode{0x100, 10}, Mode{0x200, 0}, Mode{0x200, 10},
                                         Mode{0x300, 0}, Mode{0x300, 10}, Mode{0x400, 0},
                                         Mode{0x400, 10}, Mode{0x500, 0}, Mode{0x500, 10}));

TEST_F(FromPoints, ThreePointsMakeASplineOfTwoPolynomials) {
  ASSERT_EQ(calculate({0, 180, 360}, {0, 50, 100}, {}), ErrorCode::None);
  ASSERT_EQ(profile.PolynomialCount, 2U);
  EXPECT_EQ(profile.Polynomials[0].SectionEnd, 180.0f);
  EXPECT_EQ(profile.Polynomials[1].SectionEnd, 360.0f);
  EXPECT_EQ(profile.MasterPeriod, 360U);
  EXPECT_EQ(profile.SlavePeriod, 100);
  // At a section's start the slope is A1 alone, so the tolerance can be tight. At its end the
  // rounded coefficients are multiplied by powers of 180.
  EXPECT_NEAR(at_start(0, 1), 0, 1e-9);
  EXPECT_NEAR(at_start(0, 2), 0, 1e-9);
  EXPECT_NEAR(at_end(1, 1), 0, 1e-6);
  EXPECT_NEAR(at_end(1, 2), 0, 1e-6);
  EXPECT_NEAR(at_end(0, 0), 50, 1e-4);
}

TEST_F(FromPoints, EquidistantPointsLieEvenlyOverThePeriod) {
  ASSERT_EQ(calculate({}, {0, 1, 2, 3, 4}, {.Mode = 0x200, .MasterPeriod = 100}), ErrorCode::None);
  ASSERT_EQ(profile.PolynomialCount, 4U);
  // Five points make four intervals of 100 / 4 = 25, so the sections end at 25, 50, 75 and 100.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(profile.Polynomials[i].SectionEnd, 25.0f * (i + 1));
}

TEST_F(FromPoints, ACyclicCamHasEqualEnds) {
  std::vector<float> sine;
  for (int i = 0; i <= 36; ++i) sine.push_back(static_cast<float>(10 * std::sin(pi * i / 18)));
  ASSERT_EQ(calculate({}, sine, {.Mode = 0x300, .Cyclic = 1, .MasterPeriod = 360}),
            ErrorCode::None);
  EXPECT_NEAR(at_start(0, 1), at_end(last(), 1), 1e-6);
  EXPECT_NEAR(at_start(0, 2), at_end(last(), 2), 1e-6);
  // Equal ends would also hold for a flat start, so the slope is compared with that of the sine
  // itself, 10·π/180 ≈ 0.175.
  EXPECT_NEAR(at_start(0, 1), 10 * pi / 180, 0.01);
}

TEST_F(FromPoints, ASinglePolynomialMeetsAllFourEndValues) {
  // Two positions, two slopes and two curvatures are six conditions, as many as one quintic has
  // coefficients.
  ASSERT_EQ(calculate({0, 100}, {0, 50},
                      {.Mode = 0x200,
                       .StartSlope = 0.2f,
                       .StartCurvature = 0.01f,
                       .EndSlope = 0.4f,
                       .EndCurvature = -0.01f}),
            ErrorCode::None);
  ASSERT_EQ(profile.PolynomialCount, 1U);
  EXPECT_NEAR(at_start(0, 1), 0.2, 1e-6);
  EXPECT_NEAR(at_start(0, 2), 0.01, 1e-6);
  EXPECT_NEAR(at_end(0, 1), 0.4, 1e-5);
  EXPECT_NEAR(at_end(0, 2), -0.01, 1e-6);
  EXPECT_NEAR(at_end(0, 0), 50, 1e-4);
}

TEST_F(FromPoints, ABestFitOfDegreeSixOnFourPointsFitsDegreeThree) {
  ASSERT_EQ(calculate({0, 1, 2, 3}, {0, 1, 8, 27}, {.Mode = 0x500}), ErrorCode::None);
  EXPECT_EQ(profile.PolynomialCount, 3U);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(profile.Polynomials[i].A6, 0.0f);
}

TEST_F(FromPoints, ModesThatDifferOnlyInTheirLowByteAreOne) {
  ASSERT_EQ(calculate({0, 100, 200}, {0, 30, 40}, {.Mode = 0x180}), ErrorCode::None);
  const CamProfileData first = profile;
  ASSERT_EQ(calculate({0, 100, 200}, {0, 30, 40}, {.Mode = 0x100}), ErrorCode::None);
  // The comparison by bytes also covers the entries beyond PolynomialCount.
  EXPECT_EQ(std::memcmp(&first, &profile, sizeof profile), 0);
}

TEST_F(FromPoints, RefusesWhatItCannotCalculate) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> masters;
    std::vector<float> slaves;
    CamFromPointsOptions options;
    ErrorCode error;
  };
  // The rows also fix the order of the checks: a NaN as the last master is reported as a bad end
  // position, and only one between the ends as a break in the order. Of the other end positions,
  // 359.5 is not a whole number and 5e9 does not fit in 32 bits; the slave value 3e9 is beyond the
  // signed 32-bit range.
  const Case cases[] = {
      {{0}, {0}, {}, ErrorCode::TooFewCurvePoints},
      {{}, {0, 1}, {}, ErrorCode::MasterPeriodZero},
      {{}, {0, 1}, {.MasterPeriod = -360}, ErrorCode::MasterPeriodZero},
      {{0.5f, 100}, {0, 1}, {}, ErrorCode::FirstCamPointNotZero},
      {{0, 359.5f}, {0, 1}, {}, ErrorCode::LastCamPointPositionInvalid},
      {{0, nan}, {0, 1}, {}, ErrorCode::LastCamPointPositionInvalid},
      {{0, 5e9f}, {0, 1}, {}, ErrorCode::LastCamPointPositionInvalid},
      {{0, 100, 100, 200}, {0, 1, 2, 3}, {}, ErrorCode::MasterPositionsNotMonotonic},
      {{0, nan, 200}, {0, 1, 2}, {}, ErrorCode::MasterPositionsNotMonotonic},
      {{0, 100, 200}, {0, 1, 2}, {.Mode = 0x600}, ErrorCode::InterpolationModeInvalid},
      {{0, 100, 200}, {0, 1, 2}, {.MaxPolynomialCount = 65}, ErrorCode::TooManyPolynomials},
      {{0, 100}, {0, 1}, {}, ErrorCode::TooFewCurvePoints},
      {{0, 100, 200}, {0, nan, 2}, {}, ErrorCode::CalculationError},
      {{0, 100, 200}, {0, 1, 2}, {.StartSlope = nan}, ErrorCode::CalculationError},
      {{0, 100}, {0, 3e9f}, {.Mode = 0x200}, ErrorCode::LastCamPointPositionInvalid},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(calculate(each.masters, each.slaves, each.options), each.error)
        << to_underlying(each.error);
  }
  // Far from every boundary, a slave value that is no number still ends the calculation.
  std::vector<float> line(101);
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<float>(i);
  line[50] = nan;
  for (const std::uint16_t mode : {0x100, 0x200, 0x300, 0x400}) {
    EXPECT_EQ(calculate({}, line, {.Mode = mode, .MaxPolynomialCount = 4, .MasterPeriod = 360}),
              ErrorCode::CalculationError)
        << mode;
  }
  // Called directly, because the helper takes the slaves from a vector. The master period is valid
  // here, so the null slave address is the only reason to refuse.
  EXPECT_EQ(CalculateCamFromPoints(*workspace, nullptr, nullptr, 3, {.MasterPeriod = 10}, profile),
            ErrorCode::DataAddressInvalid);
}

// The default mode refuses two points with TooFewCurvePoints; mode 0x200 accepts them, as the end
// slopes and curvatures complete the quintic.
TEST_F(FromPoints, TheSlopesMethodOnTwoPointsIsOneQuintic) {
  ASSERT_EQ(calculate({0, 100}, {0, 50}, {.Mode = 0x200}), ErrorCode::None);
  EXPECT_EQ(profile.PolynomialCount, 1U);
}

}  // namespace
}  // namespace kvx10::mc
