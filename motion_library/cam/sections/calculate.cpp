// The loop over the points of a list of sections, and the profile's header.

#include <algorithm>
#include <cmath>

#include <kvx10/arithmetic.hpp>

#include "cam/sections/from_sections.hpp"
#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

// Turns neighbouring points into sections and appends their polynomials to the profile. For each
// section make_section forms absolute coordinates and the boundary code, polynomial_count tells
// the room needed, and write_section fills it; the section's end then becomes the next start.
// write_header comes last and reads the first polynomial, so the loop must have run before it.
constexpr std::uint16_t law_end = 0;
constexpr std::uint16_t highest_law = 8;
constexpr std::uint16_t line_law = 1;
constexpr std::uint16_t polynomial_law = 4;

// Example: a start curvature and an end slope that are not 0 give 8 + 1 = 9.
std::uint8_t boundary_code(const SectionContext& section) {
  const auto bit = [](float value, unsigned weight) {
    return static_cast<std::uint8_t>(value != 0 ? weight : 0);
  };
  return bit(section.a0, 8) | bit(section.d0, 4) | bit(section.a1, 2) | bit(section.d1, 1);
}

void normalize(SectionContext& section) {
  const float dx = section.dx();
  // Keeps the divisions below finite for a flat section: slope 2 over dx = 10 with dy = 0 gives
  // 20.
  const float dy = std::abs(section.dy()) < cam_tolerance ? 1.0f : section.dy();
  section.d0n = section.d0 * dx / dy;
  section.d1n = section.d1 * dx / dy;
  section.a0n = section.a0 * dx * dx / dy;
  section.a1n = section.a1 * dx * dx / dy;
}

/// The section from `start` to `end`, whose start lies at (x0, y0).
ErrorCode make_section(const CamSection& start, const CamSection& end, float x0, float y0,
                       SectionContext& section) {
  section.x0 = x0;
  section.y0 = y0;
  // The end point's flag decides how its own position is read; the start point's flag decides
  // further down how the turning point is read.
  if (end.Relative != 0) {
    // The negated comparison rejects NaN as well.
    if (!(end.MasterPos > cam_tolerance)) return ErrorCode::MasterPositionsNotMonotonic;
    section.x1 = x0 + end.MasterPos;
    section.y1 = y0 + end.SlavePos;
  } else {
    if (!exceeds(end.MasterPos, x0)) return ErrorCode::MasterPositionsNotMonotonic;
    section.x1 = end.MasterPos;
    section.y1 = end.SlavePos;
  }
  section.d0 = start.Slope;
  section.a0 = start.Curvature;
  section.d1 = end.Slope;
  section.a1 = end.Curvature;
  section.turning_point = start.TurningPoint;
  section.relative_turning_point = start.Relative != 0;
  section.code = boundary_code(section);
  normalize(section);
  return ErrorCode::None;
}

/// Rounded half away from zero, if an `std::int32_t` holds it.
bool slave_period_of(double travel, std::int32_t& period) {
  const double rounded = travel < 0 ? travel - 0.5 : travel + 0.5;
  if (!fits<std::int32_t>(rounded)) return false;
  period = saturate<std::int32_t>(rounded);
  return true;
}

ErrorCode write_header(const CamSection& last, std::uint32_t count, CamProfileData& profile) {
  // The period is taken straight from MasterPos, so the last point has to be absolute.
  if (last.Relative != 0) return ErrorCode::LastCamPointModeInvalid;
  const float master = last.MasterPos;
  // The master period is stored as an integer, so 360.5 fails: it lies 0.5 from a whole number.
  if (!fits<std::uint32_t>(master) ||
      !(std::abs(master - static_cast<float>(saturate<std::uint32_t>(master))) <= cam_tolerance)) {
    return ErrorCode::LastCamPointPositionInvalid;
  }
  std::int32_t slave_period = 0;
  if (!slave_period_of(
          static_cast<double>(last.SlavePos) - static_cast<double>(profile.Polynomials[0].A0),
          slave_period)) {
    return ErrorCode::LastCamPointPositionInvalid;
  }
  // Written after the last check, so that a failure leaves the three header fields as they were.
  profile.MasterPeriod = saturate<std::uint32_t>(master);
  profile.SlavePeriod = slave_period;
  profile.PolynomialCount = count;
  return ErrorCode::None;
}

}  // namespace

CamSectionsResult CalculateCamFromSections(const CamSection* points, CamProfileData& profile) {
  if (points[0].MasterPos != 0) return {ErrorCode::FirstCamPointNotZero, 0};
  if (points[0].MotionLaw == law_end) return {ErrorCode::TooFewCurvePoints, 0};

  float x0 = 0;
  float y0 = points[0].SlavePos;
  std::uint32_t total = 0;
  std::uint16_t i = 0;
  // points[i + 1] is read inside the loop, so the list reaches one point past the last section.
  // After 64 sections i is 64 and that point ends the list whatever its motion law.
  for (; i < max_cam_polynomials && points[i].MotionLaw != law_end; ++i) {
    const std::uint16_t law = points[i].MotionLaw;
    if (law > highest_law) return {ErrorCode::CamSectionTypeInvalid, i};
    SectionContext section;
    if (const ErrorCode error = make_section(points[i], points[i + 1], x0, y0, section);
        error != ErrorCode::None) {
      return {error, i};
    }
    // The other laws stretch a shape over the travel and need one; a line or a polynomial can also
    // be flat.
    if (!(std::abs(section.dy()) >= cam_tolerance) && law != line_law && law != polynomial_law) {
      return {ErrorCode::IdenticalSlavePositions, i};
    }
    const std::uint16_t count = polynomial_count(law, section.code);
    if (count == 0) return {ErrorCode::BoundaryParametersInvalid, i};
    // Must come before the span is formed, which would otherwise reach past the array.
    if (total + count > max_cam_polynomials) return {ErrorCode::TooManyPolynomials, i};
    const std::span written{profile.Polynomials.data() + total, count};
    if (const ErrorCode error = write_section(law, section, written); error != ErrorCode::None) {
      return {error, i};
    }
    // A NaN slope counts as not 0 in the boundary code and can pass the earlier checks, for
    // example with law 4, which takes all codes.
    if (std::ranges::any_of(written, has_nan)) return {ErrorCode::BoundaryParametersInvalid, i};
    total += count;
    // Taken from the section and not from the point, so that relative points add up: 10 followed
    // by a relative 10 lies at 20.
    x0 = section.x1;
    y0 = section.y1;
  }
  if (const ErrorCode error = write_header(points[i], total, profile); error != ErrorCode::None) {
    return {error, i};
  }
  return {};
}

}  // namespace kvx10::mc
