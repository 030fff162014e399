// Cam profiles that the controller keeps as data objects of NC module type 27, found by name.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/fb_id.hpp>

#include "frame/records/mc_list.hpp"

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

/// Asks the NC manager to keep `profile` as the cam data object `name` (at most 12 characters) of
/// the BCD `version`, through the library's data-module request, whose semaphore it takes with
/// `key` and keeps once the NC manager has accepted. False when the request is another's or the
/// NC manager has not accepted it: try again in the next call. The profile's count must be valid.
[[nodiscard]] bool request_cam_data_object(McList& list, std::uint8_t& key, std::string_view name,
                                           const CamProfileData& profile, std::uint16_t version,
                                           FbId fb);

}  // namespace kvx10::mc
