// The cam automat's global parameters and status values.
#include "cam/automat_parameters.hpp"

#include "cam/automat_defaults.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t reset_global_part = 255;
constexpr std::int32_t max_trigger_delay_us = 20000;

// An index of 255 resets the global part and leaves the states alone; an index from basis_state to
// last_state resets that state alone, and any other is refused with an error.
DriveError reset_parameters(GdvAxis& axis, CamAutData& aut, std::uint32_t index) {
  if (index == reset_global_part) {
    // The abort comes first, while the run and its sources still exist; init_glob_para then clears
    // both and sets the status to Off.
    if (!aut.owner.is_virtual) aut.owner.abort(axis, AutomatEnd::Finished);
    init_glob_para(aut);
    return {};
  }
  if (auto error = check_range_ui4(index, basis_state, last_state)) return error;
  init_state_para(aut, index);
  return {};
}

/// Binds `source` anew and tells by how much that has changed its value.
DriveError rebind(GdvAxis& axis, PositionSource& source, ParId id, IntFlo& change) {
  // The old value must be read before bind replaces the source, or the change could not be told.
  const IntFlo before = source.get();
  const DriveError error = source.bind(axis, id);
  change = source.get() - before;
  return error;
}

/// Keeps the master's place in the section, and its speed, when its position is redefined.
void shift_master(CamAutData& aut, IntFlo change) {
  // Origin and master move together, so their distance stays: with origin 100, master 350 and a
  // change of 50 they become 150 and 400, still 250 apart. The next cycle takes its increment from
  // the shifted master, so the redefinition does not show up as a jump in speed.
  aut.section.origin += change;
  aut.run.master += change;
}

// Binds entry 0 of the master table. In a started automat, whatever was measured against the old
// source is shifted by the change in value, so that the motion goes on without a step.
DriveError set_master(GdvAxis& axis, CamAutData& aut, ParId id) {
  CamAutMaster& master = aut.masters[0];
  IntFlo change;
  if (auto error = rebind(axis, master.source, id, change)) return error;
  if (!aut.started()) return {};

  // This entry's last position is shifted even when the run follows another master, since a later
  // changeover derives the new master's speed from it.
  master.last_position += change;
  // The start positions count from the basis state's master, so their base moves only if that is
  // entry 0.
  if (aut.states[basis_state].master_entry == 0) aut.start_positions.base += change;
  if (aut.run.master_entry == 0) {
    // The run keeps a source of its own beside the table's, so it has to be given the new one as
    // well.
    aut.run.master_source = master.source;
    aut.note_bound_sources();
    shift_master(aut, change);
  }
  return {};
}

// The additive master counts towards the position of each master, so the run and all entries of
// the table are shifted by the same change, whichever master the run follows.
DriveError set_additive_master(GdvAxis& axis, CamAutData& aut, ParId id) {
  IntFlo change;
  if (auto error = rebind(axis, aut.sources.additive_master, id, change)) return error;
  aut.note_bound_sources();
  shift_master(aut, change);
  for (CamAutMaster& master : aut.masters) master.last_position += change;
  return {};
}

// The output is the slave plus the additive slave, so the slave is shifted the opposite way to
// keep the output steady. If the additive value goes from 0 to 30 while the slave is at 1000, the
// slave becomes 970 and the output stays at 1000.
DriveError set_additive_slave(GdvAxis& axis, CamAutData& aut, ParId id) {
  IntFlo change;
  if (auto error = rebind(axis, aut.sources.additive_slave, id, change)) return error;
  aut.note_bound_sources();
  aut.shift_slave(IntFlo{} - change);
  return {};
}

DriveError set_slave_latch(GdvAxis& axis, CamAutData& aut, ParId id) {
  const DriveError error = aut.sources.slave_latch.bind(axis, id);
  aut.note_bound_sources();
  // Trigger edges are interpolated between this value and the next cycle's latch. Without a fresh
  // value, the first edge after the change would mix positions of two different sources.
  aut.run.last_slave_latch = aut.slave_latch();
  return error;
}

