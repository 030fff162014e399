// The cam automat: a small state machine that couples a slave position to a master position.
//
// Each state runs an optional compensation and then one period of its cam; events choose the next
// state. The axis and the virtual axis each own one automat, start it and call it every cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/flags.hpp>

#include "cam/event_sources.hpp"
#include "cam/profile_store.hpp"
#include "cam/program.hpp"
#include "cam/section.hpp"

namespace kvx10::gdv {

class DrvErrorFifo;

enum class AutomatEnd : std::uint8_t {
  Finished,  ///< the end state was entered, or the global parameters were reset
  Aborted,   ///< by an error, which is in the error FIFO
};

/// What an automat needs of the axis or virtual axis that it moves, besides the output that
/// receives the slave position.
struct AutomatOwner {
  void (*abort)(GdvAxis&, AutomatEnd) = nullptr;
  DrvErrorFifo* errors = nullptr;
  const float* max_speed = nullptr;         ///< units/s, the default limit of compensations
  const float* max_acceleration = nullptr;  ///< units/s², likewise
  /// Kept equal to `CamAutData::started()`: the owner's cycle reads it there, beside its own state,
  /// instead of a line of the automat's large record.
  bool* started = nullptr;
  bool is_virtual = false;
};

enum class AutomatStatus : std::uint32_t {
  Off = 0,
  Released = 1,  ///< still computed every cycle, but something else moves the axis
  Active = 3,
};

enum class FunctionMode : std::uint32_t {
  NegativeDistances = 1,  ///< behind its origin a section is carried on instead of held
  KeepLimits = 2,         ///< the axis limits do not overwrite the states' limits
  EnterAtBeginning = 4,   ///< also when the master moves backwards
};

enum class MessageMode : std::uint32_t {
  AlsoWhileReleased = 1,
  LimitsAsWarning = 2,  ///< a compensation that exceeds its limits is no error
};

enum class StartPositionMode : std::uint32_t { AimAtBasisState = 0, AimAtStart = 1 };

/// The errors that are reported once between two starts.
enum class OnceError : std::uint16_t {
  CompensationLimits = 1,
  MasterDistanceAtMinimum = 2,
  SetPositionsMissing = 4,
  EncoderError = 8,
  TooManyChanges = 16,
  SlaveDistanceAtMinimum = 32,
  SlaveDistanceAtMaximum = 64,
};

struct CamAutMaster {
  PositionSource source;
  IntFlo last_position;  ///< with the additive master, as of the last cycle
};

/// The sources of the global parameters that the cycle follows.
enum class AutomatSource : std::uint8_t {
  AdditiveMaster = 1,
  AdditiveSlave = 2,
  SlaveFactor = 4,
  SlaveLatch = 8,
};

/// The global parameters that need no more than their value and that only a start, a change of
/// state or a parameter reads.
struct AutomatSettings {
  /// In place of a start distance: start at the slave's speed and catch up with the ratio.
  static constexpr std::int32_t online_speed_start = -1;

  std::uint32_t start_state = basis_state;
  std::int32_t start_distance = 0;  ///< how far the master is into the start state's period
  StartPositionMode start_position_mode = StartPositionMode::AimAtBasisState;
  std::uint32_t selected_state = basis_state;  ///< what the state and event parameters address
  std::uint32_t selected_event = 0;
  /// The relative start position that its parameter writes.
  std::uint32_t selected_start_position = 1;
};

/// Variables that the global parameters name. Each change of a binding goes through
/// `CamAutData::note_bound_sources`.
struct AutomatSources {
  PositionSource additive_master;
  PositionSource additive_slave;
  PositionSource slave_factor;  ///< unbound: 1
  IntegerSource slave_latch;
};

/// Where the automat is in its programme, and where master and slave are. What the cycle reads
/// and writes comes first.
struct AutomatRun {
  float master_increment() const { return difference(master, previous_master); }

