/// Hands a drive channel's cyclic user data to a caller other than the motion library.
#pragma once

#include <cstdint>

#include <kvx10/nc_services.hpp>

namespace kvx10::nc {

struct NcMod;

/// `code` has the channel in bits 12 to 15, the task class in bits 8 to 11 and the length in bytes
/// below. Channel and class count from 1, and 0 also means 1.
[[nodiscard]] NcStatus allocate_user_data(NcMod& mod, DriveDataType type, std::uint16_t code,
                                          void*& result);

}  // namespace kvx10::nc
