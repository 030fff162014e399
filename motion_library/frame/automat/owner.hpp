// Which block's program the cam automat of an axis holds, and what that allows others to do with
// it. The owner word (`McObj::automat_owner`) names the block that last programmed or reset it.
#pragma once

#include "frame/block/fb_properties.hpp"
#include "frame/records/mc_obj.hpp"

namespace kvx10::mc {

/// Why the automat's command blocks may not start its program: `ErrorCode::AutomatNotInitialized`
/// unless it was last programmed by nobody, by a configuration block or by `MC_QX_AutControl`. A
/// coupling's own program is the coupling's to start.
[[nodiscard]] constexpr ErrorCode check_automat_start(const McObj& axis) {
  const bool startable = axis.automat_owner == FbId::None ||
                         properties_of(axis.automat_owner).leaves_automat_startable;
  return startable ? ErrorCode::None : ErrorCode::AutomatNotInitialized;
}

/// What a configuration block leaves alone.
enum class Reprogramming : std::uint8_t {
  NotACoupling,           ///< A gear or cam coupling.
  NotACouplingOrRunning,  ///< Nor an automat that the command blocks have started.
};

/// Why a configuration block may not program the automat now: `ErrorCode::CouplingActive`.
[[nodiscard]] constexpr ErrorCode check_reprogramming(const McObj& axis, Reprogramming rule) {
  const bool coupled = is_one_of(axis.state, McAxisState::Geared, McAxisState::CamCoupled);
  const bool running =
      rule == Reprogramming::NotACouplingOrRunning && axis.state == McAxisState::AutomatRunning;
  return coupled || running ? ErrorCode::CouplingActive : ErrorCode::None;
}

}  // namespace kvx10::mc