  IntFlo master;  ///< with the additive master
  IntFlo previous_master;
  IntFlo slave;  ///< without the additive slave
  PositionSource master_source;
  EventBits events = 0;
  std::uint32_t state = basis_state;  ///< entered last, and so always a valid index
  std::int32_t last_slave_latch = 0;
  float reported_distance = 0.0f;
  std::uint32_t master_entry = 0;
  std::int16_t consecutive_ends = 0;  ///< cycles that ended a section; negative backwards
  bool first_cycle = false;
};

/// What the run notes for the status parameters, for a change of state and for the errors that it
/// reports once; the cycle reads it only when it changes state or reports an error, and it lies
/// apart from the run.
struct RunLog {
  std::uint32_t reported_cam = cam_index::none;
  std::uint32_t transitions = 0;
  IntFlo additive_slave_at_start;
  /// Those reported since the start, which are not reported again until the next.
  Flags<OnceError> reported_errors;
};

/// An automat lies on lines of its own, and what its cycle reads and writes lies in its first ones:
/// the output, the function mode, the state that the status reports, the run, the start positions
/// and the section with its cam, and then the triggers, which only some automats watch. With many
/// axes the lines of an automat have left the cache by its next cycle, so each line that the cycle
/// touches costs a read from memory. The owner's hooks, the settings, the master table, the sources
/// that are bound, the online change and the states follow; each state begins on a line with what
/// the cycle reads of the state that runs.
struct alignas(64) CamAutData {
  static constexpr std::size_t master_count = 4;

  bool active() const { return status == AutomatStatus::Active; }
  /// Whether the owner has to call `camaut_cycle`.
  bool started() const { return status != AutomatStatus::Off; }

  void activate() { set_status(AutomatStatus::Active); }
  /// Another movement takes the axis over.
  void release() {
    if (active()) set_status(AutomatStatus::Released);
  }
  void switch_off() {
    set_status(AutomatStatus::Off);
    reported_state = no_state;
  }
  /// Every change of `status` goes through here, which keeps the owner's copy of `started()`.
  void set_status(AutomatStatus value) {
    status = value;
    if (owner.started) *owner.started = started();
  }

  CamAutState& state() { return states[run.state]; }
  const CamAutState& state() const { return states[run.state]; }

  /// Sets event bits, and the combined event if they complete it.
  void raise(EventBits bits) {
    run.events |= bits;
    const EventBits wanted = state().combined_mask;
    if ((run.events & wanted) == wanted) run.events |= bit(EventCode::Combined);
  }

  /// Moves the slave with everything that counts from its position.
  void shift_slave(IntFlo distance) {
    section.slave_offset += distance;
    run.slave += distance;
  }

  /// The distance at which a profile is evaluated when the master is `x` into its section.
  double effective(double x) const {
    return x < 0.0 && !function_mode.has(FunctionMode::NegativeDistances) ? 0.0 : x;
  }

  IntFlo additive_master() const {
    return read_if_bound(AutomatSource::AdditiveMaster, sources.additive_master);
  }
  IntFlo additive_slave() const {
    return read_if_bound(AutomatSource::AdditiveSlave, sources.additive_slave);
  }
  std::int32_t slave_latch() const {
    return bound_sources.has(AutomatSource::SlaveLatch) ? sources.slave_latch.get() : 0;
  }
  double slave_source_factor() const {
    return bound_sources.has(AutomatSource::SlaveFactor) ? widened(sources.slave_factor.get())
                                                         : 1.0;
  }

  /// Notes which sources are bound, and whether the start positions may take the run's master;
  /// every change of a source and of the run's master calls it.
  void note_bound_sources() {
    bound_sources = {};
    bound_sources.set(AutomatSource::AdditiveMaster, sources.additive_master.par_id != 0);
    bound_sources.set(AutomatSource::AdditiveSlave, sources.additive_slave.par_id != 0);
    bound_sources.set(AutomatSource::SlaveFactor, sources.slave_factor.par_id != 0);
    bound_sources.set(AutomatSource::SlaveLatch, sources.slave_latch.par_id != 0);
    // The cycle reads a bound factor; without the source the factor is 1 until it is bound again.
    if (!bound_sources.has(AutomatSource::SlaveFactor)) section.cam.source_factor = 1.0;
    note_start_master();
  }

  /// The master table's writers keep the basis state's master here, after the named masters.
  void set_start_master_entry(std::uint32_t entry) {
    start_master_entry = entry;
    note_start_master();
  }

  IntFlo position_of(const PositionSource& master) const {
    return master.get() + additive_master();
  }

  /// The master that the start positions belong to: the basis state's. While the automat runs
  /// and follows its own master, the run holds a copy of that one's source.
  const PositionSource& start_master() const {
    if (start_master_entry == 0 && run.master_entry == 0) return run.master_source;
    return masters[start_master_entry].source;
  }

  void aim_at_start_position() { start_positions.aim(start_master().get(), additive_master()); }

  /// The start master's position in this cycle.
  IntFlo start_master_position() const {
    return start_takes_run_master ? run.master : position_of(start_master());
  }

