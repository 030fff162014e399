#include "frame/cam/polynomial.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kvx10::mc {

float store_coefficient(double value) {
  constexpr double smallest = std::numeric_limits<float>::min();
  constexpr double largest = std::numeric_limits<float>::max();
  if (value > -smallest && value < smallest) return 0;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(std::clamp(value, -largest, largest));
}

double derivative(const CamPolynomial& polynomial, double h, unsigned order) {
  double sum = 0;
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

CamPolynomial CalcPoly(const CamKnot& from, const CamKnot& to) {
  const double m = to.x - from.x;
  const double rest = (to.y - from.y) - from.slope * m - from.curvature * m * m / 2;
  const double slope_rest = (to.slope - from.slope) - from.curvature * m;
  const double curvature_change = to.curvature - from.curvature;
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
      .SectionEnd = static_cast<float>(to.x),
  };
}

}  // namespace kvx10::mc
