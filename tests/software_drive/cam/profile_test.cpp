/*
 * Checks how a cam profile is evaluated and how faulty profiles are told apart. The evaluation
 * tests run one follower over many positions, because it remembers its section between calls and
 * must still agree with a fresh look-up. The fault tests start from a good profile or a flat
 * neighbourhood, spoil one thing and expect the matching fault. Positions within a section count
 * from the end of the section before it.
 */
#include <limits>

#include <gtest/gtest.h>

#include "cam/math/profile_check.hpp"

namespace kvx10::gdv {
namespace {

/// Up at slope 1 to 100, a dwell, an empty section, and on at slope 2 to 300.
CamProfileData staircase() {
  // The empty section has a slope of 7 so that using it by mistake shows: at 201 it would give 107
  // where the last section gives 102.
  return {300,
          300,
          4,
          {{{.A1 = 1, .SectionEnd = 100},
            {.A0 = 100, .SectionEnd = 200},
            {.A0 = 100, .A1 = 7, .SectionEnd = 200},
            {.A0 = 100, .A1 = 2, .SectionEnd = 300}}}};
}

TEST(CamProfile, AFollowerFindsItsSectionWhereverTheMasterGoes) {
  const CamProfileData data = staircase();
  ProfileFollower follower;
  // The order jumps forwards and backwards so that the remembered section is often the wrong one.
  // Outside the profile the outer sections are extended: 400 gives 100 + 2 * 200 = 500, and -10
  // gives -10.
  const double points[][2] = {{50, 50},   {250, 200}, {150, 100}, {200, 100},
                              {400, 500}, {-10, -10}, {201, 102}};
  for (const auto& [x, y] : points) EXPECT_EQ(follower.value(data.polynomials(), x), y) << x;
  // The same follower now gets other polynomials and must not answer from the section it
  // remembers.
  EXPECT_EQ(follower.value(one_mod.polynomials, 5.0), 5.0);
}

/// A master that walks on, or back, through sections of every length, the empty one and the last
/// included, is followed into the section that a look-up of its position finds.
TEST(CamProfile, AFollowerThatWalksThroughTheSectionsFindsWhatALookUpFinds) {
  const CamProfileData data = staircase();
  // A step of 150 is longer than any section and goes from 130 in the dwell straight to 280 in the
  // last one, while 0.5 lands on the boundaries themselves. The negative step walks down from 420.
  for (const double step : {0.5, 3.0, 99.5, 100.0, 150.0, -7.0}) {
    ProfileFollower follower;
    for (double x = step > 0 ? -20.0 : 420.0; x >= -20.0 && x <= 420.0; x += step) {
      EXPECT_EQ(follower.value(data.polynomials(), x, SectionEnds::Rising),
                value_at(data.polynomials(), x))
          << step << " " << x;
    }
  }
}

/// Its copy of a polynomial gives, in either precision, exactly what the polynomial itself gives.
TEST(CamProfile, AFollowerGivesWhatItsPolynomialGives) {
  const CamPolynomial wavy{.A0 = 0.1f,
                           .A1 = 1.3f,
                           .A2 = -0.07f,
                           .A3 = 3e-3f,
                           .A4 = -1e-5f,
                           .A5 = 7e-7f,
                           .A6 = -3e-9f,
                           .SectionEnd = 50};
  const CamPolynomial polynomials[] = {{.A1 = 1, .SectionEnd = 10}, wavy};
  ProfileFollower follower;
  // The second section begins at 10, and the boundary belongs to it: at 10 the result is 0.1 and
  // not 10. Beyond its end, at 60.5, it is extended.
  for (const double x : {10.0, 12.345678901, 33.3, 49.999, 60.5}) {
    const auto narrow = static_cast<float>(x);
    EXPECT_EQ(follower.value(Polynomials{polynomials}, x), wavy.value(x - 10.0)) << x;
    // The subtraction is done in float here as well, since the comparison is exact and a double
    // difference could round differently.
    EXPECT_EQ(follower.value(Polynomials{polynomials}, narrow), wavy.value(narrow - 10.0f)) << x;
  }
}

TEST(CamProfile, AFollowerToldToForgetSeesPolynomialsRewrittenInPlace) {
  CamProfileData data = staircase();
  ProfileFollower follower;
  EXPECT_EQ(follower.value(data.polynomials(), 250.0), 200.0);
  data.Polynomials[3].A1 = 3;
  // Address and count are unchanged, so the follower cannot notice the new slope by itself.
  // Afterwards 250 gives 100 + 3 * 50 = 250.
  follower.forget();
  EXPECT_EQ(follower.value(data.polynomials(), 250.0), 250.0);
  // Fewer polynomials in the same place are others, which it looks up without being told.
  EXPECT_EQ(follower.value(data.polynomials().first(1), 250.0), 250.0);
}

TEST(CamProfile, TheFormatCheckNamesTheFirstFault) {
  using enum ProfileFault;
  using Limits = std::numeric_limits<float>;
  // The order of the checks matters: 65 polynomials are too many in themselves, while 64 are
  // allowed but do not fit the block. A slave period may miss the end value 300 by 1 but not by 2.
  // A NaN has to fail its comparison, and a coefficient that is not finite shows up as a
  // SlavePeriod fault even in the dwell.
  const struct {
    void (*change)(CamProfileData&);
    ProfileFault expected;
  } cases[] = {
      {[](CamProfileData&) {}, None},
      {[](CamProfileData& p) { p.SlavePeriod = 301; }, None},
      {[](CamProfileData& p) { p.MasterPeriod = 0x80000000; }, MasterPeriod},
      {[](CamProfileData& p) { p.PolynomialCount = 65; }, PolynomialCount},
      {[](CamProfileData& p) { p.PolynomialCount = 64; }, Length},
      {[](CamProfileData& p) { p.Polynomials[0].A0 = 0.001f; }, StartNotZero},
      {[](CamProfileData& p) { p.Polynomials[2].SectionEnd = 199; }, SectionOrder},
      {[](CamProfileData& p) { p.Polynomials[2].SectionEnd = Limits::quiet_NaN(); }, SectionOrder},
      {[](CamProfileData& p) { p.Polynomials[1].Reserved = 1; }, ReservedWord},
      {[](CamProfileData& p) { p.MasterPeriod = 301; }, LastSectionEnd},
      {[](CamProfileData& p) { p.SlavePeriod = 302; }, SlavePeriod},
      {[](CamProfileData& p) { p.Polynomials[1].A4 = Limits::infinity(); }, SlavePeriod},
      {[](CamProfileData& p) { p.Polynomials[3].A0 = Limits::quiet_NaN(); }, SlavePeriod},
  };
  for (const auto& c : cases) {
    CamProfileData data = staircase();
    c.change(data);
    // The block ends after four polynomials, whatever count the changed header claims.
    const Bytes block = bytes_of(data).first(cam_profile_size(4));
    EXPECT_EQ(check_profile_format(decode_profile(block), block.size(), true), c.expected)
        << &c - cases;
  }
}

TEST(CamProfile, ThePolynomialCheckNamesTheLimitThatIsExceeded) {
  using enum PolynomialFault;
  // At master speed 10 a slope of 10 and a curvature of 1 reach the limits.
  constexpr SpeedsAndRamps limits{100, 100, 100, 100, 100, 100};
  // An A2 of 0.6 is a curvature of 1.2 and an acceleration of 120. Its sign together with the
  // direction of travel tells acceleration from deceleration. Slope 11 also ends at 11 instead of
  // 0, yet the speed is named, so the jump at the end has the lowest rank.
  const struct {
    CamPolynomial middle;
    PolynomialFault expected;
  } cases[] = {
      {{}, None},
      {{.A0 = 1, .A1 = -1}, JumpAtStart},
      {{.A1 = 1}, JumpAtEnd},
      {{.A2 = 0.6f}, PositiveAcceleration},
      {{.A1 = 5, .A2 = -0.6f}, PositiveDeceleration},
      {{.A1 = -1, .A2 = -0.6f}, NegativeAcceleration},
      {{.A1 = -5, .A2 = 0.6f}, NegativeDeceleration},
      {{.A1 = 11}, PositiveSpeed},
      {{.A1 = -11}, NegativeSpeed},
  };
  for (const auto& [middle, expected] : cases) {
    // Both neighbours rest at 0, and the middle section, one unit long, has to start and end
    // there.
    CamPolynomial polynomials[] = {{.SectionEnd = 1}, middle, {.SectionEnd = 3}};
    polynomials[1].SectionEnd = 2;
    EXPECT_EQ(check_polynomial(polynomials, 1, 10, limits), expected);
  }
}

}  // namespace
}  // namespace kvx10::gdv
