/// Sends or reads the channel's `InternalParList`, an entry per cycle. Between two entries a
/// high-priority command goes first. The outcome is `InternalParList::success`; every error has
/// been entered into the object.
#pragma once

#include <cstdint>

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

/// What an error answer of the drive does to a list. No answer at all always ends it.
enum class OnRefusal : std::uint8_t {
  Stop,      ///< Ends it as failed, even a warning.
  Continue,  ///< The other entries are still sent; only a warning does not make it fail.
};

[[nodiscard]] Progress par_init_execute(NcObj& object, OnRefusal on_refusal = OnRefusal::Stop);
[[nodiscard]] Progress par_read_execute(NcObj& object);

}  // namespace kvx10::nc
