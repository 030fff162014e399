/// The commands of a setup, in which a drive identifies its motor or tunes its controller.
///
/// The start sends the parameters. From then on the NC task polls the drive every 100 ms, and the
/// poll that finds the setup over, also after a stop, fetches the results and ends it.
#pragma once

#include "core/records/command.hpp"

namespace kvx10::nc {

struct NcObj;

[[nodiscard]] Progress cmd_ax_setup(NcObj& object);
[[nodiscard]] Progress cmd_read_pident_state(NcObj& object);
[[nodiscard]] Progress hprio_cmd_setup_stop(NcObj& object);

/// Leaves the saving to the module part of the channel.
[[nodiscard]] Progress cmd_ax_setup_save(NcObj& object);

/// Shows that neither a setup nor a save is running any more, and forgets it.
void end_setup(NcObj& object);

}  // namespace kvx10::nc
