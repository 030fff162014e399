// MC_ReadActualPosition and MC_ReadActualVelocity, which show what the frame keeps current, and
// MC_ReadActualTorque, which has to ask the drive for its value first.

#include <kvx10/mc/status.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t { Idle = 0, Reading = 1, TakeSlot = 6, ReadingSlot = 10 };

/// A block that shows a value that the frame keeps current. `Reader::show(fb, axis)` sets the
/// block's value and tells whether it is valid; `Reader::clear(fb)` sets it to 0.
template <FbId id, class Fb, class Reader>
class ValueReader {
 public:
  static void call(Fb* fb) {
    if (fb != nullptr && keeps_watching(*fb, kind, State::Reading, watch)) return;
    call_in_full(fb);
  }

 private:
  static constexpr BlockKind<> kind{.id = id,
                                    .network = NetworkCheck::Before,
                                    .awaits_init = true,
                                    .ends_with_enable = true,
                                    .watches_axis = true};

  static bool watch(Fb& fb, const McObj& axis, const KVX10AXIS_typ&) {
    fb.Valid = Reader::show(fb, axis);
    return true;
  }

  static Step pass(Fb& fb, const McObj& axis) {
    if (is_in(fb, State::Idle)) return go_to(State::Reading).traced();
    fb.Valid = Reader::show(fb, axis);
    return stay();
  }

  [[gnu::noinline]] static void call_in_full(Fb* fb) {
    if (!is_awake(fb)) return;
    Reader::clear(*fb);
    run_block(*fb, kind, pass);
  }
};

struct PositionReader {
  static bool show(MC_ReadActualPosition_typ& fb, const McObj& axis) {
    fb.Position = axis.position_invalid ? 0 : axis.modulo.position;
    return !axis.position_invalid;
  }
  static void clear(MC_ReadActualPosition_typ& fb) { fb.Position = 0; }
};

struct VelocityReader {
  static bool show(MC_ReadActualVelocity_typ& fb, const McObj& axis) {
    fb.Velocity = axis.parameters.actual_velocity;
    return true;
  }
  static void clear(MC_ReadActualVelocity_typ& fb) { fb.Velocity = 0; }
};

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
  ValueReader<kvx10::FbId::ReadActualPosition, MC_ReadActualPosition_typ, PositionReader>::call(fb);
}

void MC_ReadActualVelocity(MC_ReadActualVelocity_typ* fb) {
  using namespace kvx10::mc;
  ValueReader<kvx10::FbId::ReadActualVelocity, MC_ReadActualVelocity_typ, VelocityReader>::call(fb);
}

void MC_ReadActualTorque(MC_ReadActualTorque_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->Torque = 0;
  run_block(*fb, torque_kind, torque_pass);
}
