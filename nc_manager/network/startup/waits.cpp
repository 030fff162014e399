#include "network/startup/waits.hpp"

#include <utility>

#include "core/errors/error_records.hpp"
#include "core/trace/net_trace.hpp"
#include "network/powerlink/node_state.hpp"
#include "network/requests.hpp"

namespace kvx10::nc {
namespace {

constexpr Ticks cyclic_enable_timeout = ticks_of_seconds(45);
constexpr Ticks node_poll_pause = ticks_of_ms(20);
constexpr Ticks status_poll_pause = ticks_of_ms(200);

class CyclicEnableWait {
 public:
  explicit CyclicEnableWait(NcMod& mod) : mod_{mod} {
    mod.net.startup.node_state = ModuleStartup::unknown_node_state;
  }

  Progress step() {
    if (get_plState_and_write_change_into_net_trace(mod_) == PlState::Operational) {
      return Progress::Ended;
    }
    if (!deadline_.passed()) return Progress::Busy;
    write_err_rec_all(mod_, error_of(ErrorCode::CyclicEnableTimeout, deadline_.seconds()));
    return Progress::Ended;
  }

 private:
  NcMod& mod_;
  Deadline deadline_{cyclic_enable_timeout};
};

}  // namespace

void note_general_status(NcMod& mod, std::uint32_t status, std::uint32_t watched,
                         Addressee reader) {
  if (((std::exchange(mod.net.startup.general_status, status) ^ status) & watched) != 0) {
    write_status4B_net_trace(mod, reader.type, reader.channel, ParId::GeneralStatus, status);
  }
}

bool is_synchronous(const NcMod& mod) {
  const DriveStatus status{mod.channels.front().from_drive.status};
  return !mod.is_real() || status.has(StatusBit::Synchronous);
}

void WaitPlkCycCommEnable(const Drives& drives) {
  run_side_by_side<CyclicEnableWait>(drives, node_poll_pause);
}

void WaitDriveSynchron(const Drives& drives) {
  const Deadline deadline{synchronisation_timeout};
  for (NcMod& mod : drives) {
    if (poll_until(deadline, status_poll_pause, [&] { return is_synchronous(mod); })) continue;
    write_err_rec_all(mod, error_of(ErrorCode::DriveNotSynchronous, deadline.seconds()));
  }
}

Result<> WaitNcSysParEnable(NcMod& mod, const Deadline& deadline) {
  constexpr std::uint32_t blocking_bits =
      general_status::parameters_disabled | general_status::encoder_initialising;
  constexpr AcyclicOptions quietly{.retries = with_retries.retries, .silent = true};
  if (!mod.is_real()) return {};

  mod.net.startup.general_status = ModuleStartup::unknown_status;
  Result<std::uint32_t> status{0U};
  const auto enabled_or_unreadable = [&] {
    status = drive_read<std::uint32_t>(mod, ParId::GeneralStatus, quietly);
    if (status) note_general_status(mod, *status);
    return !status || (*status & blocking_bits) == 0;
  };
  if (!poll_until(deadline, status_poll_pause, enabled_or_unreadable)) {
    write_err_rec_all(mod, error_of(ErrorCode::ParameterEnableTimeout, *status & blocking_bits));
  }
  return status.error();
}

void WaitNcSysParEnableAllNcMod(NcList& list) {
  const Deadline deadline{parameter_enable_timeout};
  for_each_participant(list, [&](NcMod& mod) { return WaitNcSysParEnable(mod, deadline); });
}

}  // namespace kvx10::nc
