// The checks of a cam profile: its format when it is downloaded, its dynamics on request.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/axis/parameters.hpp>
#include <kvx10/bytes.hpp>

#include "cam/math/profile.hpp"

namespace kvx10::gdv {

inline constexpr std::size_t min_profile_length = cam_profile_size(1);
/// A sender may round the longest profile up by a word.
inline constexpr std::size_t max_profile_length = cam_profile_size(max_cam_polynomials) + 4;

/// Why a profile is refused. The number is the information of the error.
enum class ProfileFault : std::uint32_t {
  None = 0,
  PolynomialCount = 1,
  StartNotZero = 2,
  SectionOrder = 4,
  LastSectionEnd = 5,
  SlavePeriod = 6,  ///< also a coefficient that is no finite number
  MasterPeriod = 7,
  Length = 8,
  ReservedWord = 9,
};

/// Decodes a downloaded block. What lies beyond its end reads as 0.
CamProfileData decode_profile(Bytes block);

/// The first fault of a profile that came in `length` bytes. The automat strings periods
/// together, so its profiles must start at slave position 0.
ProfileFault check_profile_format(const CamProfileData& data, std::size_t length, bool for_automat);

/// By how much the polynomials of a well-formed profile miss its slave period.
float slave_period_error(const CamProfileData& data);

/// The largest step in the slave position that passes without a message.
inline constexpr float position_tolerance = 0.1f;

/// Where a polynomial asks too much of the axis. The number is the information of the error.
enum class PolynomialFault : std::uint32_t {
  None = 0,
  JumpAtStart = 1,
  JumpAtEnd = 2,
  PositiveAcceleration = 3,
  PositiveDeceleration = 4,
  NegativeAcceleration = 5,
  NegativeDeceleration = 6,
  PositiveSpeed = 7,
  NegativeSpeed = 8,
};

/// The fault with the highest number when polynomial `section` is run at `master_speed`.
PolynomialFault check_polynomial(Polynomials polynomials, std::size_t section, float master_speed,
                                 const SpeedsAndRamps& limits);

}  // namespace kvx10::gdv
