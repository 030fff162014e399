// The arithmetic that the cam calculations share: how a coefficient is stored, the derivatives of a
// polynomial, and the quintic between two knots.
#pragma once

#include <cstdint>

#include <kvx10/cam_profile.hpp>

namespace kvx10::mc {

/// A coefficient computed in double precision as a profile keeps it: magnitudes below 2⁻¹²⁶ become
/// 0, and the rest is clamped to the range of single precision. NaN stays NaN.
[[nodiscard]] float store_coefficient(double value);

/// The coefficients A0 to A6 of a polynomial.
[[nodiscard]] constexpr float& coefficient(CamPolynomial& polynomial, unsigned index) {
  float* const all[] = {&polynomial.A0, &polynomial.A1, &polynomial.A2, &polynomial.A3,
                        &polynomial.A4, &polynomial.A5, &polynomial.A6};
  return *all[index];
}
[[nodiscard]] constexpr float coefficient(const CamPolynomial& polynomial, unsigned index) {
  return coefficient(const_cast<CamPolynomial&>(polynomial), index);
}

inline constexpr unsigned max_cam_degree = 6;

/// The `order`-th derivative at `h`, in double precision: Σ Aₘ·m!/(m − order)!·h^(m − order).
[[nodiscard]] double derivative(const CamPolynomial& polynomial, double h, unsigned order);

/// Whether any coefficient of the polynomial is no number.
[[nodiscard]] bool has_nan(const CamPolynomial& polynomial);

/// Position, slope and curvature at a master position.
struct CamKnot {
  double x = 0;
  double y = 0;
  double slope = 0;
  double curvature = 0;
};

/// The quintic from `from` to `to` that matches position, slope and curvature at both, with h
/// counted from `from.x`; its section ends at `to.x`. The knots of a section are single-precision
/// values, and their differences are formed in single precision; the rest is double.
[[nodiscard]] CamPolynomial CalcPoly(const CamKnot& from, const CamKnot& to);

/// The same quintic wholly in double precision, for knots that the points give in double.
[[nodiscard]] CamPolynomial setAllCoeffs(const CamKnot& from, const CamKnot& to);

}  // namespace kvx10::mc
