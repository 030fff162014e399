// MC_QX_PowerMeter: the drive measures, and the block shows each measurement that has arrived
// whole.
//
//   Idle ─> PlaceSlots ─> Configure ─> AwaitConfiguration ─> Running ─┬─> Trigger ─> AwaitList ─┐
//              (modes that read)  │                                  ^ └───────────────────────┘
//                                 └─ failure: Cleanup                └─> Stop ─> AwaitList ─> Idle
//
// The meter's lock is held from the configuration until its switching off has been accepted, so no
// other instance can configure the meter that this one is about to switch off.

#include <algorithm>
#include <array>

#include <kvx10/mc/power_meter.hpp>

#include "frame/block.hpp"
#include "frame/block/pending_error.hpp"
#include "frame/cyclic/exchange.hpp"
#include "frame/cyclic/slots.hpp"
#include "frame/dfb/resources.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_PowerMeter_typ;

// pass reads these numbers from fb.State and send_one stores them in fb.NextState, so they are
// data and not just names. A number without an enumerator ends in the default branch of pass,
// which goes idle.
enum class State : std::uint8_t {
  Idle = 0,
  Configure = 1,
  Running = 2,
  Trigger = 3,
  Stop = 4,
  PlaceSlots = 6,
  AwaitConfiguration = 9,
  Cleanup = 10,
  AwaitList = 11,
};

constexpr BlockKind<ListLock, CyclicLock, PowerMeterLock> kind{.id = FbId::PowerMeter};

// Ties a mode of the block's input to what is sent to the drive and to how the block behaves while
// it runs.
struct ModeRow {
  std::uint8_t mode;
  std::uint8_t drive_mode;  ///< ParID 1139.
  bool fixed_period;        ///< 600 s in place of the interval.
  bool reads_results;
};

// Modes without a row, such as 3 or 11, are refused by start. Mode 10, for example, sends drive
// mode 2 with the fixed period and reads results, while mode 4 sends drive mode 1 with the
// interval and reads none.
constexpr std::array<ModeRow, 8> modes{{
    {1, 1, false, true},
    {2, 2, false, true},
    {4, 1, false, false},
    {5, 2, false, false},
    {9, 1, true, true},
    {10, 2, true, true},
    {12, 1, true, false},
    {13, 2, true, false},
}};

// In microseconds, like the period sent to the drive. Both this value and the longest interval,
// 60000 * 1000 = 60,000,000, fit into 32 bits.
constexpr std::uint32_t fixed_period_us = 600'000'000;
constexpr std::uint16_t shortest_interval_ms = 20;
constexpr std::uint16_t longest_interval_ms = 60000;
constexpr std::uint32_t us_per_ms = 1000;
constexpr std::uint8_t drive_classes_with_meter[] = {5, 6, 8};

/// The comparator's modes: result 1 above the window, or inside it.
constexpr std::uint16_t trigger_above = 4;
constexpr std::uint16_t trigger_inside = 2;

/// The results in the order of `Instance::Results`, as they are placed.
constexpr std::array result_par_ids{ParId::PowerMeterCycleTime, ParId::MeanActivePower,
                                    ParId::MinActivePower,      ParId::MaxActivePower,
                                    ParId::MeanReactivePower,   ParId::ConsumedEnergy,
                                    ParId::ProducedEnergy};
constexpr ParId counter_par_id = ParId::PowerMeterCycleCounter;
constexpr std::uint8_t counter_size = 2;
constexpr std::uint8_t result_size = 4;

// How the meter lays out its slots: in each record a counter first, then up to three results.
constexpr unsigned results_per_record = 3;
// Equals result_room plus the counter's own 2 bytes. If used + 9 < length holds before the counter
// is placed, (used + 2) + 7 < length still holds for a first result after it.
constexpr unsigned counter_room = 9;  ///< Bytes that a record must have beyond those in use.
constexpr unsigned result_room = 7;

// Gives nullptr for a mode that has no row. The pointer refers to the constant table and so stays
// valid.
const ModeRow* row_of(std::uint8_t mode) {
  const auto found = std::ranges::find(modes, mode, &ModeRow::mode);
  return found != modes.end() ? &*found : nullptr;
}

// Dereferences without a check, so it may be called only after start has found a row and stored
// ModeValue. It uses the stored mode, so a change at the input does not reach a running
// measurement.
const ModeRow& mode_of(const Instance& fb) { return *row_of(fb.ModeValue); }

