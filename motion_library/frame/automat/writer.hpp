// Writes a cam automat program into an axis's parameter list, entry by entry, and keeps the axis's
// `AutShadow` in step with it: every entry of a shadowed parameter carries its shadow field, which
// the NC manager updates once the drive has confirmed the entry (format 255).
//
//     ListTransaction list{axis, fb.ListKey};
//     if (!list) return retry();
//     AutomatWriter program{axis, list, {.on_can = axis.channel->on_can()}};
//     program.begin_program(kind.id, {0, 1}, AutFunctionMode::Coupling);
//     program.global(AxisPar::AutomatStartPosition, start);
//     program.state(1, AxisPar::AutomatCamIndex, AutProfile::Linear);
//     program.event(1, 0, {.type = AutEventType::EndOfState, .next_state = 0});
//     program.command(AxisPar::AutomatCommand, AutCommand::Start);
//
// Every value is left out when the shadow holds it already, unless it is forced. A state-index or
// an event-index entry goes in just before the first entry that it addresses, so no entry is left
// without one and none is written for nothing. State 0, the basis state, takes only its master and
// its event slots; an initial repeat count of 0 leaves the count as it is.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "frame/automat/parameters.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// Values of the command parameter.
enum class AutCommand : std::uint16_t { Start = 260, Stop = 261, Restart = 273 };

/// Values of the reset parameter besides the state indices 0 to 14.
inline constexpr std::uint8_t reset_global_part = 255;
/// The next state that ends the automat.
inline constexpr std::uint8_t automat_end = 255;
inline constexpr unsigned automat_state_count = 15;
inline constexpr unsigned automat_slot_count = 5;

/// The special cam data indices of a state.
enum class AutProfile : std::uint16_t { None = 0, Standstill = 0xFFFE, Linear = 0xFFFF };

/// The function-mode bits that a coupling's reset writes.
enum class AutFunctionMode : std::uint32_t { CamCoupling = 1, Coupling = 2 };

/// How the start event (ncS_START) places the start position that it waits for.
enum class AutStartMode : std::uint8_t {
  /// From the master's position at every entry of the basis state, so that the start never lags
  /// behind a master that passes more than one start interval a cycle.
  AimAtBasisState = 0,
  AimAtStart = 1,  ///< Once at the start, then on by one start interval a cycle at most.
};

/// The online-change lock (76): 1 or 2 sends the following writes to the pending set only.
enum class AutLock : std::uint8_t { Open = 0, UntilTransition = 1, UntilSwitchPoint = 2 };

/// Any value of an automat parameter. It is placed in the parameter's width.
class AutValue {
 public:
  template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  constexpr AutValue(T value)  // NOLINT(google-explicit-constructor)
      : bits_{static_cast<std::uint32_t>(as_integer(value))} {}
  constexpr AutValue(float value)  // NOLINT(google-explicit-constructor)
      : bits_{std::bit_cast<std::uint32_t>(value)}, real_{true} {}

  /// The little-endian bytes of the value in `width`; an integer given for a REAL is converted.
  [[nodiscard]] std::array<std::uint8_t, 4> in(AutWidth width) const;

 private:
  template <class T>
  static constexpr std::int64_t as_integer(T value) {
    if constexpr (std::is_enum_v<T>) {
      return static_cast<std::int64_t>(to_underlying(value));
    } else {
      return static_cast<std::int64_t>(value);
    }
  }

  std::uint32_t bits_;
  bool real_ = false;
};

/// What an event slot waits for. The drive refuses other values.
enum class AutEventType : std::uint8_t {
  None = 0,
  Start = 10,  ///< The master passes the start position, and every start interval after it.
  Count = 11,  ///< The state's repeat count has run out.
  EndOfState = 12,
  EndOfStateBackwards = 13,
  BothOfNextTwo = 15,  ///< The events of the next two slots; in slots 0 to 2 only.
  ParIdEvent1 = 16,    ///< To 19: the ParIDs of the event ParID parameters 1 to 4.
  Trigger1Rising = 20,
  Trigger1Falling = 21,
  Trigger2Rising = 22,
  Trigger2Falling = 23,
  RelativeStart1 = 41,  ///< To 44: the master reaches relative start position 1 to 4.
  Signal1 = 91,         ///< To 94: signal 1 to 4 is set.
};

/// The event type `offset` places after `first`, as signal 3 after signal 1.
[[nodiscard]] constexpr AutEventType operator+(AutEventType first, unsigned offset) {
  return static_cast<AutEventType>(to_underlying(first) + offset);
}

enum class AutEventAttribute : std::uint8_t {
  Alone = 0,
  WithEndOfState = 12,  ///< Only in the cycle in which the state also ends.
};

/// One event slot.
struct AutSlot {
  AutEventType type = AutEventType::None;
  AutEventAttribute attribute = AutEventAttribute::Alone;
  std::uint8_t next_state = 0;  ///< `automat_end` ends the automat.
  std::uint32_t action = 0;     ///< 1 marks a switch point for the online change with lock 2.
};

