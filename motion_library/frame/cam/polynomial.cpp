/*
 * Computes cam sections in double precision and keeps them as single-precision polynomials in h,
 * the distance from the section's start. Both knot functions only form the differences between two
 * knots; one closed-form solver turns these into coefficients and narrows each on storing. The
 * derivative and NaN queries read the stored values, rounding included.
 */
#include "frame/cam/polynomial.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvx10::mc {

float store_coefficient(double value) {
  constexpr double smallest = std::numeric_limits<float>::min();
  constexpr double largest = std::numeric_limits<float>::max();
  if (value > -smallest && value < smallest) return 0;
  // NaN fails both comparisons above and so reaches this test; infinities go on to the clamp and
  // become the largest finite value.
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(std::clamp(value, -largest, largest));
}

double derivative(const CamPolynomial& polynomial, double h, unsigned order) {
  double sum = 0;
  // Horner's scheme from A6 downwards: for order 2, A5 enters with the factor 5·4 = 20. An order
  // above 6 gives 0.
  for (unsigned m = max_cam_degree + 1; m-- > order;) {
    double factor = 1;
    for (unsigned k = m; k > m - order; --k) factor *= k;
    sum = sum * h + factor * static_cast<double>(coefficient(polynomial, m));
  }
  return sum;
}

bool has_nan(const CamPolynomial& polynomial) {
  for (unsigned index = 0; index <= max_cam_degree; ++index) {
    if (std::isnan(coefficient(polynomial, index))) return true;
  }
  return std::isnan(polynomial.SectionEnd);
}

namespace {

/// How the far knot differs from the near one.
struct KnotChange {
  double length = 0;     ///< m
  double rise = 0;       ///< Y
  double slope = 0;      ///< V
  double curvature = 0;  ///< D
};

CamPolynomial quintic(const CamKnot& from, double end, const KnotChange& change) {
  const double m = change.length;
  // What the near knot's parabola misses at h = m, left to A3 to A5. With m = 1, a rise of 1 and
  // flat ends they become 10, −15 and 6, which sum to 1. The length must not be 0, as it is
  // divided by.
  const double rest = change.rise - from.slope * m - from.curvature * m * m / 2;
  const double slope_rest = change.slope - from.curvature * m;
  const double curvature_change = change.curvature;
  const double m2 = m * m;
  const double m3 = m2 * m;
  return {
      .A0 = store_coefficient(from.y),
      .A1 = store_coefficient(from.slope),
      .A2 = store_coefficient(from.curvature / 2),
      .A3 = store_coefficient(10 * rest / m3 - 4 * slope_rest / m2 + curvature_change / (2 * m)),
      .A4 = store_coefficient(-15 * rest / (m3 * m) + 7 * slope_rest / m3 - curvature_change / m2),
      .A5 = store_coefficient(6 * rest / (m3 * m2) - 3 * slope_rest / (m2 * m2) +
                              curvature_change / (2 * m3)),
      .SectionEnd = static_cast<float>(end),
  };
}

}  // namespace

CamPolynomial CalcPoly(const CamKnot& from, const CamKnot& to) {
  const auto single_difference = [](double to_value, double from_value) {
    // Rounding comes before the subtraction: 16777217 and 16777216 differ by 0 here, but by 1 in
    // `setAllCoeffs`.
    return static_cast<double>(static_cast<float>(to_value) - static_cast<float>(from_value));
  };
  return quintic(
      from, to.x,
      {single_difference(to.x, from.x), single_difference(to.y, from.y),
       single_difference(to.slope, from.slope), single_difference(to.curvature, from.curvature)});
}

CamPolynomial setAllCoeffs(const CamKnot& from, const CamKnot& to) {
  return quintic(
      from, to.x,
      {to.x - from.x, to.y - from.y, to.slope - from.slope, to.curvature - from.curvature});
}

}  // namespace kvx10::mc
