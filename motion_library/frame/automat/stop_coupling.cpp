#include "frame/automat/stop_coupling.hpp"

#include <cmath>

#include "frame/automat/writer.hpp"
#include "frame/block/fb_properties.hpp"
#include "frame/block/limits.hpp"
#include "frame/locks.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {
namespace {

constexpr std::uint8_t all_signals = 15;

Obstacle send_halt(const HaltRequest& request, HaltProgress& progress) {
  McObj& slave = request.slave;
  ListTransaction list{slave, request.list_key};
  if (!list) return retry();
  AutomatWriter entries{slave, list};
  const bool releases_lock = request.lock_left_set != nullptr && *request.lock_left_set;
  if (releases_lock) entries.online_lock(AutLock::Open);
  if (properties_of(request.fb).halt_clears_automat_signals) {
    entries.command(AxisPar::AutomatResetSignal, all_signals);
  }
  const float deceleration = request.deceleration.value_or(own_limits(slave).positive_deceleration);
  entries.command(AxisPar::HaltWithDeceleration, deceleration);
  for (const HaltEntry& entry : request.further) list.add(entry.par_id, entry.value);
  // Further entries may address the library's drive function blocks.
  if (!list.send(request.fb, {.movement = true, .library = !request.further.empty()})) {
    return retry();
  }
  if (releases_lock) *request.lock_left_set = false;
  progress = {.phase = HaltPhase::AwaitList};
  return stay();
}

Obstacle await_halt_list(const HaltRequest& request, HaltProgress& progress) {
  const McObjLock lock{request.slave};
  if (!lock) return retry();
  progress.list = poll_list(request.slave, request.list_key);
  switch (progress.list) {
    case Transfer::Running: return stay();
    case Transfer::Cancelled: return {};  // Another command has come first.
    case Transfer::Failed:
      if (request.refusal_fails) return fail(ErrorCode::ParListTransferFailed);
      break;
    case Transfer::Done: break;
  }
  progress.phase = HaltPhase::AwaitStandstill;
  return stay();
}

Obstacle await_standstill(const HaltRequest& request) {
  McObj& slave = request.slave;
  // A change of the running coupling has its own command, which stays the slave's last until the
  // drive has taken the change; the coupling's owner is still the one before it.
  const auto still_ours = [&] {
    const bool ours =
        slave.owner.number == request.command || slave.last == Command{request.fb, request.command};
    return ours && slave.state != McAxisState::ErrorStop;
  };
  if (slave.is_moving()) return still_ours() ? stay() : Obstacle{};
  if (!request.to_standstill) return {};
  const McObjLock lock{slave};
  if (!lock) return retry();
  // A command that has taken the slave meanwhile owns its state, a coupling's too.
  if (still_ours() && plcopen_state(slave.state) == PlcopenState::SynchronizedMotion) {
    slave.set_state(McAxisState::StandStill);
  }
  return {};
}

}  // namespace

std::optional<float> halt_deceleration(const McObj& slave, float requested) {
  const float limited = CopyDecelLimit(slave, slave.modulo.to_drive(requested));
  if (!std::isfinite(limited) || is_unset_ramp(limited)) return std::nullopt;
  return limited;
}

Obstacle StopCoupling(const HaltRequest& request, HaltProgress& progress) {
  switch (progress.phase) {
    case HaltPhase::Send: return send_halt(request, progress);
    case HaltPhase::AwaitList: return await_halt_list(request, progress);
    default: return await_standstill(request);
  }
}

}  // namespace kvx10::mc
