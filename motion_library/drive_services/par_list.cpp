// MC_QX_InitParList and MC_QX_InitParTabObj: a whole set of parameters in one request, the one
// through the axis's parameter list, the other through its request record.

#include <kvx10/mc/par_lists.hpp>

#include "frame/block.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Send = 1, AwaitEnd = 2, Finished = 3 };

constexpr BlockKind<ListLock> list_kind{.id = FbId::InitParList, .finished = State::Finished};
constexpr BlockKind<DownloadLock> table_kind{.id = FbId::InitParTabObj,
                                             .finished = State::Finished};

// MC_QX_InitParList

Step start(MC_QX_InitParList_typ& fb) {
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  fb.DataAddressValue = fb.DataAddress;
  return go_to(State::Send);
}

/// The list lock also waits for a list that the axis is sending and for a setup.
Step send(MC_QX_InitParList_typ& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const bool sent = list.send_described(*fb.DataAddressValue, list_kind.id);
  return sent ? next_call(State::AwaitEnd) : retry();
}

/// A movement list that a stop has dropped has not been sent either.
Step await_end(MC_QX_InitParList_typ& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  constexpr Step failed = fail(ErrorCode::ParListInitFailed);
  return await_list(axis, fb.ListKey, done(), failed, failed);
}

// MC_QX_InitParTabObj

Step start(MC_QX_InitParTabObj_typ& fb) {
  const std::string_view name = text_of(fb.DataObjectName);
  if (name.empty()) return fail(ErrorCode::NoDataObjectName);
  set_text(fb.DataObjectNameValue, name);
  return go_to(State::Send);
}

Step send(MC_QX_InitParTabObj_typ& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  RequestTransaction request{axis, fb.DownloadKey};
  if (!request) return retry();
  request->data = nullptr;
  set_text(request->name, text_of(fb.DataObjectNameValue));
  const bool sent = request.send(actions::download_table, table_kind.id);
  return sent ? next_call(State::AwaitEnd) : retry();
}

Step await_end(MC_QX_InitParTabObj_typ& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  switch (poll_request(axis, fb.DownloadKey, RequestEnd::Transferred)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      // Whoever looks at the record next sees that something was sent, also for an empty table.
      if (axis.download.transferred == 0) axis.download.transferred = 1;
      return done();
    default: return fail(ErrorCode::ParTableDownloadFailed);
  }
}

/// The engine of both blocks.
template <class Fb, class Kind>
void InitParTabList(Fb& fb, const Kind& kind) {
  run_block(fb, kind, [](Fb& fb, McObj& axis) {
    switch (State{fb.State}) {
      case State::Idle: return start(fb);
      case State::Send: return send(fb, axis);
      case State::AwaitEnd: return await_end(fb, axis);
      default: return idle();
    }
  });
}

}  // namespace
}  // namespace kvx10::mc

using namespace kvx10::mc;

void MC_QX_InitParList(MC_QX_InitParList_typ* fb) {
  if (is_awake(fb)) InitParTabList(*fb, list_kind);
}

void MC_QX_InitParTabObj(MC_QX_InitParTabObj_typ* fb) {
  if (is_awake(fb)) InitParTabList(*fb, table_kind);
}
