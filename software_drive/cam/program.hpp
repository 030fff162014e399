// The programme of a cam automat: its states, their events, and the values that can be changed
// consistently while it runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <kvx10/cam_profile.hpp>

#include "cam/math/compensation_gear.hpp"
#include "parameters/sources.hpp"

namespace kvx10::gdv {

inline constexpr std::uint32_t basis_state = 0;  ///< where the slave stands and waits
inline constexpr std::uint32_t last_state = 14;  ///< the last that can be programmed
inline constexpr std::uint32_t end_state = 15;   ///< entering it ends the automat
inline constexpr std::uint32_t no_state = 255;
inline constexpr std::size_t state_count = end_state + 1;

inline constexpr std::size_t event_slot_count = 5;
inline constexpr std::size_t trigger_count = 2;
inline constexpr std::size_t event_par_count = 4;
inline constexpr std::size_t relative_start_count = 4;

/// The master length of a state in which the slave only stands.
inline constexpr std::int32_t standstill_length = 0x3FFFFFFF;

/// An event's place in the event status bits. Of a run of four only the first has a name.
enum class EventCode : std::uint8_t {
  Signal1 = 0,
  StateEnd = 4,
  Count = 5,
  StartPosition = 6,
  Trigger1 = 7,
  Trigger2 = 8,
  NegativeStateEnd = 9,
  Combined = 10,  ///< the events of the two following slots have both happened
  EventPar1 = 11,
  RelativeStart1 = 15,
  None = 31,
};

constexpr EventCode operator+(EventCode first, std::size_t offset) {
  return static_cast<EventCode>(static_cast<std::size_t>(first) + offset);
}

/// Which of the `count` codes from `first` on `code` is.
constexpr std::optional<std::size_t> index_in_run(EventCode code, EventCode first,
                                                  std::size_t count) {
  if (code < first || code >= first + count) return std::nullopt;
  return static_cast<std::size_t>(code) - static_cast<std::size_t>(first);
}

using EventBits = std::uint32_t;

constexpr EventBits bit(EventCode code) { return EventBits{1} << static_cast<unsigned>(code); }

/// The four signals are the only events that outlast a change of state.
inline constexpr EventBits signal_bits = 0xF;
inline constexpr EventBits state_end_bits =
    bit(EventCode::StateEnd) | bit(EventCode::NegativeStateEnd);

enum class EventAttribute : std::uint32_t { AtOnce = 0, AtStateEnd = 12 };

struct CamAutEvent {
  EventCode code = EventCode::None;
  EventAttribute attribute = EventAttribute::AtOnce;
  std::uint32_t next_state = basis_state;
  std::uint32_t action = 0;  ///< 1: this transition takes over a synchronous online change
};

/// How the slave gets from the state before into a state's cam.
enum class CompensationMode : std::uint32_t {
  None = 0,
  OnlyCompensation = 30,  ///< a gear between the end of the old cam and the start of the new
  WithCam = 31,           ///< the same, with distances from the middle of one cam to the next's
  MasterLatch = 32,       ///< the master distance counts from a latched position
  SlaveAbsolute = 33,     ///< the slave distance is a position
  SlaveLatch = 34,        ///< the slave distance counts from a latched position
  Direct = 35,            ///< a gear that starts at the event
  SpeedByAcceleration = 36,
  SpeedByMasterDistance = 37,
  SpeedBySlaveDistance = 38,
  OnlineSpeed = 39,
};

/// Begins on a line, with what the cycle reads of the state that runs.
struct alignas(64) CamAutState {
  bool has_event(EventCode code) const { return (event_mask & bit(code)) != 0; }

  /// Derives the three masks from the event slots.
  void update_masks();

  /// The first slot that `status` makes fire, or null.
  const CamAutEvent* firing_event(EventBits status) const;

  // What the automat's cycle reads of the state that runs.
  std::array<WordPointer, trigger_count> trigger_time{};  ///< of the edge that the state waits for
  EventBits event_mask = 0;
  EventBits at_once_mask = state_end_bits;
  EventBits combined_mask = 0;
  std::uint32_t master_entry = 0;  ///< in the automat's master table

  PositionSource own_master;  ///< unbound: the automat's master

  std::uint16_t cam = cam_index::none;  ///< as written; none marks a state that is not programmed
  std::uint16_t profile = cam_index::linear;  ///< the last index that named a profile
  std::uint16_t repetitions = 0;              ///< periods left until the count event

  CompensationMode mode = CompensationMode::None;
  GearLimits limits;
  std::int32_t min_master_distance = 1;
  std::int32_t min_slave_distance = -max_integer;
  std::int32_t max_slave_distance = max_integer;
  std::int32_t lead_in = 0;  ///< how far into its period the cam begins after a compensation

  std::array<CamAutEvent, event_slot_count> events{};
};

/// The values of a state that belong together, and are read when it is entered.
struct CamAutStatePars {
  std::int32_t master_factor = 1;
  std::int32_t slave_factor = 1;
  std::int32_t master_distance = 1;
  std::int32_t slave_distance = 0;
  std::uint16_t initial_repetitions = 0;
};

struct CamAutParBuffer {
  float max_master_speed = 1.0f;
  std::array<CamAutStatePars, state_count> states{};
};

enum class LockMode : std::uint32_t {
  Open = 0,
  NextTransition = 1,    ///< the change is taken over at the next change of state
  MarkedTransition = 2,  ///< the change waits for a slot whose action is set
};

/// The double buffer of the online change. While it is locked, writes reach only the buffer that
/// the automat does not read; after unlocking, a change of state swaps the two.
class OnlineBuffers {
 public:
  const CamAutParBuffer& active() const { return buffers_[active_]; }
  const CamAutParBuffer& online() const { return buffers_[1 - active_]; }

  template <class Change>
  void write(Change change) {
    change(buffers_[1 - active_]);
    if (lock == LockMode::Open) change(buffers_[active_]);
  }

  void set_lock(LockMode mode);

  /// Takes over a pending change if this transition may. False while one keeps waiting.
  bool settle(bool marked_transition);

  void reset_global();
  void reset_state(std::size_t state, const CamAutStatePars& values = {});

  LockMode lock = LockMode::Open;

 private:
  std::array<CamAutParBuffer, 2> buffers_{};
  std::size_t active_ = 0;
  LockMode pending_ = LockMode::Open;
  bool online_is_stale_ = false;
};

}  // namespace kvx10::gdv