bool has_trigger_par_id(const Instance& fb) { return fb.TriggerValue.ParID != ParId::None; }

// Clears the outputs only. LastCounter and ValidLatch are handled where a measurement starts,
// arrives or ends.
void clear_results(Instance& fb) {
  fb.CycleCounter = 0;
  fb.CycleTime = fb.MeanActivePower = fb.MeanReactivePower = 0;
  fb.MaxActivePower = fb.MinActivePower = 0;
  fb.ConsumedEnergy = fb.ProducedEnergy = fb.NetEnergy = 0;
  fb.MissedCycles = 0;
}

Step start(Instance& fb, McObj& axis) {
  // All that an earlier run left is reset before the first check, so a start that is refused shows
  // no old results. ListCount must be 0 here because modes that read nothing skip place_slots, and
  // configure then begins its list at this count.
  fb.ValidLatch = fb.SlotsPlaced = false;
  fb.PendingErrorID = ErrorCode::None;
  fb.CounterCount = fb.ResultCount = 0;
  fb.ListCount = 0;
  clear_results(fb);
  if (const auto obstacle = initDone(axis)) return *obstacle;
  if (std::ranges::find(drive_classes_with_meter, axis.app->hardware.korvex_id) ==
      std::end(drive_classes_with_meter)) {
    return fail(ErrorCode::NotForThisAxisType);
  }
  const ModeRow* mode = row_of(fb.Mode);
  if (mode == nullptr) return fail(ErrorCode::InvalidInput);
  const bool interval_counts = !mode->fixed_period;
  // The interval matters only to modes without the fixed period. Mode 1 refuses 19 and accepts 20
  // to 60000, while mode 9 accepts even 0.
  if (interval_counts &&
      (fb.IntervalTime < shortest_interval_ms || fb.IntervalTime > longest_interval_ms)) {
    return fail(ErrorCode::InvalidInput);
  }
  // From here on the states work with these copies, so later changes of the inputs wait for the
  // next start.
  fb.ModeValue = fb.Mode;
  fb.IntervalValue = fb.IntervalTime;
  // Without a ParID the whole trigger is reset, so a ModeSelect left at the input has no effect.
  fb.TriggerValue = fb.TriggerInput.ParID != ParId::None ? fb.TriggerInput : PowerMeterTrigger{};
  // take_results ignores a counter equal to LastCounter, so a counter that still reads 0 does not
  // pass for a measurement.
  fb.LastCounter = 0;
  return go_to(mode->reads_results ? State::PlaceSlots : State::Configure);
}

// Result slots ------------------------------------------------------------------------------------

bool is_meter_par_id(ParId par_id) {
  return par_id == counter_par_id ||
         std::ranges::find(result_par_ids, par_id) != result_par_ids.end();
}

PowerMeterSlot slot_of(std::uint8_t record, const ReadSlot& slot) {
  return {.position = slot.position, .record = record};
}

/// Takes up the slots that an earlier start has placed. False for any other mix of the meter's
/// slots than a complete set.
bool adopt_slots(Instance& fb, const McAxisData& channel) {
  // Counts how often each result occurs across all records, since the seven may be spread over
  // several.
  std::array<unsigned, result_par_ids.size()> found{};
  for (std::uint8_t record = 0; record < channel.sizes().records; ++record) {
    bool has_counter = false;
    bool has_results = false;
    for (const ReadSlot& slot : channel.cyclic.reads.records[record].in_use()) {
      if (slot.par_id == counter_par_id) {
        // A record may have one counter only, and fb.Counters must have a free element before the
        // next one is written.
        if (has_counter || fb.CounterCount == std::size(fb.Counters)) return false;
        has_counter = true;
        fb.Counters[fb.CounterCount++] = slot_of(record, slot);
        continue;
      }
      const auto result = std::ranges::find(result_par_ids, slot.par_id);
      if (result == result_par_ids.end()) continue;
      const auto index = static_cast<std::size_t>(result - result_par_ids.begin());
      if (found[index]++ != 0) return false;
      // Stored at the index of result_par_ids and not in the order found, because result() looks
      // positions up by that index.
      fb.Results[index] = slot_of(record, slot);
      has_results = true;
    }
    // Results without a counter beside them could not be checked for belonging to the same
    // measurement as the others. A counter without results is accepted.
    if (has_results && !has_counter) return false;
  }
  // Set even if the check below fails. place_slots then puts both counts back to 0.
  fb.ResultCount = static_cast<std::uint8_t>(result_par_ids.size());
  return std::ranges::all_of(found, [](unsigned count) { return count == 1; });
}

