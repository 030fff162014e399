// How a running cam automat reports trouble.
#pragma once

#include "cam/automat.hpp"

namespace kvx10::gdv {

/// Enters the error into the owner's FIFO, with the state as its information, unless it has been
/// reported since the last start or restart.
void write_error_once(CamAutData& aut, OnceError error);

}  // namespace kvx10::gdv
