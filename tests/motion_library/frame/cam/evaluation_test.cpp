/*
 * Evaluates cam profiles both ways: from a master position to the slave position, and by a search
 * from a slave position back to the master. Apart from one profile of two sections they are single
 * straight lines, so expected values can be worked out by hand. Two helpers preset their result to
 * a value no correct answer here has, which shows whether a call wrote one.
 */
#include "frame/cam/evaluation.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kvx10::mc {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/// From (0, `start`) to (`period`, `start` + `rise`) in one polynomial.
CamProfileData line(std::uint32_t period, float rise, float start = 0) {
  // The header takes the travel as a whole number, so `rise` should be one too: 100.5 would give
  // 100 in the header and 100.5 in the polynomial.
  CamProfileData profile{period, static_cast<std::int32_t>(rise), 1};
  profile.Polynomials[0] = {.A0 = start,
                            .A1 = rise / static_cast<float>(period),
                            .SectionEnd = static_cast<float>(period)};
  return profile;
}

float slave_at(const CamProfileData& profile, float master, std::uint32_t master_factor = 1,
               std::int32_t slave_factor = 1) {
  // Stays `nan` if nothing is written, and `nan` fails both kinds of comparison made on it.
  float result = nan;
  EXPECT_EQ(camSlavePosition(&profile, master, master_factor, slave_factor, result),
            ErrorCode::None);
  return result;
}

ErrorCode slave_error(const CamProfileData* profile, float master, std::uint32_t factor = 1) {
  float result = 0;
  return camSlavePosition(profile, master, factor, 1, result);
}

struct Search {
  ErrorCode error;
  float result;
};

Search search(const CamProfileData& profile, float start, float slave,
              std::uint32_t master_factor = 1, std::int32_t slave_factor = 1) {
  Search found{ErrorCode::None, -1};
  found.error =
      camMasterPosition(&profile, start, slave, master_factor, slave_factor, found.result);
  return found;
}

TEST(CamSlavePosition, EvaluatesTheLineAndTakesThePeriodEndFromTheHeader) {
  CamProfileData profile = line(360, 100);
  EXPECT_NEAR(slave_at(profile, 180), 50, 1e-4);
  EXPECT_EQ(slave_at(profile, 360), 100.0f);
  EXPECT_NEAR(slave_at(profile, 180, 1, -3), -150, 1e-3);
  profile.Polynomials[0].A1 = 0.3f;  // The last polynomial does not reach the slave period.
  // The polynomial would give 0.3 × 360 = 108 here; the answer is the 100 of the header.
  EXPECT_EQ(slave_at(profile, 360), 100.0f);
  EXPECT_EQ(slave_at(profile, 720, 2), 100.0f) << "the master factor scales the position";
}

TEST(CamSlavePosition, ThePeriodEndOfAProfileThatDoesNotStartAtZeroIsItsStartPlusItsTravel) {
  EXPECT_EQ(slave_at(line(360, 100, 5), 360), 105.0f);
  EXPECT_EQ(slave_at(line(360, 100, 5), 360, 1, 2), 210.0f);
}

TEST(CamSlavePosition, APositionOnASectionEndBelongsToThePolynomialThatEndsThere) {
  CamProfileData profile{200, 100, 2};
  profile.Polynomials[0] = {.A1 = 0.5f, .SectionEnd = 100};
  profile.Polynomials[1] = {.A0 = 80, .A1 = 0.2f, .SectionEnd = 200};
  // The second polynomial starts at 80, so 50 shows that the first one answered. Inside the second
  // section the position counts from its beginning: 80 + 0.2 × 50 = 90.
  EXPECT_EQ(slave_at(profile, 100), 50.0f);
  EXPECT_NEAR(slave_at(profile, 150), 90, 1e-4);
}

