// MC_ReadActualPosition and MC_ReadActualVelocity, which show what the frame keeps current, and
// MC_ReadActualTorque, which has to ask the drive for its value first.

#include <kvx10/mc/status.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Reading = 1, TakeSlot = 6, ReadingSlot = 10 };

/// `read(axis)` sets the block's value and tells whether it is valid.
template <FbId id, class Fb, class Read>
void run_reader(Fb& fb, Read read) {
  static constexpr BlockKind<> kind{.id = id,
                                    .network = NetworkCheck::Before,
                                    .awaits_init = true,
                                    .ends_with_enable = true,
                                    .watches_axis = true};
  run_block(fb, kind, [&](Fb&, McObj& axis) {
    if (is_in(fb, State::Idle)) return go_to(State::Reading).traced();
    fb.Valid = read(axis);
    return stay();
  });
}

constexpr BlockKind<ListLock, CyclicLock> torque_kind{
    .id = FbId::ReadActualTorque, .network = NetworkCheck::Before, .watches_axis = true};

Step take_torque_slot(MC_ReadActualTorque_typ& fb, McObj& axis) {
  const CycInitRecord request{.fb = torque_kind.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .released = !fb.Enable};
  const CycReadEntry torque{axis.par_id(AxisPar::MotorTorque), sizeof(float), &fb.ReadPosition};
  return CyclicReadInit(axis, request, {torque}).value_or(go_to(State::ReadingSlot).traced());
}

Step torque_pass(MC_ReadActualTorque_typ& fb, McObj& axis) {
  if (is_in(fb, State::Idle)) {
    if (axis.is_virtual()) return fail(ErrorCode::NotForThisAxisType);
    return initDone(axis).value_or(go_to(State::TakeSlot));
  }
  if (is_in(fb, State::TakeSlot)) return take_torque_slot(fb, axis);
  if (!fb.Enable) return idle();
  fb.Torque = cyclic_value<float>(*axis.channel, fb.ReadPosition);
  fb.Valid = true;
  return stay();
}

}  // namespace
}  // namespace kvx10::mc

void MC_ReadActualPosition(MC_ReadActualPosition_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Position = 0;
  run_reader<kvx10::FbId::ReadActualPosition>(*fb, [&](const McObj& axis) {
    if (!axis.position_invalid) fb->Position = axis.modulo.position;
    return !axis.position_invalid;
  });
}

void MC_ReadActualVelocity(MC_ReadActualVelocity_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Velocity = 0;
  run_reader<kvx10::FbId::ReadActualVelocity>(*fb, [&](const McObj& axis) {
    fb->Velocity = axis.parameters.actual_velocity;
    return true;
  });
}

void MC_ReadActualTorque(MC_ReadActualTorque_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Torque = 0;
  run_block(*fb, torque_kind, torque_pass);
}
