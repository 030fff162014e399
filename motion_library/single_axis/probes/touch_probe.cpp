// MC_TouchProbe. It arms the LATCH instance of its trigger slot, reads the latch's result in the
// cyclic data and records the first new result that lies in its window:
//
//   Idle, SetUp, AwaitList, ReadResult, AwaitPreset, AwaitLatch ⇄ Window, Ended
//
// The latch's result is preset to a value that no latch gives next, so any other value is new.

#include <kvx10/mc/touch_probe.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"
#include "frame/dfb/resources.hpp"
#include "frame/records/can_net.hpp"
#include "single_axis/probes/trigger_slots.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_TouchProbe_typ;

enum class State : std::uint8_t {
  Idle = 0,
  SetUp = 1,
  AwaitList = 2,
  ReadResult = 6,
  AwaitPreset = 9,
  AwaitLatch = 10,
  Window = 11,
  Ended = 200,
};

constexpr BlockKind<ListLock, CyclicLock> kind{.id = FbId::TouchProbe, .finished = State::Ended};

enum class LatchMode : std::uint16_t { Off = 0, Latching = 4 };

/// Far from any position that the axis has now.
constexpr std::uint32_t preset_distance = 0x80000001;

TriggerSlot& slot_of(const Instance& fb, McObj& axis) {
  return trigger_slot(axis, fb.TriggerCopy.TriggerSlot);
}

// Idle
// ----------------------------------------------------------------------------------------

bool is_valid(TriggerInput trigger, std::uint8_t first_slot) {
  return is_one_of(trigger.TriggerSource, TriggerSource::Trigger1, TriggerSource::Trigger2) &&
         trigger.TriggerEdge <= TriggerEdge::Falling &&
         is_one_of(trigger.TriggerPositionSource, TriggerPositionSource::SetPosition,
                   TriggerPositionSource::ActualPosition) &&
         is_trigger_slot(trigger.TriggerSlot) &&
         (first_slot == 0 || trigger.TriggerSlot == first_slot);
}

ErrorCode take_window(Instance& fb, const McObj& axis) {
  const McModulo& modulo = axis.modulo;
  const auto first = modulo.to_position(fb.FirstPosition);
  const auto last = modulo.to_position(fb.LastPosition);
  fb.FirstPositionDrive = first.value_or(0);
  fb.LastPositionDrive = last.value_or(0);
  if (!fb.WindowOnlyCopy) return ErrorCode::None;
  if (!first || !last) return ErrorCode::InvalidInput;
  const std::int32_t period = modulo.period;
  const auto outside = [period](std::int32_t value) { return value < 0 || value >= period; };
  return period != 0 && (outside(*first) || outside(*last)) ? ErrorCode::TouchProbeWindowInvalid
                                                            : ErrorCode::None;
}

Step start(Instance& fb, McObj& axis) {
  const TriggerInput trigger = fb.TriggerInput;
  if (!is_valid(trigger, fb.TriggerCopy.TriggerSlot)) return fail(ErrorCode::TriggerInputInvalid);
  const TriggerInput copy = fb.TriggerCopy;
  fb.SourceChanged |= trigger.TriggerSource != copy.TriggerSource;
  fb.EdgeChanged |= trigger.TriggerEdge != copy.TriggerEdge;
  fb.PositionSourceChanged |= trigger.TriggerPositionSource != copy.TriggerPositionSource;
  fb.TriggerCopy = trigger;
  fb.WindowOnlyCopy = fb.WindowOnly;
  if (const auto obstacle = fail_on(take_window(fb, axis))) return *obstacle;
  slot_of(fb, axis).owner = fb.OwnerTag;
  return go_to(State::SetUp);
}

// The latch
// --------------------------------------------------------------------------------------

void mark_all_changed(Instance& fb) {
  fb.SourceChanged = fb.EdgeChanged = fb.PositionSourceChanged = true;
}

