// The cam profiles that have been downloaded to an axis. Its two automats and its CURVE blocks
// share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/bytes.hpp>

#include "cam/math/profile.hpp"

namespace kvx10::gdv {

class ParameterTable;

/// One download. It is kept, even when replaced, for as long as anything follows it.
struct StoredProfile {
  CamProfile profile;
  Bytes block;  ///< as downloaded, for the upload; empty in a free slot
  std::uint32_t curve_users = 0;
};

/// The profiles that an automat's states see, by index; null where there is none.
using ProfileSnapshot = std::array<const CamProfile*, cam_index::last_for_automat + 1>;

struct CamDataTable {
  /// Enough for one automat and the other, or a CURVE block, each to hold on to an old version.
  static constexpr std::size_t versions_per_index = 3;

  ProfileSnapshot snapshot() const;

  std::uint32_t transfer_index = 1;  ///< for downloads, uploads and checks
  std::array<StoredProfile*, cam_index::last + 1> current{};
  std::array<std::array<StoredProfile, versions_per_index>, cam_index::last + 1> versions{};
};

void add_cam_profile_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
