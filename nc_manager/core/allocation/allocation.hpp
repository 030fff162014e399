/// The two entries through which other modules get objects, records and further entries. They run
/// in the caller's task, and have the signatures that the platform's list element asks for.
#pragma once

#include <cstdint>

#include <kvx10/platform/status.hpp>

namespace kvx10::nc {

struct NcObj;

/// Answers an `NcallocRequest` with an `NcStatus`.
platform::Status ncalloc_hw(std::uint16_t interface_word, std::uint16_t node_word,
                            std::uint16_t object_type, std::uint16_t code, void*& result,
                            void* nc_list);

/// Finds an object by its name in the deployment, and allocates it unless the mode is 64.
platform::Status ncaccess_hw(std::uint8_t mode, const char* name, void*& result, void* nc_list);

/// Has the NC task check once that the drive really has the object's channel.
void set_nc_object_in_use_without_nc_mapping(NcObj& object);

}  // namespace kvx10::nc
