// What the drive says when it refuses a request or reports an event, and the checks that most
// parameter writers begin with.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include <kvx10/error_code.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::gdv {

/// The smallest value that counts as "not zero" in speeds, times and limits (1.1920929e-7).
inline constexpr float epsilon = std::numeric_limits<float>::epsilon();
inline constexpr float max_real = std::numeric_limits<float>::max();
inline constexpr std::int32_t max_integer = std::numeric_limits<std::int32_t>::max();

/// An error number with its four bytes of information. Like std::error_code it tests true when
/// it holds one: `if (auto error = check(...)) return error;` and `return {};` for success.
struct [[nodiscard]] DriveError {
  ErrorCode code{};
  std::uint32_t info = 0;

  constexpr DriveError() = default;
  constexpr DriveError(ErrorCode error) : code{error} {}
  constexpr DriveError(ErrorCode error, std::uint32_t value) : code{error}, info{value} {}
  constexpr DriveError(ErrorCode error, std::int32_t value)
      : code{error}, info{static_cast<std::uint32_t>(value)} {}
  constexpr DriveError(ErrorCode error, float value)
      : code{error}, info{std::bit_cast<std::uint32_t>(value)} {}
  constexpr DriveError(ErrorCode error, ParId id)
      : code{error}, info{static_cast<std::uint32_t>(id)} {}

  constexpr explicit operator bool() const { return code != ErrorCode::None; }
  constexpr bool operator==(const DriveError&) const = default;
};

// Range checks with inclusive bounds. The error names the violated bound as its information.
DriveError check_range_fl(float value, float min, float max);
DriveError check_range_ui4(std::uint32_t value, std::uint32_t min, std::uint32_t max);
DriveError check_range_i4(std::int32_t value, std::int32_t min, std::int32_t max);

/// For a setting that the request depends on: the error names that setting instead of the bound.
DriveError check_range_ui4_par(ParId setting, std::uint32_t value, std::uint32_t min,
                               std::uint32_t max);

/// Clamps `value` and returns a warning if that changed it. NaN counts as above the maximum.
DriveError limit_wrn_range_fl(float& value, float min, float max);

/// The writer of a function that only drives with other hardware have.
DriveError err_resp();

}  // namespace kvx10::gdv