// Called cyclically for one event parameter. On a rising edge of its source it raises the matching
// event, so Index 2 gives EventPar1 + 2, and latches the master position that the run last read.
template <std::size_t Index>
void event_id_fct(CamAutData& aut) {
  CamAutEventPar& event = aut.event_pars[Index];
  if (!event.edge.rose(event.source.get())) return;
  aut.raise(bit(EventCode::EventPar1 + Index));
  event.master = aut.run.master;
}

// Enters the cyclic watcher of this event before binding its source; an error from bind is
// returned, but the entry stays.
template <std::size_t Index>
DriveError set_event_source(GdvAxis& axis, CamAutData& aut, ParId id) {
  CamAutEventPar& event = aut.event_pars[Index];
  axis.cyclic.enter_cycsysfct<event_id_fct<Index>>(event.element, aut);
  return event.source.bind(axis, id);
}

DriveError set_start_interval(CamAutData& aut, std::int32_t interval) {
  return aut.start_positions.set_interval(interval);
}

// The position goes to the index chosen by selected_start_position, so that setting has to be
// written first.
DriveError set_relative_start(CamAutData& aut, std::int32_t position) {
  return aut.start_positions.set_relative(aut.settings.selected_start_position, position);
}

// The speed is written through the online buffers, and a compensation reads it from the active
// buffer when it plans its gear.
void set_max_master_speed(CamAutData& aut, float speed) {
  aut.buffers.write([&](CamAutParBuffer& buffer) { buffer.max_master_speed = speed; });
}

void set_lock(CamAutData& aut, LockMode mode) { aut.buffers.set_lock(mode); }

// Combined is cleared along with the signals once no event of the state's combined mask is left.
// With a mask of 0b011 and both events set, resetting 0b001 keeps Combined, while resetting 0b011
// clears it.
void reset_signals(CamAutData& aut, EventBits signals) {
  EventBits& events = aut.run.events;
  events &= ~signals;
  if ((events & aut.state().combined_mask) == 0) events &= ~bit(EventCode::Combined);
}

using enum ParId;
using Row = AutomatRow;
using Settings = AutomatSettings;
// Member pointers with which the rows below begin their path to a value.
constexpr auto settings = &CamAutData::settings;
constexpr auto run = &CamAutData::run;
constexpr auto run_log = &CamAutData::run_log;
constexpr auto section = &CamAutData::section;
constexpr auto start_positions = &CamAutData::start_positions;

// The delay is in microseconds and may be negative, up to 20 ms either way; latch_trigger applies
// it to the time of the edge.
template <std::size_t Index>
constexpr Row trigger_delay(ParIds ids) {
  return setting<&CamAutData::triggers, at<Index>, &TriggerLatch::delay_us>(ids).range(
      -max_trigger_delay_us, max_trigger_delay_us);
}