// A single slot of the meter in any record is enough, and place_slots then adopts what is there or
// fails. It never adds to an incomplete set.
bool has_meter_slots(const McAxisData& channel) {
  return std::ranges::any_of(channel.cyclic.reads.records, [](const ReadRecord& record) {
    return std::ranges::any_of(record.in_use(),
                               [](const ReadSlot& slot) { return is_meter_par_id(slot.par_id); });
  });
}

// Reserves the place on the PLC's side and adds the three entries that tell the drive about it:
// record, index, ParID. Nothing is sent here, since configure continues the list and sends it. On
// an error neither `placed` nor the list has changed.
ErrorCode place(McAxisData& channel, ParId par_id, unsigned size, std::uint8_t record,
                PowerMeterSlot& placed, ListWriter& list) {
  ReadPlace place;
  if (const ErrorCode error = CycReadPMAlloc(channel, par_id, size, record, place);
      error != ErrorCode::None) {
    return error;
  }
  placed = {.position = place.position, .record = record};
  list.add(ParId::FromDriveRecord, record);
  list.add(ParId::FromDriveIndex, place.slot);
  list.add(ParId::FromDriveParId, par_id);
  return ErrorCode::None;
}

bool has_counter_room(const McAxisData& channel, const ReadRecord& record) {
  const CycSizeTable& sizes = channel.sizes();
  return record.count_of_size(counter_size) < sizes.record_two_byte_slots &&
         record.count + 2U <= sizes.record_slots &&
         record.bytes_used() + counter_room < channel.cyclic.from_drive_length;
}

bool has_result_room(const McAxisData& channel, const ReadRecord& record) {
  // Counts every four-byte slot in the record, whoever placed it. One that is already there leaves
  // room for two results instead of three.
  return record.count_of_size(result_size) < results_per_record &&
         record.count < channel.sizes().record_slots &&
         record.bytes_used() + result_room < channel.cyclic.from_drive_length;
}

/// Walks the records: a counter in each that has room for it, then what results fit beside it.
ErrorCode allocate_slots(Instance& fb, McAxisData& channel, ListWriter& list) {
  // Set before the first slot is placed, so that clean_up also gives back a set that failed
  // halfway. The counts rise only after a successful place and therefore cover exactly what has to
  // be returned.
  fb.SlotsPlaced = true;
  for (std::uint8_t record = 0; record < channel.sizes().records; ++record) {
    // Stops as soon as all results have a place, so no further record gets a counter. In empty
    // records with enough room the seven results spread as 3, 3 and 1, with three counters.
    if (fb.ResultCount == result_par_ids.size()) break;
    // Must stay a reference, because has_result_room has to see the slots that the loop below has
    // just added.
    const ReadRecord& slots = channel.cyclic.reads.records[record];
    if (!has_counter_room(channel, slots)) continue;
    if (const ErrorCode error = place(channel, counter_par_id, counter_size, record,
                                      fb.Counters[fb.CounterCount], list);
        error != ErrorCode::None) {
      return error;
    }
    ++fb.CounterCount;
    while (fb.ResultCount < result_par_ids.size() && has_result_room(channel, slots)) {
      if (const ErrorCode error = place(channel, result_par_ids[fb.ResultCount], result_size,
                                        record, fb.Results[fb.ResultCount], list);
          error != ErrorCode::None) {
        return error;
      }
      ++fb.ResultCount;
    }
  }
  return fb.ResultCount == result_par_ids.size() ? ErrorCode::None : ErrorCode::CyclicReadFull;
}

// Finds or makes the slots for the results while holding both the list and the cyclic data. The
// cyclic lock stays held on success, and await_configuration releases it once the drive has taken
// the slots.
Step place_slots(Instance& fb, McObj& axis) {
  if (axis_changed(fb)) return fail(ErrorCode::AxisChanged);
  if (!take_list(axis, fb.ListKey)) return retry();
  if (!lockCyclData(axis, fb.CyclicKey)) {
    // The list is given back so that this instance does not keep it from others while it waits for
    // the cyclic data. Both are taken anew in the next try.
    unlockMcObjParArray(axis, fb.ListKey);
    return retry();
  }
  McAxisData& channel = *axis.channel;
  ListWriter list{axis};
  ErrorCode error = ErrorCode::None;
  if (!has_meter_slots(channel)) {
    error = allocate_slots(fb, channel, list);
  } else if (!adopt_slots(fb, channel)) {
    // adopt_slots may have counted some slots before it gave up, and these must not be taken for a
    // usable set.
    fb.CounterCount = fb.ResultCount = 0;
    error = ErrorCode::CyclicReadFull;
  }
  // configure appends behind these entries. Three counters and seven results make 10 slots of
  // three entries each, so it continues after 30. Adopted slots add none.
  fb.ListCount = static_cast<std::uint16_t>(list.size());
  if (error != ErrorCode::None) return undo_then_fail(fb, error, State::Cleanup);
  return go_to(State::Configure);
}