/// The slot's LATCH instance, found or claimed, for the holder of the `DfbLock`.
Obstacle bind_latch(Instance& fb, McObj& axis, TriggerSlot& slot) {
  if (slot.latch == 0) {
    const DfbClaim claim{.type = DfbType::Latch, .user = kind.id, .owner = &fb.OwnerTag};
    if (const auto obstacle = fail_on(DfbFindAlloc(axis, claim, slot.latch))) return obstacle;
    slot.owner = fb.OwnerTag;
    return std::nullopt;
  }
  if (!draw_dfb_owner(*axis.channel, fb.OwnerTag)) {
    slot.owner = TriggerSlot::free;
    return fail(ErrorCode::DfbNotAvailable);
  }
  slot.owner = fb.OwnerTag;
  DfbSlot* pool_slot = dfb_slot_of(*axis.channel, Dfb{slot.latch}[DfbPar::LatchMode]);
  if (pool_slot != nullptr && pool_slot->owner != fb.OwnerTag) {
    mark_all_changed(fb);
    pool_slot->owner = fb.OwnerTag;
  }
  return std::nullopt;
}

void add_settings(const Instance& fb, ListWriter& list, const McObj& axis, Dfb latch) {
  const TriggerInput trigger = fb.TriggerCopy;
  if (fb.PositionSourceChanged) {
    const AxisPar source = trigger.TriggerPositionSource == TriggerPositionSource::ActualPosition
                               ? AxisPar::ActualPosition
                               : AxisPar::SetPosition;
    list.add(latch[DfbPar::LatchInput], axis.par_id(source));
  }
  if (fb.SourceChanged) {
    const ParId input = trigger.TriggerSource == TriggerSource::Trigger1 ? ParId::Trigger1Status
                                                                         : ParId::Trigger2Status;
    list.add(latch[DfbPar::LatchTriggerInput], input);
  }
  if (fb.EdgeChanged) list.add(latch[DfbPar::LatchEventType], to_underlying(trigger.TriggerEdge));
}

Step set_up(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  TriggerSlot& slot = slot_of(fb, axis);
  {
    const DfbLock lock{axis};
    if (!lock) return retry();
    if (const auto obstacle = bind_latch(fb, axis, slot)) return *obstacle;
  }
  const Dfb latch{slot.latch};
  fb.LastResult = static_cast<std::uint32_t>(axis.app->monitor.position) + preset_distance;
  const bool creates = list.create_once(latch[DfbPar::LatchMode]);
  if (creates) mark_all_changed(fb);
  const bool changes = fb.SourceChanged || fb.EdgeChanged || fb.PositionSourceChanged;
  if (changes && !creates) list.add(latch[DfbPar::LatchMode], LatchMode::Off);
  add_settings(fb, list, axis, latch);
  list.add(latch[DfbPar::LatchResult], fb.LastResult);
  if (changes) list.add(latch[DfbPar::LatchMode], LatchMode::Latching);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitList) : retry();
}

Step await_set_up(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      fb.SourceChanged = fb.EdgeChanged = fb.PositionSourceChanged = false;
      return go_to(State::ReadResult);
    default: {
      // The slot forgets an instance whose settings are unknown now.
      if (const DfbLock dfb{axis}) slot_of(fb, axis) = {};
      return fail(ErrorCode::ParListTransferFailed);
    }
  }
}

// The result
// -------------------------------------------------------------------------------------

Step read_result(Instance& fb, McObj& axis) {
  const CycInitRecord request{.fb = kind.id,
                              .cyclic_key = fb.CyclicKey,
                              .list_key = fb.ListKey,
                              .restarted = is_new_edge(fb)};
  const Dfb latch{slot_of(fb, axis).latch};
  const CycReadEntry result{latch[DfbPar::LatchResult], sizeof(std::uint32_t), &fb.ReadPosition,
                            &fb.ReadRecord};
  if (const auto obstacle = CyclicReadInit(axis, request, {result})) return *obstacle;
  const McAxisData& channel = *axis.channel;
  // A CAN network shows a new value once a further channel slot of it has started.
  fb.FrameTarget = channel.on_can()
                       ? static_cast<std::uint8_t>(channel.module->can_net->started_slots + 1)
                       : fresh_from_now(channel);
  return go_to(State::AwaitPreset);
}

