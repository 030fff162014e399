// MC_QX_NetworkInit. The NC manager takes the network of the drive, or of all drives, down and up
// again; the block follows it in the bytes of the axis structure or of the network's record.

#include <kvx10/mc/drive_diagnosis.hpp>
#include <kvx10/traces.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_NetworkInit_typ;
using enum NetworkInitCommand;

enum class State : std::uint8_t { Idle = 0, Send = 10, Running = 20, Finished = 30 };

/// It takes the network down itself, and waits without a time-out.
constexpr BlockKind<> kind{
    .id = FbId::NetworkInit, .finished = State::Finished, .network = NetworkCheck::Never};

bool is_for_all(const Instance& fb) { return fb.StoredAxis == whole_network; }

NetTraceGlobal* network_record() {
  const McList* list = the_library.p_mc_list;
  return list != nullptr ? list->network_trace : nullptr;
}

bool is_allowed(NetworkInitCommand command, bool for_all) {
  return command == Restart || (command == Begin && for_all) || (command == Request && !for_all);
}

Step start(Instance& fb) {
  const bool for_all = fb.Axis == whole_network;
  if (for_all) {
    if (network_record() == nullptr) return fail(ErrorCode::AxisInitFailed);
    fb.StoredAxis = fb.Axis;
  } else {
    if (const auto obstacle = accept_axis(fb.Axis, fb.StoredAxis)) return *obstacle;
    if (fb.StoredAxis->identity.type != NcObjectType::Axis) {
      return fail(ErrorCode::NotForThisAxisType);
    }
  }
  if (!is_allowed(fb.Command, for_all)) return fail(ErrorCode::InvalidInput);
  fb.CommandValue = fb.Command;
  return go_to(State::Send);
}

NcAction action_of(NetworkInitCommand command) {
  switch (command) {
    case Begin: return actions::begin_network_init;
    case Request: return actions::stop_network_init;
    default: return actions::init_network;
  }
}

Step send(const Instance& fb) {
  NcObj* object =
      is_for_all(fb) ? network_record()->header.nc_object.get() : fb.StoredAxis->nc_object.get();
  switch (McNcaction(object, action_of(fb.CommandValue), kind.id)) {
    case NcStatus::Ok: return go_to(State::Running);
    case NcStatus::Busy: return retry();
    default: return fail(ErrorCode::InvalidInput);
  }
}

/// The whole network counts as started when the basis initialisation has ended, whether or not
/// every drive has come up: each axis's network bytes tell that.
Step follow_network(const NetTraceGlobal& network, NetworkInitCommand command) {
  if (network.initialised != 0) return done();
  const bool failed = command == Restart && network.phase == NetPhase::NotInitialised;
  return failed ? fail(ErrorCode::DriveError) : stay();
}

Step follow_axis(const Instance& fb) {
  const NetworkStatus& network = fb.StoredAxis->network;
  if (fb.CommandValue == Request) {
    if (network.phase == NetPhase::NotInitialised) return done();
    const bool too_late = network.initialised != 0 || network_record()->initialised != 0;
    return too_late ? fail(ErrorCode::CommandNotPossibleNow) : stay();
  }
  if (network.system_started != 0 || network.initialised != 0) return done();
  return network.phase == NetPhase::NotInitialised ? fail(ErrorCode::DriveError) : stay();
}

Step pass(Instance& fb) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb);
    case State::Send: return send(fb);
    case State::Running:
      return is_for_all(fb) ? follow_network(*network_record(), fb.CommandValue) : follow_axis(fb);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_NetworkInit(MC_QX_NetworkInit_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
