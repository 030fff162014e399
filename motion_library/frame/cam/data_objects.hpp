// Cam profiles that the controller keeps as data objects of NC module type 27, found by name.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>

namespace kvx10::mc {

/// A block's STRING[12] input: twelve characters and a terminator.
using CamName = std::array<char, 13>;

/// The characters of a name, up to its terminator or its twelfth character.
[[nodiscard]] std::string_view name_text(std::span<const char> name);

/// A profile as it lies in a data object: its bytes end after `length`.
struct CamProfileView {
  const CamProfileData* data = nullptr;
  std::uint32_t length = 0;  ///< [bytes]

  /// Whether the data hold the polynomials that the header counts, 1 to 64 of them.
  [[nodiscard]] bool holds_its_polynomials() const;
};

/// The profile in the data object of this name. 29221 when there is none.
[[nodiscard]] ErrorCode getCamProfileDataAddress(std::string_view name, CamProfileView& found);

/// The same, for a reader that goes on to the polynomials: 29300 also when the object's data do
/// not hold the polynomials that its header counts.
[[nodiscard]] ErrorCode find_cam_profile(std::string_view name, const CamProfileData*& found);

}  // namespace kvx10::mc
