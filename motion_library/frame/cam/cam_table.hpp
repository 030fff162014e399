// The cam table of a drive channel: which profile the library has loaded into each cam index.
//
// Every block that loads a profile into a drive keeps the table right through these functions, and
// every block that names a cam index to the drive's automat reads its periods here:
//
// - `fill_cam_request` fills the axis's download request (see `RequestTransaction`) for cam index
//   1 to 20, from memory or from a data object; `record_cam_download` enters the profile into the
//   table once the NC manager reports success. A failed transfer leaves the table as it was.
// - `getCamMasterSlavePeriod` gives the periods of the profile at a cam index: those kept in the
//   table for a profile from memory, else those of the data object that the table names.
// - `reserve_cam_slot` and `release_cam_slot` serve the table selection, which places a named
//   profile in the first fitting one of cam indices 1 to 14.
//
// The table belongs to the channel, so the axis and the virtual axis beside it share it. It is
// empty when the library starts and is never emptied: after a drive restart it names profiles that
// the drive holds only once they have been transferred again.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/par_list.hpp>

#include "frame/cam/data_objects.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// Cam indices that a download may name: 1 to 20, and of those 1 to 14 for the table selection.
[[nodiscard]] constexpr bool is_cam_index(std::uint16_t index) {
  return index >= 1 && index <= cam_index::last;
}

/// What a download sends: a profile in memory, or else the data object of a name.
struct CamSource {
  const CamProfileData* memory = nullptr;
  std::string_view name;  ///< At most 12 characters.
};

/// Fills the request with the cam index and the profile's address and length (from memory; its
/// polynomial count must be valid) or the name, and clears what an earlier request has left.
void fill_cam_request(DatBlockUser& request, std::uint16_t index, const CamSource& source);

/// Enters a profile that has reached cam index `index` (1 to 20) of the axis's drive.
void record_cam_download(McObj& axis, std::uint16_t index, const CamSource& source, bool periodic);

/// The master and slave period of the profile at cam index `index`, which must be 1 to 20. Either
/// output may be null. 29250 when the table names no data object that exists.
[[nodiscard]] ErrorCode getCamMasterSlavePeriod(const McObj& axis, std::uint16_t index,
                                                std::uint32_t* master_period,
                                                std::int32_t* slave_period);

/// The cam index that a table selection of this name uses.
struct CamSlotChoice {
  std::uint16_t index = 0;
  bool claimed = false;  ///< It was empty and has been reserved for the name.
};

/// Chooses, under the channel's table lock, the first of cam indices 1 to 14 that holds this name
/// with this `periodic`, or else is empty, and reserves an empty one for the name. Nothing while
/// another block chooses; index 0 when no slot fits.
[[nodiscard]] std::optional<CamSlotChoice> reserve_cam_slot(McObj& axis, std::string_view name,
                                                            bool periodic);

/// Frees a slot that a selection has claimed and whose transfer has failed, unless another
/// selection has loaded it meanwhile.
void release_cam_slot(McObj& axis, const CamSlotChoice& choice);

}  // namespace kvx10::mc
