// How a request to the NC manager stands once it has been accepted.
#pragma once

#include <cstdint>

#include <kvx10/mc/coupling_memory.hpp>

#include "frame/block/step.hpp"

namespace kvx10::mc {

/// Of an action whose end the NC manager shows in two bytes, one for success and one for failure.
[[nodiscard]] constexpr Transfer outcome_of(bool done, bool failed) {
  if (done) return Transfer::Done;
  return failed ? Transfer::Failed : Transfer::Running;
}

/// A whole waiting state for such an action: stays until one of the bytes is set.
[[nodiscard]] constexpr Step await_outcome(bool done, bool failed, Step when_done,
                                           Step when_failed) {
  switch (outcome_of(done, failed)) {
    case Transfer::Done: return when_done;
    case Transfer::Failed: return when_failed;
    default: return stay();
  }
}

}  // namespace kvx10::mc
