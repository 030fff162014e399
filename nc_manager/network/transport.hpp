/// Carries acyclic frames to a drive and back: over POWERLINK, or through a software drive's
/// mailbox. The statuses are those of the POWERLINK stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include <kvx10/drive_frames.hpp>
#include <kvx10/platform/status.hpp>

namespace kvx10::nc {

struct NcMod;

enum class AcycRoute : std::uint8_t {
  Own,        ///< To this drive, which answers.
  Broadcast,  ///< To all drives of its interface, none of which answers.
  Errors,     ///< The second broadcast channel, for manager errors.
};

/// A software drive has not yet taken the request before.
inline constexpr platform::Status mailbox_occupied = 20919;

[[nodiscard]] bool is_route_open(const NcMod& mod, AcycRoute route);

/// Sends the first `length` bytes of `frame`. A mailbox advances `frame.sequence` if it equals
/// that of the request before, so the answer is to be matched against the frame as it is left.
platform::Status send_acyclic_frame(NcMod& mod, AcycRoute route, AcycFrame& frame,
                                    std::size_t length);

/// Fetches the next answer, of which at most `capacity` bytes are stored, header included.
/// Returns `status::nothing_received` when there is none.
platform::Status receive_acyclic_frame(NcMod& mod, unsigned channel, AcycFrame& frame,
                                       std::size_t capacity = sizeof(AcycFrame));

}  // namespace kvx10::nc
