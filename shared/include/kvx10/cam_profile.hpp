/// The cam profile record, as applications hold it, data objects store it and drives receive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace kvx10 {

/// a0 + h (a1 + h (... + h a6)), each coefficient taken to the precision of `h` first.
template <class Real, class Coefficient>
constexpr Real horner(const std::array<Coefficient, 7>& coefficients, Real h) {
  const auto a = [&](std::size_t i) { return static_cast<Real>(coefficients[i]); };
  return a(0) + h * (a(1) + h * (a(2) + h * (a(3) + h * (a(4) + h * (a(5) + h * a(6))))));
}

/// One section of a profile: y = A0 + A1 h + ... + A6 h^6, where h is the master position
/// counted from the end of the section before it.
struct CamPolynomial {
  float A0 = 0, A1 = 0, A2 = 0, A3 = 0, A4 = 0, A5 = 0, A6 = 0;
  float SectionEnd = 0;        ///< master position at which this polynomial ends
  std::uint32_t Reserved = 0;  ///< must be 0

  /// The slave position at `h`, computed in the precision of `h`.
  template <typename Real>
  constexpr Real value(Real h) const {
    return horner(std::array{A0, A1, A2, A3, A4, A5, A6}, h);
  }

  constexpr float slope(float h) const {
    return A1 + h * (2 * A2 + h * (3 * A3 + h * (4 * A4 + h * (5 * A5 + h * (6 * A6)))));
  }

  constexpr float curvature(float h) const {
    return 2 * A2 + h * (6 * A3 + h * (12 * A4 + h * (20 * A5 + h * (30 * A6))));
  }
};

inline constexpr std::size_t max_cam_polynomials = 64;
inline constexpr std::size_t cam_profile_header_size = 12;

/// The bytes that a profile of `polynomial_count` polynomials occupies.
constexpr std::size_t cam_profile_size(std::size_t polynomial_count) {
  return cam_profile_header_size + polynomial_count * sizeof(CamPolynomial);
}

/// The slave position as a piecewise polynomial of the master position, over one master period.
/// A stored or transferred profile ends after its last polynomial: see `cam_profile_size`.
struct CamProfileData {
  std::uint32_t MasterPeriod = 0;     ///< master length of one period, at least 1
  std::int32_t SlavePeriod = 0;       ///< slave travel over one period, rounded
  std::uint32_t PolynomialCount = 0;  ///< 1 to 64
  std::array<CamPolynomial, max_cam_polynomials> Polynomials{};

  constexpr bool has_valid_count() const {
    return PolynomialCount >= 1 && PolynomialCount <= max_cam_polynomials;
  }

  /// The polynomials in use. Requires `has_valid_count()`.
  constexpr std::span<const CamPolynomial> polynomials() const {
    return {Polynomials.data(), PolynomialCount};
  }

  /// Whether the last section ends at the master period. Requires `has_valid_count()`.
  constexpr bool ends_at_master_period() const {
    constexpr float tolerance = std::numeric_limits<float>::epsilon();
    const auto period = static_cast<float>(MasterPeriod);
    const float end = polynomials().back().SectionEnd;
    return period <= end + tolerance && period >= end - tolerance;
  }
};

static_assert(sizeof(CamPolynomial) == 36);
static_assert(offsetof(CamPolynomial, SectionEnd) == 28 && offsetof(CamPolynomial, Reserved) == 32);
static_assert(offsetof(CamProfileData, Polynomials) == cam_profile_header_size);
static_assert(sizeof(CamProfileData) == 2316);

/// The master position at which polynomial `index` begins.
constexpr float section_start(std::span<const CamPolynomial> polynomials, std::size_t index) {
  return index == 0 ? 0.0f : polynomials[index - 1].SectionEnd;
}

/// The numbers under which a drive knows its profiles.
namespace cam_index {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t last_for_automat = 14;  ///< the automat uses downloads 1 to 14
inline constexpr std::uint16_t last = 20;              ///< the CURVE block uses 1 to 20
inline constexpr std::uint16_t compensation = 0xFFFC;  ///< a CURVE block's own compensation gear
inline constexpr std::uint16_t point = 0xFFFE;         ///< a straight cam of length 0
inline constexpr std::uint16_t linear = 0xFFFF;        ///< a straight cam of length 1
}  // namespace cam_index

}  // namespace kvx10
