/*
 * Fills, solves and reads back systems of linear equations in a workspace that a test first sets
 * to its dimension. Rows, columns and solutions count from 1. Besides correct solutions the tests
 * cover systems without one, indices outside the dimension, a system of the largest size, and a
 * lock with one holder at a time.
 */
#include "frame/cam/equations.hpp"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "frame/locks.hpp"

namespace kvx10::mc {
namespace {

struct Equations : testing::Test {
  std::unique_ptr<EquationWorkspace> workspace = std::make_unique<EquationWorkspace>();
  EquationWorkspace& system = *workspace;

  // A failed `ASSERT_TRUE` leaves this helper and not the test that called it.
  void set(std::int32_t row, std::initializer_list<double> coefficients, double right) {
    std::int32_t column = 1;
    for (const double each : coefficients)
      ASSERT_TRUE(CMmaSetCoefficient(system, row, column++, each));
    ASSERT_TRUE(CMmaSetRightHandSide(system, row, right));
  }
};

TEST_F(Equations, SolvesSmallSystemsAndExchangesRowsForAZeroPivot) {
  CMmaLinearEquationsInit(system, 1);
  set(1, {4}, 2);
  ASSERT_TRUE(CMmaCalculate(system));
  EXPECT_EQ(CMmaGetSolution(system, 1), 0.5);

  // 2y = 4 and 3x + y = 5 give y = 2 and x = 1. The first coefficient is 0, so the solver cannot
  // divide by it and has to exchange the rows.
  CMmaLinearEquationsInit(system, 2);
  set(1, {0, 2}, 4);
  set(2, {3, 1}, 5);
  ASSERT_TRUE(CMmaCalculate(system));
  EXPECT_DOUBLE_EQ(CMmaGetSolution(system, 1), 1);
  EXPECT_DOUBLE_EQ(CMmaGetSolution(system, 2), 2);

  ASSERT_TRUE(CMmaSetCoefficient(system, 1, 1, 1));
  EXPECT_EQ(CMmaGetSolution(system, 1), 0.0) << "a change clears the solution";
}

TEST_F(Equations, ASingularSystemHasNoSolution) {
  CMmaLinearEquationsInit(system, 2);
  set(1, {1, 2}, 3);
  set(2, {0, 0}, 1);
  EXPECT_FALSE(CMmaCalculate(system));
  EXPECT_EQ(CMmaGetSolution(system, 1), 0.0);
  EXPECT_EQ(CMmaGetSolution(system, 2), 0.0);
  // The left side of the second row is twice the first, so elimination leaves 4 - 2 × 2 = 0 as the
  // last pivot, although neither row is zero by itself.
  CMmaLinearEquationsInit(system, 2);
  set(1, {1, 2}, 3);
  set(2, {2, 4}, 1);
  EXPECT_FALSE(CMmaCalculate(system)) << "dependent rows";
}

TEST_F(Equations, IndicesOutsideTheDimensionAreRefused) {
  CMmaLinearEquationsInit(system, 0);
  EXPECT_EQ(CMmaGetDimension(system), 1);
  CMmaLinearEquationsInit(system, 3);
  for (const std::int32_t index : {0, 4}) {
    EXPECT_FALSE(CMmaSetCoefficient(system, index, 1, 1));
    EXPECT_FALSE(CMmaSetCoefficient(system, 1, index, 1));
    EXPECT_FALSE(CMmaSetRightHandSide(system, index, 1));
    EXPECT_EQ(CMmaGetCoefficient(system, 1, index), 0.0);
    EXPECT_EQ(CMmaGetRightHandSide(system, index), 0.0);
  }
  CMmaLinearEquationsInit(system, 100);
  EXPECT_EQ(CMmaGetDimension(system), 65);
}

TEST_F(Equations, ALargeSystemLeavesResidualsAtRoundingLevel) {
  constexpr std::int32_t n = 65;
  CMmaLinearEquationsInit(system, n);
  const auto entry = [](std::int32_t i, std::int32_t j) {
    return 1.0 / (i + j) + (i == j ? 2.0 : 0.0) + std::sin(i * 7.0 + j);
  };
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t j = 1; j <= n; ++j)
      ASSERT_TRUE(CMmaSetCoefficient(system, i, j, entry(i, j)));
    ASSERT_TRUE(CMmaSetRightHandSide(system, i, std::cos(i * 1.0)));
  }
  ASSERT_TRUE(CMmaCalculate(system));
  for (std::int32_t i = 1; i <= n; ++i) {
    // Starts at minus the right side and adds the row times the solution, so an exact solution
    // would give 0. The coefficients come from `entry` again, independent of what solving does to
    // the workspace.
    double residual = -std::cos(i * 1.0);
    for (std::int32_t j = 1; j <= n; ++j) residual += entry(i, j) * CMmaGetSolution(system, j);
    EXPECT_NEAR(residual, 0, 1e-12) << i;
  }
}

TEST_F(Equations, TheLockHasOneHolder) {
  McList list;
  std::uint8_t key = 0;
  std::uint8_t other = 0;
  ASSERT_TRUE(lockMcEquSys(list, key));
  EXPECT_FALSE(lockMcEquSys(list, other));
  std::uint8_t wrong = key + 1;
  EXPECT_FALSE(unlockMcEquSys(list, wrong));
  EXPECT_FALSE(lockMcEquSys(list, other)) << "still held";
  EXPECT_TRUE(unlockMcEquSys(list, key));
  EXPECT_TRUE(lockMcEquSys(list, other));
}

}  // namespace
}  // namespace kvx10::mc
