/// The loadable modules that run drives on the controller.
#pragma once

#include <kvx10/error_code.hpp>

namespace kvx10::nc {

struct DriveModule {
  const char* name;
  const char* log_name;
  ErrorCode missing;
};

inline constexpr DriveModule first_software_drive{"kvx10gdv", "KVX10GDV",
                                                  ErrorCode::GdvModuleMissing};
/// A copy of the first that the manager makes, for the interfaces of a second task class.
inline constexpr DriveModule second_software_drive{"kvx10gdv2", "KVX10GDV2",
                                                   ErrorCode::GdvInitFailed};
inline constexpr DriveModule drive_simulation{"kvx10sim", "KVX10SIM", ErrorCode::SimModuleMissing};

}  // namespace kvx10::nc
