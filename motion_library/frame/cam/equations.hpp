// The library's one dense linear solver: Crout's decomposition with implicit scaling and partial
// pivoting, on the equation workspace of the `McList`.
//
// A caller takes the workspace's lock (`lockMcEquSys`) for its whole calculation, and then:
// `CMmaLinearEquationsInit`, the coefficients and the right-hand side, `CMmaCalculate`, the
// solution; further systems may follow under the same lock. Indices count from 1.
#pragma once

#include <cstdint>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// Sets the dimension (below 1 counts as 1, above 65 as 65) and clears the system.
void CMmaLinearEquationsInit(EquationWorkspace& system, std::int32_t dimension);

/// False, and nothing is stored, for an index outside 1 to the dimension.
bool CMmaSetCoefficient(EquationWorkspace& system, std::int32_t row, std::int32_t column,
                        double value);
bool CMmaSetRightHandSide(EquationWorkspace& system, std::int32_t row, double value);

/// 0.0 for an index outside 1 to the dimension.
[[nodiscard]] double CMmaGetCoefficient(const EquationWorkspace& system, std::int32_t row,
                                        std::int32_t column);
[[nodiscard]] double CMmaGetRightHandSide(const EquationWorkspace& system, std::int32_t row);

/// Decomposes and solves. False when the system is singular: only exact zeros count.
bool CMmaCalculate(EquationWorkspace& system);

/// 0.0 unless the system has been solved since its last change.
[[nodiscard]] double CMmaGetSolution(const EquationWorkspace& system, std::int32_t row);
[[nodiscard]] std::int32_t CMmaGetDimension(const EquationWorkspace& system);

/// The row that each step of the decomposition has exchanged with its own.
using Permutation = std::array<std::int32_t, EquationWorkspace::size>;

/// In place; false when the matrix is singular.
bool CMmaLU_Decompose(EquationWorkspace::Matrix& matrix, std::int32_t dimension,
                      Permutation& permutation);
/// Forward and back substitution: `vector` becomes the solution.
void CMmaLU_Solve(const EquationWorkspace::Matrix& matrix, std::int32_t dimension,
                  const Permutation& permutation, EquationWorkspace::Vector& vector);

}  // namespace kvx10::mc