TEST(CamSlavePosition, RefusesWhatItCannotEvaluate) {
  const CamProfileData profile = line(360, 100);
  CamProfileData empty = profile;
  empty.PolynomialCount = 0;
  CamProfileData too_long = profile;
  too_long.PolynomialCount = 65;
  CamProfileData short_end = profile;
  short_end.Polynomials[0].SectionEnd = 359.9f;
  EXPECT_EQ(slave_error(nullptr, 0), ErrorCode::DataAddressInvalid);
  EXPECT_EQ(slave_error(&profile, 0, 0), ErrorCode::InvalidInput);
  EXPECT_EQ(slave_error(&empty, 0), ErrorCode::CamPolynomialCountInvalid);
  EXPECT_EQ(slave_error(&too_long, 0), ErrorCode::CamPolynomialCountInvalid);
  EXPECT_EQ(slave_error(&short_end, 0), ErrorCode::InvalidInput);
  for (const float master : {-0.001f, 360.01f, nan, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(slave_error(&profile, master), ErrorCode::InvalidInput) << master;
  }
  // 722 / 2 = 361 lies past the period of 360, so the range holds for the position after scaling.
  EXPECT_EQ(slave_error(&profile, 722, 2), ErrorCode::InvalidInput);
}

TEST(CamMasterPosition, AnswersTheStepAfterWhichTheProfilePassesTheTarget) {
  const CamProfileData hundred = line(100, 100);
  EXPECT_EQ(search(hundred, 0, 49.5f).result, 49.0f);
  EXPECT_EQ(search(hundred, 0, 50).result, 50.0f);
  const CamProfileData profile = line(360, 100);
  // The line reaches 49.9 at 49.9 × 3.6 = 179.64, and the search answers the whole step before it.
  // The falling line below reaches -30.1 at 108.36 and gives 108.
  EXPECT_EQ(search(profile, 0, 49.9f).result, 179.0f);
  EXPECT_EQ(search(profile, 200, 49.9f).error, ErrorCode::CamValueNotCalculable)
      << "it does not wrap round the period";
  EXPECT_EQ(search(profile, 0, 100.5f).error, ErrorCode::CamValueNotCalculable);
  EXPECT_EQ(search(line(360, -100), 0, -30.1f).result, 108.0f) << "a falling profile";
}

TEST(CamMasterPosition, ASlaveFactorOfZeroFindsOnlyZero) {
  const CamProfileData profile = line(360, 100);
  // With a factor of 0 the scaled slave position is 0 everywhere, so a target of 0 names no place:
  // the call succeeds and leaves the preset -1.
  EXPECT_EQ(search(profile, 0, 0, 1, 0).error, ErrorCode::None);
  EXPECT_EQ(search(profile, 0, 0, 1, 0).result, -1.0f) << "no result";
  EXPECT_EQ(search(profile, 0, 1, 1, 0).error, ErrorCode::InvalidInput);
  EXPECT_EQ(search(profile, 0, nan).error, ErrorCode::InvalidInput);
  EXPECT_EQ(search(profile, nan, 10).error, ErrorCode::InvalidInput);
  EXPECT_EQ(search(profile, 361, 10).error, ErrorCode::InvalidInput);
}

TEST(CamMasterPosition, AStartBeyondTheLastSectionFindsOnlyThePeriodEnd) {
  // The period check allows a last end just below a period of 1.
  CamProfileData profile = line(1, 100, 5);
  profile.Polynomials[0].SectionEnd = std::nextafter(1.0f, 0.0f);
  // The start of 1 lies just past the last section's end. 105 = 5 + 100 is the value at the period
  // end and is found; 100 lies on the line but before the start.
  EXPECT_EQ(search(profile, 1, 105).error, ErrorCode::None);
  EXPECT_EQ(search(profile, 1, 100).error, ErrorCode::CamValueNotCalculable);
}

TEST(CamMasterPosition, APeriodOfMoreThanTwoToTheThirtyTwoScaledUnitsIsSearchedWhole) {
  // 2^20 × 2^12 would be 0 in 32 bits, and the search would end before its first step.
  const CamProfileData profile = line(1U << 20, 1U << 20);
  // The result is in scaled master units: the slope is 1, so 1.5 is reached at 1.5 × 4096 = 6144.
  const Search found = search(profile, 0, 1.5f, 1U << 12);
  EXPECT_EQ(found.error, ErrorCode::None);
  EXPECT_EQ(found.result, 6144.0f);
}

}  // namespace
}  // namespace kvx10::mc
