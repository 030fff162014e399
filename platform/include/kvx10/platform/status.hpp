// The result of a platform function, and the values that have a meaning of their own.
#pragma once

#include <cstdint>

namespace kvx10::platform {

/// 0 is success. A caller passes a value that it does not know on as error information.
using Status = std::uint16_t;

namespace status {

inline constexpr Status ok = 0;

// Any function
inline constexpr Status invalid_argument = 3001;
inline constexpr Status not_found = 3002;
inline constexpr Status already_exists = 3003;
inline constexpr Status out_of_memory = 3004;
inline constexpr Status timed_out = 3005;
inline constexpr Status full = 3006;
inline constexpr Status invalid_name = 3007;
inline constexpr Status damaged_module = 3008;
inline constexpr Status device_error = 3009;

// NC global service
inline constexpr Status no_nc_manager = 10690;

// Process variables
inline constexpr Status variable_not_found = 14710;

// POWERLINK stack
inline constexpr Status action_not_supported = 20906;
inline constexpr Status nothing_received = 20917;
inline constexpr Status object_not_mapped = 20923;
inline constexpr Status station_not_active = 20925;
inline constexpr Status no_pdo_mapping = 20933;

// File function blocks
inline constexpr Status busy = 65535;

}  // namespace status
}  // namespace kvx10::platform
