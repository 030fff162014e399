// MC_ReadDigitalInput, MC_ReadDigitalOutput and MC_WriteDigitalOutput, which work through the
// drive's digital I/O function blocks.

#include <kvx10/dfb.hpp>
#include <kvx10/mc/digital_io.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/digital_output.hpp"

namespace kvx10::mc {
namespace {

enum class State : std::uint8_t {
  Idle = 0,
  Send = 1,
  AwaitList = 2,
  TakeSlot = 6,
  Showing = 200,  ///< The value, or `Done`.
};

/// The pins of one kind, and what their values are read from.
struct PinKind {
  DfbPar values;
  bool (*has)(const McObj& axis, DigitalPin pin);
};

constexpr PinKind inputs{DfbPar::DioInputs, is_input_pin};
constexpr PinKind outputs{DfbPar::DioOutputs, is_output_pin};

// An empty result means the pin is usable, so both callers go on only then.
template <class Fb>
Obstacle check_pin(Fb& fb, const McObj& axis, const PinKind& pins) {
  // Which pins there are is known only when the drive has been identified.
  if (const auto obstacle = initDone(axis)) return obstacle;
  // The pin is checked before the mask is built, because a Number of 0 would make the shift count
  // negative. Numbers count from 1: pin 1 gives 0x0001 and pin 16 gives 0x8000.
  if (!pins.has(axis, fb.Pin)) return fail(ErrorCode::InvalidInput);
  fb.Mask = static_cast<std::uint16_t>(1U << (fb.Pin.Number - 1));
  return std::nullopt;
}

// Reading
// ------------------------------------------------------------------------------------------

template <class Fb>
Step take_slot(Fb& fb, McObj& axis, FbId id, const PinKind& pins) {
  // A fallen `Enable` is handed on as `released`, so that the slot set-up itself deals with a
  // block that is switched off half-way.
  const CycInitRecord request{.fb = id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .released = !fb.Enable,
                              .when_refused = ErrorCode::InvalidInput};
  const CycReadEntry values{dfb_par_id(pins.values, fb.Pin.Instance), sizeof(fb.RawValue),
                            &fb.ReadPosition};
  // An empty result means the slot is ready and `ReadPosition` can be used. Until then the step
  // that came back is passed on and the state stays out of `Showing`.
  return CyclicReadInit(axis, request, {values}).value_or(go_to(State::Showing).traced());
}

template <class Fb>
Step show_pin(Fb& fb, const McObj& axis) {
  if (!fb.Enable) return idle();
  // Without an initialised axis the cyclic data is not looked at, and `Value` keeps the false that
  // `read_pin` gave it in this call.
  if (axis.state == McAxisState::Uninitialised) return stay();
  fb.RawValue = cyclic_value<std::uint16_t>(*axis.channel, fb.ReadPosition);
  // The raw word holds all pins of the instance. With pin 3 the mask is 0x0004, so a raw value of
  // 0x0006 gives true and 0x0003 gives false.
  fb.Value = (fb.RawValue & fb.Mask) != 0;
  fb.Valid = true;
  return stay();
}

template <class Fb>
void read_pin(Fb& fb, FbId id, const PinKind& pins, DigitalPin pin) {
  const BlockKind<ListLock, CyclicLock> kind{
      .id = id, .network = NetworkCheck::Before, .watches_axis = true};
  // Cleared before each pass, so that a call which does not get as far as `show_pin` shows false
  // and not the value of an earlier call.
  fb.Value = false;
  run_block(fb, kind, [&](Fb&, McObj& axis) {
    switch (State{fb.State}) {
      case State::Idle:
        // The pin is copied once. A change of the input while the block is enabled has no effect
        // until the block passes through `Idle` again, which keeps the mask and the slot in step.
        fb.Pin = pin;
        return check_pin(fb, axis, pins).value_or(go_to(State::TakeSlot));
      case State::TakeSlot: return take_slot(fb, axis, id, pins);
      default: return show_pin(fb, axis);
    }
  });
}

// Writing
// ------------------------------------------------------------------------------------------

using Writer = MC_WriteDigitalOutput_typ;

constexpr BlockKind<ListLock> writer_kind{.id = FbId::WriteDigitalOutput, .watches_axis = true};

// Everything up to the lock can be repeated without harm, so a busy list leads to another try from
// the top, with the new edge and the axis looked at again.
Step send_output(Writer& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check_pin(fb, axis, outputs)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();

  // The pin is configured in the same list and ahead of its value.
  configure_output(list, axis, fb.Pin);
  // Setting and clearing are two parameters that take the same mask, so the entry names just this
  // pin: for pin 3, 0x0004 goes to one or the other.
  list.add(
      dfb_par_id(fb.ValueCopy ? DfbPar::DioSetOutputs : DfbPar::DioClearOutputs, fb.Pin.Instance),
      fb.Mask);
  return list.send(writer_kind.id) ? next_call(State::AwaitList) : retry();
}

/// No plain end state, because it goes on watching the axis input. `Done` shows at least once.
Step show_done(Writer& fb) {
  // In the first pass `DoneLatch` is still false, so neither a new edge nor a fallen `Execute`
  // counts yet. From the second pass on, either one ends the state.
  if (fb.DoneLatch && is_new_edge(fb)) return restart();
  if (fb.DoneLatch && !fb.Execute) return idle();
  fb.DoneLatch = true;
  return rest();
}

Step write_pass(Writer& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle:
      // Value and pin are taken at the start, so inputs that change while the list is under way do
      // not alter what is written.
      fb.ValueCopy = fb.Value;
      fb.Pin = fb.Output;
      return go_to(State::Send);
    case State::Send: return send_output(fb, axis);
    case State::AwaitList:
      return await_list(axis, fb.ListKey, go_to(State::Showing), fail(ErrorCode::DriveError));
    default: return show_done(fb);
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_ReadDigitalInput(MC_ReadDigitalInput_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) read_pin(*fb, kvx10::FbId::ReadDigitalInput, inputs, fb->Input);
}

void MC_ReadDigitalOutput(MC_ReadDigitalOutput_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) read_pin(*fb, kvx10::FbId::ReadDigitalOutput, outputs, fb->Output);
}

void MC_WriteDigitalOutput(MC_WriteDigitalOutput_typ* fb) {
  using namespace kvx10::mc;
  if (is_awake(fb)) run_block(*fb, writer_kind, write_pass);
}
