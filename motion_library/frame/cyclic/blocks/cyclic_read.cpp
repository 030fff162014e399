// MC_QX_CyclicRead

#include "frame/cyclic/blocks/application_value.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CyclicRead_typ;

// The numbers are what fb.State holds; pass() sends one that is not listed back to idle.
enum class State : std::uint8_t { Idle = 0, Register = 6, Reading = 10 };

constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::CyclicRead,
                                               .network = NetworkCheck::Before};

// The inputs are copied before the axis is asked whether it is initialised, and the later steps
// work with these copies.
Step start(Instance& fb, const McObj& axis) {
  if (const auto obstacle = accept_value(fb, axis)) return *obstacle;
  return initDone(axis).value_or(go_to(State::Register));
}

Step register_value(Instance& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  CycInitRecord request = request_for(fb, kind.id);
  // A dropped Enable does not end the step here but is passed on, so that CyclicReadInit() learns
  // of it.
  request.released = !fb.Enable;
  request.mode = fb.ModeValue;
  const CycReadEntry entry{fb.ParIDValue, 0, &fb.ReadPosition, &fb.ReadRecord, &fb.ReadSlot};
  return CyclicReadInit(axis, request, {entry}).value_or(go_to(State::Reading).traced());
}

Step read(Instance& fb, McObj& axis) {
  // Enable is tested before the axis, so a block that is switched off ends without an error even
  // if its axis has changed.
  if (!fb.Enable) return idle();
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  CyclicData& cyclic = axis.channel->cyclic;
  if (cyclic.state != CyclicState::Running) return stay();

  // In EveryRecord mode the value is looked up in the record that arrived last: if that was record
  // 2, the slot comes from records[2], whatever ReadRecord says. In the other modes only the
  // record from the registration counts.
  const bool in_every_record = fb.ModeValue == CyclicReadMode::EveryRecord;
  const std::uint8_t record = in_every_record ? cyclic.exchange.received_record : fb.ReadRecord;
  const ReadSlot* slot = cyclic.reads.records[record].find(fb.ParIDValue);
  if (slot == nullptr) return restart();  // The drive has restarted between two calls.

  // The application may move its variable while the block reads; a null address keeps the last one
  // in use.
  if (fb.DataAddress) fb.DataAddressValue = fb.DataAddress;
  std::memcpy(fb.DataAddressValue.get(), &cyclic.reads.buffer[slot->position], slot->size);
  fb.Valid = true;
  return stay();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Register: return register_value(fb, axis);
    case State::Reading: return read(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CyclicRead(MC_QX_CyclicRead_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, kind, pass);
}
