#include "motion_library/frame/automat/automat_rig.hpp"

namespace kvx10::mc {
namespace {

enum class ProgramState : std::uint8_t { Idle = 0, Send = 1, AwaitList = 2, Finished = 3 };

constexpr BlockKind program_kind{.id = FbId::CamIn, .finished = ProgramState::Finished};

Step send_program(ProgramBlock_typ& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  AutomatWriter writer{axis, list, {.on_can = axis.channel->on_can()}};
  fb.program(writer);
  if (!list.send(program_kind.id, {.movement = fb.movement})) return retry();
  axis.automat_owner = program_kind.id;
  return next_call(ProgramState::AwaitList);
}

Step program_pass(ProgramBlock_typ& fb, McObj& axis) {
  switch (ProgramState{fb.State}) {
    case ProgramState::Idle: return go_to(ProgramState::Send);
    case ProgramState::Send: return send_program(fb, axis);
    case ProgramState::AwaitList:
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace

void ProgramBlock(ProgramBlock_typ* fb) {
  if (is_awake(fb)) (void)run_block(*fb, program_kind, program_pass);
}

McObj& AutomatRig::object(KVX10AXIS_typ& app) {
  McObj& found = *app.nc_object->mc_obj;
  the_library.p_mc_list = &list_of(found);
  the_library.p_nc_list = list_of(found).nc_list;
  return found;
}

void AutomatRig::start_master() {
  make_ready();
  object(axis);
  auto& move = add(MC_MoveVelocity, {.Axis = &virtual_axis,
                                     .Velocity = master_speed,
                                     .Acceleration = 1e6f,
                                     .Deceleration = 1e6f});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
}

}  // namespace kvx10::mc
