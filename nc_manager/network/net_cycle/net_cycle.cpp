#include "network/net_cycle/net_cycle.hpp"

#include "core/channels/cyclic.hpp"
#include "core/commands/list_entries.hpp"
#include "core/errors/error_records.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"

namespace kvx10::nc {
namespace {

/// An answer whose counter lies no further behind the expected one is merely late.
constexpr std::uint8_t max_lateness = 2;

/// One NetCyc cycle of a channel that has a list to send.
class ChannelCycle {
 public:
  ChannelCycle(NcMod& mod, Channel& channel)
      : mod_{mod}, channel_{channel}, state_{channel.net.net_cyc}, transfer_{channel.transfer} {}

  void NcNetCyc_NcChannel_Funct() {
    const bool answered = state_.started && NcNetCyc_ParResp();
    if (!state_.active) return;
    if (outstanding() == 0) {
      if (state_.all_sent || state_.refused) return end(!state_.refused);
      if (high_priority_waits()) {
        state_.halted = true;
        return;
      }
    } else if (!answered && ++state_.cycles_waited > mod_.net.net_cyc.timeout_cycles) {
      return fail(ErrorCode::NetCycResponseTimeout,
                  mod_.net.net_cyc.timeout_cycles * mod_.list->net.net_cyc.tick_us);
    }
    pace_requests();
  }

 private:
  bool high_priority_waits() const { return channel_.high_priority.count != 0; }

  std::uint8_t outstanding() const {
    if (!state_.started) return 0;
    return static_cast<std::uint8_t>(state_.last_request + 1 - state_.expected_response);
  }

  NetCycChannel::Outstanding& request_numbered(std::uint8_t counter) const {
    return state_.outstanding[counter % NetCycChannel::max_outstanding];
  }

  void pace_requests() {
    if (state_.cycles_to_next_request == 0) {
      const bool may_send = !state_.all_sent && !state_.refused && !high_priority_waits() &&
                            outstanding() < NetCycChannel::max_outstanding;
      if (may_send) NcNetCyc_ParRequ();
      state_.cycles_to_next_request = mod_.net.net_cyc.request_spacing;
    }
    --state_.cycles_to_next_request;
  }

  void NcNetCyc_ParRequ() {
    const auto entry = entry_to_write(transfer_, transfer_.next, channel_.error);
    if (!entry) {
      // The answers still to come are collected first, so that their shadows stay true.
      state_.refused = true;
      return;
    }
    cyc_par_put(mod_,
                {RequestKind::Write, entry->par_id, entry->value, state_.object->addressee()});
    state_.last_request = channel_.to_drive.request.counter;
    request_numbered(state_.last_request) = {entry->par_id, transfer_.next};
    state_.all_sent = ++transfer_.next == transfer_.fast_end;
    if (state_.started) return;
    state_.started = true;
    state_.expected_response = state_.last_request;
    state_.last_response = static_cast<std::uint8_t>(state_.last_request - 1);
  }

  bool NcNetCyc_TestNewParResp(const CycParSlot& response) {
    if (response.counter == state_.last_response) return false;
    state_.last_response = response.counter;
    const Addressee from = state_.object->addressee();
    wr_net_trace(mod_, TraceId::CyclicWriteResponse, response.par_id, response.data,
                 {from.type, from.channel, {response.code, response.counter}});
    return true;
  }

  /// Returns whether the expected answer has come.
  bool NcNetCyc_ParResp() {
    const CycParSlot& response = channel_.from_drive.response;
    if (!NcNetCyc_TestNewParResp(response)) return false;
    const auto lateness = static_cast<std::uint8_t>(state_.expected_response - response.counter);
    if (lateness != 0) {
      if (state_.synchronised && lateness > max_lateness) fail(ErrorCode::NetCycCounterMismatch);
      return false;
    }
    state_.synchronised = true;
    state_.cycles_waited = 0;
    channel_.cyclic.last_response = response.par_id;
    take_answer(response, request_numbered(state_.expected_response++));
    return true;
  }

  void take_answer(const CycParSlot& response, const NetCycChannel::Outstanding& request) {
    if (!response.is_error()) return copy_to_shadow(transfer_, request.entry);
    write_err_rec(*state_.object, error_of_answer(request.par_id, response.data));
    state_.refused = true;
  }

  void fail(ErrorCode number, std::uint32_t info = 0) {
    channel_.error = error_of(number, info, request_numbered(state_.expected_response).par_id);
    end(false);
  }

  void end(bool success) {
    transfer_.success = success;
    state_.active = false;
  }

  NcMod& mod_;
  Channel& channel_;
  NetCycChannel& state_;
  ListTransfer& transfer_;
};

}  // namespace

void start_net_cyc_transfer(NcObj& object) {
  NetCycChannel& state = object.drive_channel().net.net_cyc;
  state = {.object = &object};
  state.active = true;
}

void NcNetCyc_NcMod_Funct(NcMod& mod) {
  for (Channel& channel : mod.channels) {
    const NetCycChannel& state = channel.net.net_cyc;
    if (state.active && !state.halted) ChannelCycle{mod, channel}.NcNetCyc_NcChannel_Funct();
  }
}

void NcNetCyc_Global_Funct(NcList& list, std::uint8_t task_class) {
  for (NcMod& mod : list.modules) {
    if (mod.net.net_cyc.runs_in(task_class)) NcNetCyc_NcMod_Funct(mod);
  }
}

}  // namespace kvx10::nc