// Plain settings are stored directly, while values that a running automat depends on go through
// the commands above. The slave factor needs note_bound_sources after each write, because the
// cycle reads that source only when it is noted as bound. AutomatEventSource and
// AutomatEventSource1 both address the first event parameter.
constexpr Row global_rows[] = {
    Row::command<reset_parameters>({AutomatReset, VirtualAutomatReset})
        .guard<refuse_while_active>(),
    setting<settings, &Settings::start_state>({AutomatStartState, VirtualAutomatStartState})
        .range(basis_state, last_state),
    setting<settings, &Settings::start_distance>(
        {AutomatStartDistance, VirtualAutomatStartDistance})
        .range(Settings::online_speed_start, max_automat_distance),
    setting<&CamAutData::function_mode>({AutomatFunctionMode, VirtualAutomatFunctionMode})
        .guard<refuse_while_active>()
        .range(0u, 0b111u),
    setting<&CamAutData::message_mode>({AutomatMessageMode, VirtualAutomatMessageMode})
        .range(0u, 0b11u),
    Row::parameter<&CamAutData::buffers, &OnlineBuffers::lock>({AutomatLock, VirtualAutomatLock})
        .range(0u, to_underlying(LockMode::MarkedTransition))
        .writer<set_lock>(),

    Row::command<set_master>({AutomatMaster, VirtualAutomatMaster}),
    Row::command<set_max_master_speed>({AutomatMaxMasterSpeed, VirtualAutomatMaxMasterSpeed})
        .range(epsilon, max_real),
    Row::command<set_additive_master>({AutomatAdditiveMaster, VirtualAutomatAdditiveMaster}),
    Row::command<set_additive_slave>({AutomatAdditiveSlave, VirtualAutomatAdditiveSlave}),
    Row::input<&CamAutData::sources, &AutomatSources::slave_factor>(
        {AutomatSlaveFactorSource, VirtualAutomatSlaveFactorSource})
        .write_only()
        .then<&CamAutData::note_bound_sources>(),
    Row::command<set_slave_latch>({AutomatSlaveLatchSource, VirtualAutomatSlaveLatchSource}),

    setting<start_positions, &StartPositions::first>(
        {AutomatStartPosition, VirtualAutomatStartPosition}),
    Row::command<set_start_interval>({AutomatStartInterval, VirtualAutomatStartInterval})
        .range<std::uint32_t>(1, max_automat_distance),
    setting<settings, &Settings::selected_start_position>(
        {AutomatRelativeStartIndex, VirtualAutomatRelativeStartIndex})
        .range<std::uint32_t>(1, relative_start_count),
    Row::command<set_relative_start>(
        {AutomatRelativeStartPosition, VirtualAutomatRelativeStartPosition}),
    setting<settings, &Settings::start_position_mode>(
        {AutomatStartEventMode, VirtualAutomatStartEventMode})
        .guard<refuse_while_active>()
        .range(0u, to_underlying(StartPositionMode::AimAtStart)),

    Row::command<set_event_source<0>>({AutomatEventSource, VirtualAutomatEventSource}),
    Row::command<set_event_source<0>>({AutomatEventSource1, VirtualAutomatEventSource1}),
    Row::command<set_event_source<1>>({AutomatEventSource2, VirtualAutomatEventSource2}),
    Row::command<set_event_source<2>>({AutomatEventSource3, VirtualAutomatEventSource3}),
    Row::command<set_event_source<3>>({AutomatEventSource4, VirtualAutomatEventSource4}),
    trigger_delay<0>({AutomatTrigger1Delay, VirtualAutomatTrigger1Delay}),
    trigger_delay<1>({AutomatTrigger2Delay, VirtualAutomatTrigger2Delay}),
    Row::command<&CamAutData::raise>({AutomatSetSignal, VirtualAutomatSetSignal})
        .at_most<signal_bits>(),
    Row::command<reset_signals>({AutomatResetSignal, VirtualAutomatResetSignal})
        .at_most<signal_bits>(),
};

// Values that are only read. The start shift exists for the axis's automat alone, hence None as
// its second ID, and the two offsets report their whole part without the fraction.
constexpr Row status_rows[] = {
    Row::reading<&CamAutData::status>({AutomatStatus, VirtualAutomatStatus}),
    Row::reading<&CamAutData::start_shift>({AutomatStartShift, None}),
    Row::reading<&CamAutData::reported_state>({AutomatActualState, VirtualAutomatActualState}),
    Row::reading<run_log, &RunLog::reported_cam>(
        {AutomatActualCamIndex, VirtualAutomatActualCamIndex}),
    Row::reading<run_log, &RunLog::transitions>(
        {AutomatTransitionCount, VirtualAutomatTransitionCount}),
    Row::reading<run, &AutomatRun::events>({AutomatEventStatus, VirtualAutomatEventStatus}),
    Row::reading<run, &AutomatRun::slave>({AutomatSlavePosition, VirtualAutomatSlavePosition}),
    Row::reading<run, &AutomatRun::reported_distance>(
        {AutomatMasterDistance, VirtualAutomatMasterDistance}),
    Row::reading<section, &Section::type>({AutomatActualCamType, VirtualAutomatActualCamType}),
    Row::reading<section, &Section::origin, &IntFlo::whole>(
        {AutomatMasterOffset, VirtualAutomatMasterOffset}),
    Row::reading<section, &Section::slave_offset, &IntFlo::whole>(
        {AutomatSlaveOffset, VirtualAutomatSlaveOffset}),
};

}  // namespace

// Each row is added twice, with its first ID for the axis's automat and its second for the virtual
// one.
void add_cam_automat_parameters(ParameterTable& table) {
  add_to_both_automats(table, global_rows);
  add_to_both_automats(table, status_rows);
  add_automat_state_parameters(table);
}

}  // namespace kvx10::gdv