bool preset_is_visible_on_can(const Instance& fb, const McAxisData& channel) {
  const auto slots_to_come =
      static_cast<std::int8_t>(fb.FrameTarget - 1 - channel.module->can_net->started_slots);
  return channel.cyclic.exchange.current_record == fb.ReadRecord && slots_to_come < 0;
}

/// Until then the result may be one from before the preset.
Step await_preset(const Instance& fb, const McObj& axis) {
  if (is_new_edge(fb)) return restart();
  const McAxisData& channel = *axis.channel;
  const bool visible =
      channel.on_can() ? preset_is_visible_on_can(fb, channel) : is_fresh(channel, fb.FrameTarget);
  return visible ? go_to(State::AwaitLatch) : stay();
}

Step await_latch(Instance& fb, const McObj& axis) {
  if (is_new_edge(fb)) return restart();
  const auto result = cyclic_value<std::uint32_t>(*axis.channel, fb.ReadPosition);
  if (result == fb.LastResult) return stay();
  fb.LastResult = result;
  const McModulo& modulo = axis.modulo;
  const std::int32_t period = modulo.period;
  std::int32_t position = wrapping_sub(static_cast<std::int32_t>(result), modulo.actual.base);
  // A position equal to the period stays as it is.
  if (period != 0 && position > period) {
    position = wrapping_sub(position, period);
  } else if (period != 0 && position < 0) {
    position = wrapping_add(position, period);
  }
  fb.LatchedPosition = position;
  return go_to(State::Window);
}

bool in_window(const Instance& fb) {
  if (!fb.WindowOnlyCopy) return true;
  const std::int32_t first = fb.FirstPositionDrive;
  const std::int32_t last = fb.LastPositionDrive;
  const std::int32_t position = fb.LatchedPosition;
  // A window whose start lies beyond its end wraps over the end of the period.
  return first <= last ? first <= position && position <= last
                       : position >= first || position <= last;
}

Step take_position(const Instance& fb) {
  if (is_new_edge(fb)) return restart();
  return in_window(fb) ? done() : next_call(State::AwaitLatch);
}

Step pass(Instance& fb, McObj& axis) {
  const State state{fb.State};
  if (state == State::Idle) return start(fb, axis);
  const Checks checks = state == State::SetUp ? Check::AxisUnchanged | Check::Initialised
                                              : Checks{Check::AxisUnchanged};
  if (const auto obstacle = check(fb, axis, checks)) return *obstacle;
  // Another probe or MC_AbortTrigger has taken the slot; the trace names which of them.
  if (const McObjLock lock{axis}; lock && slot_of(fb, axis).owner != fb.OwnerTag) {
    const bool freed = slot_of(fb, axis).owner == TriggerSlot::free;
    return aborted(freed ? FbId::AbortTrigger : FbId::TouchProbe);
  }
  switch (state) {
    case State::SetUp: return set_up(fb, axis);
    case State::AwaitList: return await_set_up(fb, axis);
    case State::ReadResult: return read_result(fb, axis);
    case State::AwaitPreset: return await_preset(fb, axis);
    case State::AwaitLatch: return await_latch(fb, axis);
    case State::Window: return take_position(fb);
    default: return idle();
  }
}

/// After an error the next start sends every setting again.
void forget_settings(Instance& fb) {
  fb.TriggerCopy.TriggerSource = {};
  fb.TriggerCopy.TriggerEdge = TriggerEdge{255};
  fb.TriggerCopy.TriggerPositionSource = {};
}

/// A probe that has its position gives its slot to the next.
void show_position(Instance& fb) {
  if (!is_in(fb, State::Ended) || fb.AbortedLatch) return;
  McObj* axis = stored_axis(fb);
  if (axis == nullptr) return;
  TriggerSlot& slot = slot_of(fb, *axis);
  if (slot.owner == fb.OwnerTag) slot.owner = TriggerSlot::free;
  if (fb.Done) fb.RecordedPosition = axis->modulo.to_units(fb.LatchedPosition);
}

}  // namespace
}  // namespace kvx10::mc

void MC_TouchProbe(MC_TouchProbe_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  fb->RecordedPosition = 0;
  if (is_in(*fb, CommonState::Failed) && !fb->Execute) forget_settings(*fb);
  run_block(*fb, kind, pass);
  show_position(*fb);
}