/// Gives back the slots that this start has placed, and nothing that others may read.
Step clean_up(Instance& fb, McObj& axis) {
  McAxisData& channel = *axis.channel;
  if (fb.SlotsPlaced) {
    for (std::uint8_t index = 0; index < fb.ResultCount; ++index) {
      // allocate_slots fills the results in the order of result_par_ids, so the same index gives
      // both the record and the ParID.
      CycReadPMDeAlloc(channel, fb.Results[index].record, result_par_ids[index]);
    }
    for (std::uint8_t index = 0; index < fb.CounterCount; ++index) {
      CycReadPMDeAlloc(channel, fb.Counters[index].record, counter_par_id);
    }
  }
  fb.CounterCount = fb.ResultCount = 0;
  fb.SlotsPlaced = false;
  unlockCyclData(axis, fb.CyclicKey);
  // An error noted by undo_then_fail is reported only now, after the slots have been returned.
  // Without one, as when Enable fell before the configuration, the block goes idle.
  return pending_error(fb).value_or(idle());
}

// Configuration -----------------------------------------------------------------------------------

/// The trigger: a variable that the block sets, or a comparator on the given ParID.
void add_trigger(const Instance& fb, ListWriter& list) {
  const Dfb instance{fb.DfbIndex};
  if (!has_trigger_par_id(fb)) {
    // This variable is what write_trigger later sets to 0 or 1. With a comparator the drive
    // evaluates the trigger itself, and the block's Trigger input is not used.
    list.create_once(instance[DfbPar::VarInteger0]);
    list.add(ParId::PowerMeterTriggerSource, instance[DfbPar::VarShort0]);
    return;
  }
  list.create_once(instance[DfbPar::CmpMode]);
  const std::uint16_t mode = fb.TriggerValue.ModeSelect != 0 ? trigger_inside : trigger_above;
  list.add(instance[DfbPar::CmpMode], mode);
  list.add(instance[DfbPar::CmpInput], fb.TriggerValue.ParID);
  list.add(ParId::PowerMeterTriggerSource, instance[DfbPar::CmpResult]);
}

// An interval of 250 ms gives 250,000. Modes with the fixed period ignore the interval.
std::uint32_t period_us(const Instance& fb) {
  return mode_of(fb).fixed_period ? fixed_period_us : fb.IntervalValue * us_per_ms;
}

// Every retry runs this method from the top, so each step must bear repetition: what is already
// held is kept, and the list is written again from the same position.
Step configure(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Cleanup);
  if (!take_list(axis, fb.ListKey)) return retry();
  const McObjLock lock{axis};
  if (!lock) return retry();
  // A block that tries again, after a busy answer or a taken resource, holds the meter already.
  if (!holdsPowerMeter(axis, fb.PowerMeterKey) && !lockPowerMeter(axis, fb.PowerMeterKey)) {
    // A meter held by another instance is an error at once and is not waited for.
    return undo_then_fail(fb, ErrorCode::InstanceAlreadyActive, State::Cleanup);
  }
  const DfbType type = has_trigger_par_id(fb) ? DfbType::Cmp : DfbType::Var;
  if (const auto obstacle = claim_dfb(axis, {type, kind.id}, fb.DfbIndex)) {
    // A function block in the drive that is only momentarily out of reach is tried again. Any
    // other obstacle ends the start with its own error.
    if (obstacle->is_waiting()) return retry();
    return undo_then_fail(fb, obstacle->error, State::Cleanup);
  }
  ListWriter list{axis};
  // Keeps the slot entries from place_slots and writes behind them. ListCount does not change
  // here, so a retry overwrites its own entries and does not lengthen the list.
  list.resume(fb.ListCount);
  add_trigger(fb, list);
  list.add(ParId::PowerMeterPeriod, period_us(fb));
  // The mode comes last, after the slots, the trigger source and the period that the measurement
  // depends on.
  list.add(ParId::PowerMeterMode, mode_of(fb).drive_mode);
  if (list.send(kind.id, {.library = true, .held_back = 1})) {
    return next_call(State::AwaitConfiguration);
  }
  // Only a busy answer is worth another try. Any other refusal is reported as InvalidInput.
  if (list.answer() == NcStatus::Busy) return retry();
  return undo_then_fail(fb, ErrorCode::InvalidInput, State::Cleanup);
}

