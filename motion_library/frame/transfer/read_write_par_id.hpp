// The engine of the blocks that read or write one drive parameter for the application.
#pragma once

#include <optional>

#include "frame/block.hpp"

namespace kvx10::mc {

/// How one of those blocks differs from the others. Its value lies at `DataAddress`, whose
/// `DataType` is checked if it has one, in `DataText`, or in the instance's own 32-bit `Buffer`.
struct ParIdAccess {
  FbId id;
  NcAction action;
  bool waits_for_setup = false;
  std::optional<AxisPar> par;  ///< For a block that has no `ParID` input.
};

namespace par_id_access {

enum class State : std::uint8_t { Idle = 0, Send = 2, AwaitAnswer = 3, Finished = 200 };

template <class Fb>
Step start(Fb& fb, const McObj& axis, const ParIdAccess& access) {
  if constexpr (requires { fb.DataAddress; }) {
    if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
    fb.DataAddressValue = fb.DataAddress;
  }
  if constexpr (requires { fb.DataType; }) fb.DataTypeValue = fb.DataType;
  if constexpr (requires { fb.ParID; }) fb.ParIDValue = fb.ParID;
  if (access.par) fb.ParIDValue = axis.par_id(*access.par);
  return go_to(State::Send);
}

/// For the holder of the list lock.
template <class Fb>
Step hand_over(Fb& fb, McObj& axis, const ParIdAccess& access) {
  if constexpr (requires { fb.DataType; }) {
    const auto info = describe_par_id(axis, fb.ParIDValue);
    if (!info) return retry();
    if (!info->matches(fb.DataTypeValue)) return fail(ErrorCode::WrongDataType);
  }
  void* data = nullptr;
  if constexpr (requires { fb.DataAddress; }) {
    data = fb.DataAddressValue.get();
  } else if constexpr (requires { fb.Buffer; }) {
    data = &fb.Buffer;
  } else if (access.action == actions::write_par_id_text) {
    copy_padded(mutable_bytes_of(axis.app->service.text), bytes_of_text(text_of(fb.DataText)));
  }
  const bool accepted = send_service(axis, access.action, fb.ParIDValue, data, access.id);
  return accepted ? next_call(State::AwaitAnswer) : retry();
}

template <class Fb>
Step send(Fb& fb, McObj& axis, const ParIdAccess& access) {
  if (is_new_edge(fb)) return restart();
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  // An axis whose initialisation has failed is served too while its drive answers: to find out why.
  const bool answers = axis.init.done && axis.channel->valid && axis.nc_object->deployed;
  if (!answers) return initDone(axis).value_or(stay());

  if (access.waits_for_setup && axis.setup_semaphore.is_held()) return retry();
  if (list_is_running(axis) || !lockMcObjParArray(axis, fb.ListKey)) return retry();
  const Step step = hand_over(fb, axis, access);
  if (step.is_waiting()) unlockMcObjParArray(axis, fb.ListKey);
  return step;
}

template <class Fb>
Step await_answer(Fb& fb, McObj& axis, const ParIdAccess& access) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  if constexpr (requires { fb.DataText; }) {
    if (access.action == actions::read_par_id_text && service_result(axis) == Transfer::Done) {
      set_text(fb.DataText, text_of(axis.app->service.text));
    }
  }
  switch (poll_service(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return done();
    default:
      return fail(checkNWStatus(&axis) ? ErrorCode::DriveError : ErrorCode::CommunicationLost);
  }
}

}  // namespace par_id_access

/// One call of such a block.
template <class Fb>
void ReadWriteParID(Fb& fb, const ParIdAccess& access) {
  using namespace par_id_access;
  run_block(fb, BlockKind<ListLock>{.id = access.id, .finished = State::Finished},
            [&](Fb&, McObj& axis) {
              switch (State{fb.State}) {
                case State::Idle: return start(fb, axis, access);
                case State::Send: return send(fb, axis, access);
                case State::AwaitAnswer: return await_answer(fb, axis, access);
                default: return idle();
              }
            });
}

}  // namespace kvx10::mc