  /// When a trigger last had the edge that the actual state waits for.
  std::uint32_t trigger_time(std::size_t trigger) const {
    return state().trigger_time[trigger].get<std::uint32_t>();
  }

  /// Lets `state` wait for the edge whose time lies at `time`. The only way to bind a trigger.
  void bind_trigger_time(CamAutState& state, std::size_t trigger, WordPointer time) {
    state.trigger_time[trigger] = time;
    binds_triggers = true;
  }

  IntFlo* output = nullptr;  ///< the owner's, which receives the slave position
  /// Changed only through `set_status`.
  AutomatStatus status = AutomatStatus::Off;
  /// How many of the masters behind the automat's own the states name; they come first.
  std::uint32_t named_masters = 0;
  /// Kept equal to the basis state's `master_entry` by the master table's writers, through
  /// `set_start_master_entry`.
  std::uint32_t start_master_entry = 0;
  Flags<FunctionMode> function_mode;
  /// Those of `sources` that are bound: the others read as 0, the slave factor as 1, and the cycle
  /// reads nothing of them.
  Flags<AutomatSource> bound_sources;
  /// Whether the start positions take the position that the cycle has read at its begin of the
  /// run's master; kept by `note_start_master`.
  bool start_takes_run_master = true;
  /// Whether the cycle notes the positions of masters other than the run's, which a change over
  /// to one of them needs; kept by `note_start_master` as well.
  bool notes_other_masters = false;
  /// Whether a state has ever been given a trigger's edge to wait for. Until then every state's
  /// trigger times, and so the triggers' last times, are the constant 0, and no edge can come;
  /// set by `bind_trigger_time`, and never taken back.
  bool binds_triggers = false;
  /// The state entered last, as the status reports it; `no_state` while off. A coupling reads it
  /// from the drive in every cycle, so it lies on the first line, which the cycle reads anyway,
  /// and not with the other notes of the run.
  std::uint32_t reported_state = no_state;
  AutomatRun run;
  StartPositions start_positions;
  Section section;
  /// Read by the cycle only once a state has been given a trigger.
  std::array<TriggerLatch, trigger_count> triggers{};

  AutomatOwner owner;
  AutomatSettings settings;
  RunLog run_log;

  /// The automat's master, then those that states name.
  std::array<CamAutMaster, master_count> masters{};

  AutomatSources sources;
  std::int32_t start_shift = 0;  ///< set by the owner: how far a start or restart moved the output
  Flags<MessageMode> message_mode;
  std::array<CamAutEventPar, event_par_count> event_pars{};

  ProfileSnapshot profiles{};
  bool new_profiles = false;  ///< a download waits for the next change of state
  OnlineBuffers buffers;
  WorkProfile work;  ///< the polynomials of the running compensation
  std::array<CamAutState, state_count> states{};

 private:
  /// While the run follows the automat's own master, the start master is the run's, whose position
  /// the cycle reads at its begin. That read serves the start positions too, unless the master or
  /// the additive master is a variable of this record (the event status, say), which the cycle
  /// writes in between.
  void note_start_master() {
    const bool in_record = run.master_source.lies_in(this, sizeof *this) ||
                           sources.additive_master.lies_in(this, sizeof *this);
    start_takes_run_master = start_master_entry == 0 && run.master_entry == 0 && !in_record;
    notes_other_masters = named_masters != 0 || run.master_entry != 0;
  }

  IntFlo read_if_bound(AutomatSource source, const PositionSource& variable) const {
    return bound_sources.has(source) ? variable.get() : IntFlo{};
  }
};

/// Gives every parameter its default. The owner's limits must have theirs.
void init_camaut_first(CamAutData& aut, IntFlo& output, const AutomatOwner& owner);

/// Passes a change of the owner's limits on to the states.
void init_camaut_axlim(CamAutData& aut);

/// Prepares the start state so that the slave carries on from the owner's output, where it has
/// `motion`. The owner then calls `activate`. A refusal changes nothing.
DriveError init_camaut_start(GdvAxis& axis, CamAutData& aut, SlaveMotion motion);

/// Lets a released automat carry on from `position`. The owner then calls `activate`.
void init_camaut_restart(GdvAxis& axis, CamAutData& aut, IntFlo position);

/// Follows the master for one cycle and writes the owner's output, unless it has to abort.
void camaut_cycle(GdvAxis& axis, CamAutData& aut);

/// The parameters of both automats, apart from the commands, which are their owners'.
void add_cam_automat_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
