// A cam profile from a list of points, each starting a section with a motion law.
#pragma once

#include <cstdint>
#include <span>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/mc/cam.hpp>

namespace kvx10::mc {

/// How a calculation from sections ended.
struct CamSectionsResult {
  ErrorCode error{};
  std::uint16_t index = 0;  ///< The point being processed when it failed; 0 on success.
};

/// The most points a list has: the 65th always ends it.
inline constexpr std::size_t max_cam_points = max_cam_polynomials + 1;

/// Writes the profile of the sections in `points`, which ends at its first point of motion law 0 or
/// at its 65th point. On an error the polynomials of the sections before stay written and the
/// header is not. Runs in one call and allocates nothing.
[[nodiscard]] CamSectionsResult CalculateCamFromSections(const CamSection* points,
                                                         CamProfileData& profile);

/// Where a section lies, with its boundary values; positions are absolute.
struct SectionContext {
  float x0 = 0, x1 = 0;   ///< master positions
  float y0 = 0, y1 = 0;   ///< slave positions
  float d0 = 0, d1 = 0;   ///< slopes
  float a0 = 0, a1 = 0;   ///< curvatures
  std::uint8_t code = 0;  ///< 8 · (a0 ≠ 0) + 4 · (d0 ≠ 0) + 2 · (a1 ≠ 0) + (d1 ≠ 0)
  float turning_point = 0;
  bool relative_turning_point = false;

  // Normalized by the section's length and travel; a travel of nearly 0 counts as 1.
  float d0n = 0, d1n = 0, a0n = 0, a1n = 0;

  [[nodiscard]] float dx() const { return x1 - x0; }
  [[nodiscard]] float dy() const { return y1 - y0; }
};

/// Writes the polynomials of one section of motion law 1 to 8 from `polynomials.front()` on;
/// `polynomials` has room for exactly as many as the law takes with the section's code.
[[nodiscard]] ErrorCode write_section(std::uint16_t law, const SectionContext& section,
                                      std::span<CamPolynomial> polynomials);

/// How many polynomials the law takes with the boundary code; 0 where the code is not allowed.
[[nodiscard]] std::uint16_t polynomial_count(std::uint16_t law, std::uint8_t code);

}  // namespace kvx10::mc
