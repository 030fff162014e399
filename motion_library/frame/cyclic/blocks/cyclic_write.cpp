// MC_QX_CyclicWrite

#include "frame/cyclic/blocks/application_value.hpp"
#include "frame/cyclic/exchange.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CyclicWrite_typ;

enum class State : std::uint8_t { Idle = 0, Register = 9, Writing = 30 };

constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::CyclicWrite,
                                               .network = NetworkCheck::Before};

// The length comes from the slot and not from the application's data type, so the variable must
// hold at least slot.size bytes.
Bytes value_of(const Instance& fb, const WriteSlot& slot) {
  return {static_cast<const std::uint8_t*>(fb.DataAddressValue.get()), slot.size};
}

// CyclicWriteInit() stores the slot's index in fb.WriteSlot, which the lines after it depend on.
Step register_value(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged | Check::Initialised)) {
    return *obstacle;
  }
  const CycWriteEntry entry{.par_id = fb.ParIDValue, .slot = &fb.WriteSlot};
  const Obstacle obstacle = CyclicWriteInit(axis, request_for(fb, kind.id), {entry});

  // The drive takes the slot's bytes as soon as it knows of it, before the slot becomes valid.
  WriteSlot& slot = axis.channel->cyclic.writes.slots[fb.WriteSlot];
  // This copy comes before the obstacle is returned, so it also happens in calls in which the
  // registration still reports one. slot.value is filled only after it has succeeded.
  if (fb.CyclicKey != 0) copy_bytes(outgoing_bytes(*axis.channel, slot), value_of(fb, slot));
  if (obstacle) return *obstacle;
  fb.Size = slot.size;
  copy_bytes(slot.value, value_of(fb, slot));
  return go_to(State::Writing).traced();
}

Step write(Instance& fb, McObj& axis) {
  WriteSlot* slot = axis.channel->cyclic.writes.find(fb.ParIDValue);
  if (!fb.Enable) {
    // Without a source, pack() takes slot.value if the slot is valid, so the drive goes on
    // receiving the last value written rather than a zero.
    if (slot != nullptr) slot->source = nullptr;
    return idle();
  }
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  if (axis.channel->cyclic.state != CyclicState::Running) return stay();
  if (slot == nullptr) return restart();  // The drive has restarted between two calls.

  // pack() takes this copy to the drive with the next frame it fills. SameFrame also puts the
  // value straight into the outgoing bytes, without waiting for that.
  copy_bytes(slot->value, value_of(fb, *slot));
  if (fb.ModeValue == CyclicWriteMode::SameFrame) {
    copy_bytes(outgoing_bytes(*axis.channel, *slot), slot->value);
  }
  fb.Valid = true;
  return stay();
}

// Idle checks the inputs only; whether the axis is initialised is left to register_value().
Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return accept_value(fb, axis).value_or(go_to(State::Register));
    case State::Register: return register_value(fb, axis);
    case State::Writing: return write(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CyclicWrite(MC_QX_CyclicWrite_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