ErrorCode confirm_slots(const Instance& fb, McAxisData& channel) {
  // Adopted slots were not placed by this start and are not confirmed again.
  if (!fb.SlotsPlaced) return ErrorCode::None;
  // The counter is checked in every record, as consistent_counter compares them all, whereas each
  // result exists in one record only.
  if (const ErrorCode error = CyclicReadValid(channel, counter_par_id, CyclicReadMode::EveryRecord);
      error != ErrorCode::None) {
    return error;
  }
  for (const ParId par_id : result_par_ids) {
    const ErrorCode error = CyclicReadValid(channel, par_id, CyclicReadMode::OneRecord);
    if (error != ErrorCode::None) return error;
  }
  return ErrorCode::None;
}

Step await_configuration(Instance& fb, McObj& axis) {
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  // The cyclic lock is still held on this path, and clean_up needs it to return the slots before
  // releasing it.
  if (result != Transfer::Done) return undo_then_fail(fb, ErrorCode::InvalidInput, State::Cleanup);
  const ErrorCode error = confirm_slots(fb, *axis.channel);
  unlockCyclData(axis, fb.CyclicKey);
  // The drive has accepted the configuration by now, so the way out leads through Stop, which
  // switches the meter off before the error is reported.
  if (error != ErrorCode::None) return undo_then_fail(fb, error, State::Stop);
  // Matches a trigger variable that has not been written yet. If Trigger is already set, run sees
  // the difference and sends it first.
  fb.TriggerLevel = false;
  return go_to(State::Running);
}

// Running -----------------------------------------------------------------------------------------

template <class T>
T result(const Instance& fb, const McAxisData& channel, ParId par_id) {
  // Both ways of obtaining slots keep fb.Results in this order. The ParID must be one of
  // result_par_ids, since a miss would index past the end.
  const auto index = std::ranges::find(result_par_ids, par_id) - result_par_ids.begin();
  return cyclic_value<T>(channel, fb.Results[index].position);
}

/// The counter, when every record that holds results shows the same measurement.
std::optional<std::uint16_t> consistent_counter(const Instance& fb, const McAxisData& channel) {
  // Needs at least one counter, which take_results checks first. Different counters mean that some
  // records already show the next measurement, so the caller keeps the old outputs and looks again
  // in a later call.
  const auto counter = cyclic_value<std::uint16_t>(channel, fb.Counters[0].position);
  for (std::uint8_t index = 1; index < fb.CounterCount; ++index) {
    if (cyclic_value<std::uint16_t>(channel, fb.Counters[index].position) != counter) return {};
  }
  return counter;
}

void take_results(Instance& fb, const McAxisData& channel) {
  if (fb.CounterCount == 0) return;
  const auto counter = consistent_counter(fb, channel);
  if (!counter || *counter == fb.LastCounter) return;
  // The cast back to 16 bits makes the difference right across the counter's overflow: from 65535
  // to 2 it gives 3.
  const auto step = static_cast<std::uint16_t>(*counter - fb.LastCounter);
  // Going from 5 to 8 is a step of 3 and adds 2 missed cycles. A counter of 0 or 1 counts as a new
  // beginning and resets the sum.
  fb.MissedCycles = *counter <= 1 ? 0 : static_cast<std::uint16_t>(fb.MissedCycles + step - 1);
  fb.LastCounter = *counter;
  fb.CycleCounter = *counter;
  // Microseconds become whole milliseconds. The divisor is cast because an unsigned one would turn
  // the signed division into an unsigned one.
  fb.CycleTime = result<std::int32_t>(fb, channel, ParId::PowerMeterCycleTime) /
                 static_cast<std::int32_t>(us_per_ms);
  fb.MeanActivePower = result<std::int32_t>(fb, channel, ParId::MeanActivePower);
  fb.MinActivePower = result<std::int32_t>(fb, channel, ParId::MinActivePower);
  fb.MaxActivePower = result<std::int32_t>(fb, channel, ParId::MaxActivePower);
  fb.MeanReactivePower = result<std::int32_t>(fb, channel, ParId::MeanReactivePower);
  fb.ConsumedEnergy = result<float>(fb, channel, ParId::ConsumedEnergy);
  fb.ProducedEnergy = result<float>(fb, channel, ParId::ProducedEnergy);
  fb.NetEnergy = fb.ConsumedEnergy - fb.ProducedEnergy;
  fb.ValidLatch = true;
}

