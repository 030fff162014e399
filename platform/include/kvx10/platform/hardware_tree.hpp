// The text dump of the platform's hardware tree. Entries get there through `PlPluggedModule`.
#pragma once

#include <cstdint>

#include <kvx10/platform/symbols.hpp>

namespace kvx10::platform {

enum class TextFile : std::uint32_t { None = 0 };

namespace symbols {

/// Opens "<device>:\<file>" with the mode "w"; `None` on failure.
inline constexpr Symbol<TextFile(const char* path, const char* mode)> fopen{"_fopen"};

/// Writes the whole tree into the file and closes it. The other arguments are 7, 0 and 1.
inline constexpr Symbol<Status(TextFile file, std::uint32_t detail, std::uint32_t root,
                               std::uint32_t recursive)>
    hwtreeShowEx{"_hwtreeShowEx"};

}  // namespace symbols
}  // namespace kvx10::platform
