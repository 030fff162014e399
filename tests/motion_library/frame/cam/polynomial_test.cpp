/*
 * Checks how a cam section is built from two knots, how its derivatives are evaluated and how a
 * coefficient is narrowed from double to float. Positions inside a section count from its first
 * knot.
 */
#include "frame/cam/polynomial.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kvx10::mc {
namespace {

TEST(CalcPoly, TheQuinticMatchesPositionSlopeAndCurvatureAtBothKnots) {
  const CamKnot from{10, 5, 0.3, -0.02};
  const CamKnot to{35, 12, -0.1, 0.05};
  const CamPolynomial polynomial = CalcPoly(from, to);
  EXPECT_EQ(polynomial.SectionEnd, 35.0f);
  EXPECT_EQ(polynomial.A6, 0.0f);
  // The second knot is at the local position 35 − 10 = 25. Tolerances are wider there, because the
  // rounding of A5 is multiplied by 25⁵.
  const double h = to.x - from.x;
  EXPECT_NEAR(derivative(polynomial, 0, 0), from.y, 1e-6);
  EXPECT_NEAR(derivative(polynomial, 0, 1), from.slope, 1e-7);
  EXPECT_NEAR(derivative(polynomial, 0, 2), from.curvature, 1e-8);
  EXPECT_NEAR(derivative(polynomial, h, 0), to.y, 1e-4);
  EXPECT_NEAR(derivative(polynomial, h, 1), to.slope, 1e-5);
  EXPECT_NEAR(derivative(polynomial, h, 2), to.curvature, 1e-6);
}

TEST(CalcPoly, FormsTheDifferencesOfTheKnotsInSinglePrecisionAndSetAllCoeffsInDouble) {
  // 2²⁴ + 1 has no single-precision value: a section knows no rise between these knots.
  const CamKnot from{0, 16777216, 0, 0};
  const CamKnot to{1, 16777217, 0, 0};
  EXPECT_EQ(CalcPoly(from, to).A3, 0.0f);
  // In double the rise is 1 over a length of 1, which gives the coefficients 10, −15 and 6, whose
  // sum is that rise.
  const CamPolynomial wide = setAllCoeffs(from, to);
  EXPECT_EQ(wide.A3, 10.0f);
  EXPECT_EQ(wide.A4, -15.0f);
  EXPECT_EQ(wide.A5, 6.0f);
}

TEST(Derivative, CountsTheFactorsOfEveryPower) {
  const CamPolynomial cubic{.A0 = 1, .A1 = 2, .A2 = 3, .A3 = 4, .A6 = 1};
  EXPECT_DOUBLE_EQ(derivative(cubic, 2, 0), 1 + 4 + 12 + 32 + 64);
  EXPECT_DOUBLE_EQ(derivative(cubic, 2, 1), 2 + 12 + 48 + 6 * 32);
  // A3 gives 3·2·1·4 = 24 and A6 gives 6·5·4·x³ = 120·8.
  EXPECT_DOUBLE_EQ(derivative(cubic, 2, 3), 24 + 120 * 8);
  EXPECT_DOUBLE_EQ(derivative(cubic, 2, 7), 0);
}

TEST(StoreCoefficient, FlushesTinyValuesAndClampsHugeOnes) {
  constexpr float largest = std::numeric_limits<float>::max();
  // 1e-39 lies below the smallest normal float, about 1.18e-38, and 1.2e-38 just above it.
  EXPECT_EQ(store_coefficient(1e-39), 0.0f);
  EXPECT_EQ(store_coefficient(-1e-39), 0.0f);
  EXPECT_EQ(store_coefficient(1.2e-38), 1.2e-38f);
  EXPECT_EQ(store_coefficient(1e300), largest);
  EXPECT_EQ(store_coefficient(-std::numeric_limits<double>::infinity()), -largest);
  EXPECT_TRUE(std::isnan(store_coefficient(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace kvx10::mc