/// The drive renews the results too seldom for the interval that was asked for.
bool is_too_slow(const Instance& fb, const McAxisData& channel) {
  // Equality already counts as too slow: an interval of 20 ms fails at a refresh of 20,000 us and
  // passes at 19,999.
  return !mode_of(fb).fixed_period && read_refresh_us(channel) >= fb.IntervalValue * us_per_ms;
}

// Enable comes before the trigger and the trigger before the results, so a call that leaves for
// Stop or Trigger reads no measurement.
Step run(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Stop);
  if (!has_trigger_par_id(fb) && fb.Trigger != fb.TriggerLevel) return go_to(State::Trigger);
  if (!mode_of(fb).reads_results) return stay();
  const McAxisData& channel = *axis.channel;
  // Checked in every call and not just at the start, so a refresh time that grows later also ends
  // the measurement.
  if (is_too_slow(fb, channel)) {
    fb.ValidLatch = false;
    return undo_then_fail(fb, ErrorCode::IntervalTimeTooSmall, State::Stop);
  }
  take_results(fb, channel);
  const bool switched_off =
      axis.state == McAxisState::Uninitialised || axis.state == McAxisState::Disabled;
  // Comes after take_results, which may have set the latch in this same call.
  if (switched_off && axis.app->hardware.product_type == 0) fb.ValidLatch = false;
  return stay();
}

/// Then AwaitList, and `next` after it.
Step send_one(Instance& fb, McObj& axis, ParId par_id, auto value, State next) {
  // Nothing is recorded until the list has been sent, so a retry can simply start over. NextState
  // then tells await_list where to go.
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.add(par_id, value);
  if (!list.send(kind.id, {.library = true, .held_back = 1})) return retry();
  fb.NextState = to_underlying(next);
  return next_call(State::AwaitList);
}

Step write_trigger(Instance& fb, McObj& axis) {
  if (!fb.Enable) return go_to(State::Stop);
  const bool level = fb.Trigger;
  const Step step =
      send_one(fb, axis, Dfb{fb.DfbIndex}[DfbPar::VarShort0], std::uint16_t{level}, State::Running);
  // Noted only once the list is on its way. Until then a retry sends the level that the input has
  // at that moment, and a change during the transfer is found by run afterwards.
  if (step.kind == Step::Kind::NextCall) fb.TriggerLevel = level;
  return step;
}

Step stop(Instance& fb, McObj& axis) {
  fb.ValidLatch = false;
  const Step step = send_one(fb, axis, ParId::PowerMeterMode, std::uint8_t{0}, State::Idle);
  // While the list has not been accepted the step is a retry, and the lock stays with this
  // instance.
  if (step.kind == Step::Kind::NextCall) unlockPowerMeter(axis, fb.PowerMeterKey);
  return step;
}

Step await_list(Instance& fb, McObj& axis) {
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  // Applies to the trigger and to the switching off alike, and takes precedence over a pending
  // error.
  if (result != Transfer::Done) return fail(ErrorCode::InvalidInput);
  if (State{fb.NextState} != State::Idle) return go_to(State{fb.NextState});
  // Reached after Stop. An error that led there, such as IntervalTimeTooSmall, is reported now.
  // After a plain fall of Enable there is none, and the block goes idle.
  return pending_error(fb).value_or(idle());
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::PlaceSlots: return place_slots(fb, axis);
    case State::Configure: return configure(fb, axis);
    case State::AwaitConfiguration: return await_configuration(fb, axis);
    case State::Running: return run(fb, axis);
    case State::Trigger: return write_trigger(fb, axis);
    case State::Stop: return stop(fb, axis);
    case State::AwaitList: return await_list(fb, axis);
    case State::Cleanup: return clean_up(fb, axis);
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_PowerMeter(MC_QX_PowerMeter_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  // Runs after the state has been processed, so the call that raises an error already shows zeros.
  if (fb->Error) clear_results(*fb);
}
