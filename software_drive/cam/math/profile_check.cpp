/*
 * Decodes a cam profile from its bytes and judges it in two stages. `check_profile_format` tests
 * the counts, the section ends and the slave period and stops at the first fault.
 * `check_polynomial` then holds a single section against the speed and acceleration limits and
 * looks for position jumps at its borders.
 */
#include "cam/math/profile_check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kvx10::gdv {
namespace {

constexpr float max_slave_period_error = 1.0f;

bool is_finite(const CamPolynomial& p) {
  const float coefficients[] = {p.A0, p.A1, p.A2, p.A3, p.A4, p.A5, p.A6};
  return std::ranges::all_of(coefficients, [](float a) { return std::isfinite(a); });
}

ProfileFault check_sections(Polynomials polynomials, std::int32_t master_period) {
  float end = 0.0f;
  for (const CamPolynomial& polynomial : polynomials) {
    // Written as a negation so that a section end that is no number is refused too. Equal ends
    // pass, which allows sections of no length.
    if (!(polynomial.SectionEnd >= end)) return ProfileFault::SectionOrder;
    if (polynomial.Reserved != 0) return ProfileFault::ReservedWord;
    end = polynomial.SectionEnd;
  }
  // The period is rounded to single precision like the section ends, so 16777217 is compared as
  // 16777216.
  const float gap = std::abs(static_cast<float>(master_period) - end);
  return gap > std::numeric_limits<float>::epsilon() ? ProfileFault::LastSectionEnd
                                                     : ProfileFault::None;
}

/// The extremes of one direction of travel, as magnitudes per master unit.
struct Extremes {
  float slope = 0.0f;
  float speeding_up = 0.0f;
  float slowing_down = 0.0f;

  void take(float new_slope, float curvature) {
    slope = std::max(slope, new_slope);
    speeding_up = std::max(speeding_up, curvature);
    slowing_down = std::max(slowing_down, -curvature);
  }
};

/// Samples a section at every tenth of its length: {rising, falling}.
std::pair<Extremes, Extremes> polycammax(const CamPolynomial& polynomial, float length) {
  constexpr int samples = 10;
  Extremes rising;
  Extremes falling;
  // The samples run from the start to nine tenths of the length, without the end itself. A section
  // of no length leaves all extremes at 0.
  for (int i = 0; i < samples && length > 0.0f; ++i) {
    const float h = length * static_cast<float>(i) / samples;
    const float slope = polynomial.slope(h);
    if (slope >= 0.0f) {
      rising.take(slope, polynomial.curvature(h));
    } else {
      // Both signs are turned so that gaining speed backwards counts as speeding up: slope -2 with
      // curvature -0.5 gives `slope` 2 and `speeding_up` 0.5.
      falling.take(-slope, -polynomial.curvature(h));
    }
  }
  return {rising, falling};
}

bool jumps_after(Polynomials polynomials, std::size_t section) {
  return section + 1 < polynomials.size() &&
         std::abs(polynomials[section + 1].A0 - polynom_xe(polynomials, section)) >
             position_tolerance;
}

}  // namespace

CamProfileData decode_profile(Bytes block) {
  ByteReader reader{block};
  CamProfileData data{.MasterPeriod = reader.le<std::uint32_t>(),
                      .SlavePeriod = reader.le<std::int32_t>(),
                      .PolynomialCount = reader.le<std::uint32_t>()};
  // Reads the whole array whatever the count says; `check_profile_format` judges the count later.
  for (CamPolynomial& p : data.Polynomials) {
    for (float* field : {&p.A0, &p.A1, &p.A2, &p.A3, &p.A4, &p.A5, &p.A6, &p.SectionEnd}) {
      *field = reader.le<float>();
    }
    p.Reserved = reader.le<std::uint32_t>();
  }
  return data;
}

ProfileFault check_profile_format(const CamProfileData& data, std::size_t length,
                                  bool for_automat) {
  const auto master_period = static_cast<std::int32_t>(data.MasterPeriod);
  // Periods from 2^31 up turn negative in the cast and are refused here as well.
  if (master_period < 1) return ProfileFault::MasterPeriod;
  // Has to come before the length check and `polynomials()`, which both rest on the count.
  if (!data.has_valid_count()) return ProfileFault::PolynomialCount;
  if (length < cam_profile_size(data.PolynomialCount)) return ProfileFault::Length;

  const Polynomials polynomials = data.polynomials();
  if (for_automat && polynomials.front().A0 != 0.0f) return ProfileFault::StartNotZero;
  if (const ProfileFault fault = check_sections(polynomials, master_period);
      fault != ProfileFault::None) {
    return fault;
  }
  // A coefficient that is infinite or no number is therefore reported as SlavePeriod too.
  const bool meets_period = std::ranges::all_of(polynomials, is_finite) &&
                            slave_period_error(data) <= max_slave_period_error;
  return meets_period ? ProfileFault::None : ProfileFault::SlavePeriod;
}

float slave_period_error(const CamProfileData& data) {
  const Polynomials polynomials = data.polynomials();
  const float travel = polynom_xe(polynomials, polynomials.size() - 1) - polynomials.front().A0;
  return std::abs(travel - static_cast<float>(data.SlavePeriod));
}

PolynomialFault check_polynomial(Polynomials polynomials, std::size_t section, float master_speed,
                                 const SpeedsAndRamps& limits) {
  using enum PolynomialFault;
  const auto [rising, falling] =
      polycammax(polynomials[section], section_length(polynomials, section));
  // Slopes scale with the master's speed and curvatures with its square: at speed 100, slope 2 is
  // a speed of 200 and curvature 0.5 an acceleration of 5000.
  const float speed_squared = master_speed * master_speed;

  if (falling.slope * master_speed > limits.negative_speed) return NegativeSpeed;
  if (rising.slope * master_speed > limits.positive_speed) return PositiveSpeed;
  if (falling.slowing_down * speed_squared > limits.negative_deceleration) {
    return NegativeDeceleration;
  }
  if (falling.speeding_up * speed_squared > limits.negative_acceleration) {
    return NegativeAcceleration;
  }
  if (rising.slowing_down * speed_squared > limits.positive_deceleration) {
    return PositiveDeceleration;
  }
  if (rising.speeding_up * speed_squared > limits.positive_acceleration) {
    return PositiveAcceleration;
  }
  // Jumps are looked for only once all limits hold, and a section with a jump at both borders
  // reports the one at its end.
  if (jumps_after(polynomials, section)) return JumpAtEnd;
  return section > 0 && jumps_after(polynomials, section - 1) ? JumpAtStart : None;
}

}  // namespace kvx10::gdv
