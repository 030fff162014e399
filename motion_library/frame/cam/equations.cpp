/*
 * Solves dense linear systems in place, in a workspace that the caller provides. Filling it clears
 * the solved flag, and the calculation then replaces the matrix by its triangular factors and the
 * right-hand side by the solution. Coefficients must therefore be set anew before another
 * calculation.
 */
#include "frame/cam/equations.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kvx10::mc {
namespace {

// Indices count from 1, so element 0 stays unused and one place of the size is lost.
constexpr std::int32_t largest_dimension = EquationWorkspace::size - 1;

[[nodiscard]] bool is_index(const EquationWorkspace& system, std::int32_t index) {
  return index >= 1 && index <= system.dimension;
}

}  // namespace

void CMmaLinearEquationsInit(EquationWorkspace& system, std::int32_t dimension) {
  system.dimension = std::clamp(dimension, 1, largest_dimension);
  system.solved = false;
  for (auto& row : system.matrix) row.fill(0);
  system.vector.fill(0);
}

bool CMmaSetCoefficient(EquationWorkspace& system, std::int32_t row, std::int32_t column,
                        double value) {
  if (!is_index(system, row) || !is_index(system, column)) return false;
  system.matrix[row][column] = value;
  system.solved = false;
  return true;
}

bool CMmaSetRightHandSide(EquationWorkspace& system, std::int32_t row, double value) {
  if (!is_index(system, row)) return false;
  system.vector[row] = value;
  // The vector holds either the right-hand side or the solution; clearing the flag stops
  // `CMmaGetSolution` from passing off the one as the other.
  system.solved = false;
  return true;
}

double CMmaGetCoefficient(const EquationWorkspace& system, std::int32_t row, std::int32_t column) {
  return is_index(system, row) && is_index(system, column) ? system.matrix[row][column] : 0.0;
}

double CMmaGetRightHandSide(const EquationWorkspace& system, std::int32_t row) {
  return is_index(system, row) ? system.vector[row] : 0.0;
}

bool CMmaCalculate(EquationWorkspace& system) {
  Permutation permutation{};
  for (std::int32_t k = 0; k < EquationWorkspace::size; ++k) permutation[k] = k;
  system.solved = CMmaLU_Decompose(system.matrix, system.dimension, permutation);
  if (system.solved) CMmaLU_Solve(system.matrix, system.dimension, permutation, system.vector);
  return system.solved;
}

double CMmaGetSolution(const EquationWorkspace& system, std::int32_t row) {
  return system.solved && is_index(system, row) ? system.vector[row] : 0.0;
}

std::int32_t CMmaGetDimension(const EquationWorkspace& system) { return system.dimension; }

// Works column by column and leaves both factors in `a`: the upper one with its diagonal, and
// below it the lower one, whose diagonal of ones is not stored. For rows (1, 2) and (3, 4) the
// scales are 1/2 and 1/4, so column 1 compares 0.5 with 0.75 and exchanges the rows. The result is
// (3, 4) and (1/3, 2/3), with `permutation[1]` = 2.
bool CMmaLU_Decompose(EquationWorkspace::Matrix& a, std::int32_t n, Permutation& permutation) {
  if (n <= 0) return true;
  n = std::min(n, largest_dimension);
  EquationWorkspace::Vector scale{};
  for (std::int32_t i = 1; i <= n; ++i) {
    double big = 0;
    for (std::int32_t j = 1; j <= n; ++j) big = std::max(big, std::abs(a[i][j]));
    // A row of zeros makes the matrix singular, and its scale would divide by zero.
    if (big == 0) return false;
    scale[i] = 1 / big;
  }
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      double sum = a[i][j];
      for (std::int32_t k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double best = 0;
    std::int32_t pivot = j;
    for (std::int32_t i = j; i <= n; ++i) {
      double sum = a[i][j];
      for (std::int32_t k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // Candidates are weighed relative to the largest element of their row, so that a row
      // multiplied by a big factor gains no advantage. At equal weight the later row wins.
      if (const double candidate = scale[i] * std::abs(sum); candidate >= best) {
        best = candidate;
        pivot = i;
      }
    }
    if (pivot != j) {
      // The whole row moves, including the factors already stored left of column j.
      for (std::int32_t k = 1; k <= n; ++k) std::swap(a[pivot][k], a[j][k]);
      // Only rows below j are weighed from here on, so the scale of row j itself need not be kept.
      scale[pivot] = scale[j];
    }
    permutation[j] = pivot;
    if (a[j][j] == 0) return false;
    for (std::int32_t i = j + 1; i <= n; ++i) a[i][j] /= a[j][j];
  }
  return true;
}

void CMmaLU_Solve(const EquationWorkspace::Matrix& a, std::int32_t n,
                  const Permutation& permutation, EquationWorkspace::Vector& b) {
  n = std::min(n, largest_dimension);
  std::int32_t first_non_zero = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t p = permutation[i];
    // Replays the row exchanges in the order of the decomposition while substituting forward. With
    // the factors above, the vector (5, 6) becomes (6, 5) and then (6, 3); the backward pass gives
    // 3 / (2/3) = 4.5 and (6 − 4 · 4.5) / 3 = −4.
    double sum = b[p];
    b[p] = b[i];
    if (first_non_zero != 0) {
      for (std::int32_t k = first_non_zero; k < i; ++k) sum -= a[i][k] * b[k];
    } else if (sum != 0) {
      // Leading zeros contribute nothing to later sums, so these start at the first element that
      // is not zero.
      first_non_zero = i;
    }
    b[i] = sum;
  }
  for (std::int32_t i = n; i >= 1; --i) {
    double sum = b[i];
    for (std::int32_t k = i + 1; k <= n; ++k) sum -= a[i][k] * b[k];
    b[i] = sum / a[i][i];
  }
}

}  // namespace kvx10::mc