struct AutWriteOptions {
  /// The automat runs: the state master ParID, the compensation mode and the ncS_START mode are
  /// left out, and event types and attributes are written only when they differ from the shadow.
  bool running = false;
  /// The axis is on CAN, where the master and the additive entries are always written.
  bool on_can = false;
};

/// What `force` asks of a value.
enum class Force : std::uint8_t { IfChanged, Always };

/// What an entry addresses besides its parameter.
struct AutTarget {
  unsigned state = 0;
  unsigned slot = 0;
};

class AutomatWriter {
 public:
  /// At most this many entries go into one automat list.
  static constexpr std::size_t max_entries = 130;

  /// Writes behind the entries that `list` has already.
  AutomatWriter(McObj& axis, ListWriter& list, AutWriteOptions options = {});

  /// Whether the automat was last programmed by another block than `fb`, so that the shadow no
  /// longer stands for the drive and the program has to begin with `reset`.
  [[nodiscard]] bool needs_reset(FbId fb) const { return axis_.automat_owner != fb; }

  /// The reset prologue: resets the global part and each of `states` on the drive and reloads the
  /// matching parts of the shadow from the template, then writes the function-mode bits.
  void reset(std::initializer_list<std::uint8_t> states, AutFunctionMode mode);

  /// How a coupling's program begins: with the reset prologue when the automat is foreign to `fb`,
  /// else on a real axis with the stop of its own program, so that the changes take effect at the
  /// start (a virtual axis's automat takes no stop command).
  void begin_program(FbId fb, std::initializer_list<std::uint8_t> states, AutFunctionMode mode);

  /// Tell whether an entry was made.
  bool global(AxisPar par, AutValue value, Force force = Force::IfChanged);
  /// `index` is 1 to 4; its index entry goes with it or not at all.
  bool relative_start_position(unsigned index, std::int32_t value, Force force = Force::IfChanged);
  bool state(unsigned state, AxisPar par, AutValue value, Force force = Force::IfChanged);
  /// The four parameters of a slot, each on its own.
  bool event(unsigned state, unsigned slot, const AutSlot& value, Force force = Force::IfChanged);
  bool event(unsigned state, unsigned slot, AxisPar par, AutValue value,
             Force force = Force::IfChanged);

  /// The compensation mode of a state. A state leaves compensation (mode 0) only with a relative
  /// entry distance of 0, which the drive demands first.
  bool compensation_mode(unsigned state, std::uint8_t mode, Force force = Force::IfChanged);

  /// A command, signal, lock or halt entry, always made and never shadowed.
  void command(AxisPar par, AutValue value);

  /// The online-change lock. A list that sets it and then fails leaves it set on the drive, where
  /// every later write would go to the pending set only; `sets_lock` tells the engine.
  void online_lock(AutLock lock) {
    if (lock != AutLock::Open && !sets_lock_) lock_entry_ = list_.size();
    command(AxisPar::AutomatLock, lock);
    sets_lock_ |= lock != AutLock::Open;
  }
  [[nodiscard]] bool sets_lock() const { return sets_lock_; }

  /// The entries of a state's group: state index, event index and values. Pass the number of
  /// entries that the group may take before it begins, and start a new list when it does not fit.
  [[nodiscard]] bool has_room(std::size_t entries) const {
    return list_.size() + entries <= max_entries;
  }
  [[nodiscard]] std::size_t size() const { return list_.size(); }

  /// The list, for entries of the program that are no automat parameters.
  [[nodiscard]] ListWriter& entries() { return list_; }

  /// The drive's selection is unknown again, as at the start of a list.
  void forget_selection() { selected_state_ = selected_slot_ = no_selection; }

  /// Takes back the entries from `size` on, as a lock with nothing after it.
  void withdraw_to(std::size_t size) {
    list_.truncate(size);
    forget_selection();
    sets_lock_ &= lock_entry_ < size;
  }

 private:
  static constexpr std::uint8_t no_selection = 0xFF;

  bool write(const AutParRow& row, AutValue value, Force force, AutTarget target = {});
  [[nodiscard]] static bool is_left_out(const AutParRow& row, AutTarget target, Bytes value);
  [[nodiscard]] bool is_left_out(const AutParRow& row, std::span<const std::uint8_t> value,
                                 std::span<const std::uint8_t> shadow, Force force) const;
  void select(const AutParRow& row, AutTarget target);
  void add(const AutParRow& row, std::span<const std::uint8_t> value,
           std::span<std::uint8_t> shadow = {});

  McObj& axis_;
  ListWriter& list_;
  AutWriteOptions options_;
  std::uint8_t selected_state_ = no_selection;
  std::uint8_t selected_slot_ = no_selection;
  bool sets_lock_ = false;
  std::size_t lock_entry_ = 0;  ///< Where the first lock that `sets_lock` speaks of lies.
};

/// A state of the template as the drive's state reset leaves it: the axis's positive speed limit
/// and positive acceleration limit stand as its compensation limits.
[[nodiscard]] AutShadowState template_state(const McObj& axis);

/// Reloads the whole shadow from the template, as after a reset of every part.
void reload_automat_shadow(McObj& axis);

}  // namespace kvx10::mc
