// Cam profiles as the drive evaluates them, and the profiles that are built in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include <kvx10/cam_profile.hpp>

namespace kvx10::gdv {

/// At least one polynomial, in the order of their section ends.
using Polynomials = std::span<const CamPolynomial>;

/// A profile whose polynomials someone else keeps.
struct CamProfile {
  std::int32_t master_period = 0;
  std::int32_t slave_period = 0;
  Polynomials polynomials;
};

namespace built_in {
inline constexpr CamPolynomial unit_line{.A1 = 1.0f, .SectionEnd = 1.0f};
inline constexpr CamPolynomial unit_point{.A1 = 1.0f, .SectionEnd = 0.0f};
inline constexpr CamPolynomial long_dwell{.SectionEnd = 1.0e9f};
}  // namespace built_in

/// The straight line of slope 1, which the factors turn into any ratio.
inline constexpr CamProfile one_mod{1, 1, {&built_in::unit_line, 1}};
/// The same slope without any length: it only gives a compensation its exit ratio.
inline constexpr CamProfile zero_mod{0, 0, {&built_in::unit_point, 1}};
/// What a CURVE block follows until it is given a profile.
inline constexpr CamProfile dummy_mod{1'000'000'000, 0, {&built_in::long_dwell, 1}};

/// Whether the section ends of some polynomials are known not to fall: those of a downloaded
/// profile, which the download checks, and of the built-in ones are. A compensation gear's, the
/// automat's or a CURVE block's own, are built from its limits, and rounding can let one of them
/// fall below the one before it.
enum class SectionEnds : bool { Unknown, Rising };

/// The polynomial that holds at `x`: the first that ends beyond it, else the last.
template <class Real>
constexpr std::size_t find_section(Polynomials polynomials, Real x) {
  std::size_t low = 0;
  std::size_t high = polynomials.size() - 1;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (static_cast<Real>(polynomials[middle].SectionEnd) <= x) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

/// Evaluates a profile cycle after cycle. A master seldom leaves its section between two cycles,
/// so the follower keeps a copy of the polynomial found last with its bounds, and reads the
/// profile again only when the master has left them: the number of polynomials hardly matters,
/// and a master that stays in its section costs no read of the profile.
///
/// The copy is known by the place and number of the polynomials that it came from. Whoever
/// rewrites polynomials in place, or may give the follower others that were stored where freed
/// ones lay, calls `forget` first.
///
/// The copy holds the coefficients and the start widened to double precision, which holds each of
/// them exactly, so that an evaluation in either precision gives what the polynomial itself gives
/// without widening them again.
class ProfileFollower {
 public:
  /// The slave position at master position `x`, computed in the precision of `x`.
  template <class Real>
  constexpr Real value(Polynomials polynomials, Real x, SectionEnds ends = SectionEnds::Unknown) {
    if (!holds(polynomials, x)) seek(polynomials, x, ends);
    return horner(coefficients_, x - static_cast<Real>(start_));
  }

  /// The next call looks the section up in the polynomials that it is given.
  constexpr void forget() { followed_ = nullptr; }

 private:
  template <class Real>
  constexpr bool holds(Polynomials polynomials, Real x) const {
    return polynomials.data() == followed_ && polynomials.size() == count_ &&
           static_cast<Real>(low_) <= x && !(static_cast<Real>(high_) <= x);
  }

  /// Copies the polynomial that holds at `x`. Seldom needed, and kept apart so that the evaluation
  /// reads its copy in each case.
  template <class Real>
  [[gnu::noinline]] constexpr void seek(Polynomials polynomials, Real x, SectionEnds ends) {
    const bool next = ends == SectionEnds::Rising && next_holds(polynomials, x);
    follow(polynomials, next ? section_ + 1 : find_section(polynomials, x));
  }

  /// Whether the master has gone on from the polynomial that is kept into the next one, as a
  /// master mostly leaves its section; where the section ends do not fall, this is the section
  /// that `find_section` would find.
  template <class Real>
  constexpr bool next_holds(Polynomials polynomials, Real x) const {
    const std::size_t next = section_ + 1;
    if (polynomials.data() != followed_ || polynomials.size() != count_ || next >= count_) {
      return false;
    }
    return static_cast<Real>(high_) <= x &&
           (next + 1 == count_ || !(static_cast<Real>(polynomials[next].SectionEnd) <= x));
  }

  /// The first section has no lower bound and the last no upper one.
  constexpr void follow(Polynomials polynomials, std::size_t section) {
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const CamPolynomial& polynomial = polynomials[section];
    followed_ = polynomials.data();
    count_ = static_cast<std::uint32_t>(polynomials.size());
    section_ = static_cast<std::uint32_t>(section);
    coefficients_ = {polynomial.A0, polynomial.A1, polynomial.A2, polynomial.A3,
                     polynomial.A4, polynomial.A5, polynomial.A6};
    const float start = section_start(polynomials, section);
    start_ = start;
    low_ = section == 0 ? -unbounded : double{start};
    high_ = section + 1 == count_ ? unbounded : double{polynomial.SectionEnd};
  }

  std::array<double, 7> coefficients_{};     ///< A0 to A6
  double start_ = 0.0;                       ///< where the polynomial's own variable is 0
  const CamPolynomial* followed_ = nullptr;  ///< null: nothing is kept
  std::uint32_t count_ = 0;
  std::uint32_t section_ = 0;  ///< the place of the polynomial that is kept
  double low_ = 0.0;
  double high_ = 0.0;
};

/// The slave position at a single master position.
template <class Real>
constexpr Real value_at(Polynomials polynomials, Real x) {
  return ProfileFollower{}.value(polynomials, x);
}

constexpr float slope_at(Polynomials polynomials, float x) {
  const std::size_t section = find_section(polynomials, x);
  return polynomials[section].slope(x - section_start(polynomials, section));
}

constexpr float section_length(Polynomials polynomials, std::size_t section) {
  return polynomials[section].SectionEnd - section_start(polynomials, section);
}

/// The value of a polynomial at the end of its section.
constexpr float polynom_xe(Polynomials polynomials, std::size_t section) {
  return polynomials[section].value(section_length(polynomials, section));
}

/// The slope with which a profile ends.
constexpr float exit_slope(Polynomials polynomials) {
  return polynomials.back().slope(section_length(polynomials, polynomials.size() - 1));
}

}  // namespace kvx10::gdv
