// The engine of the two blocks that repeat a movement of a slave, with a dwell between movements,
// on the slave's cam automat: `MC_QX_CamDwell` follows a cam, `MC_QX_AutoCamDwell` covers each
// movement by a compensation. A block is a `DwellKind`: its network of drive function blocks, its
// automat program as tables, what an update changes, its cyclic reads and its outputs.
//
//   Idle ─ Claim ─ Transfer ─ ReadStatus ─ Network ─ AwaitNetwork ─ Program ─ AwaitList
//                                                                               │
//   Running ◄───────────────────────────────────────────────────────────────────┘
//     ├─ StartSignal, StopSignal ─ Signals ─ AwaitSignals ─ Running
//     ├─ Update ─ Change ─ AwaitList ─ Running          (after the signals of the same call)
//     └─ Enable FALSE, or a check that fails ─ Halting ─ Idle (or the error)
//
// The automat: state 0 waits for the start position and a start request, state 1 leads in and
// moves, state 2 rests over the dwell, state 3 moves again; states 2 and 3 alternate until a stop
// request sends the automat to state 4, whose compensation brings the slave to rest, and back to
// state 0. The network on the drive turns the requests into the automat's ParID events, so that
// starts and stops do not wait for the application's cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <kvx10/mc/cam_automat.hpp>

#include "frame/automat/coupling.hpp"
#include "frame/automat/units.hpp"
#include "frame/dfb/automat_requests.hpp"
#include "frame/dfb/network.hpp"

namespace kvx10::mc {

/// A state parameter of the program: a value that the block has prepared, or a constant.
struct DwellParameter {
  std::uint8_t state;
  AxisPar par;
  std::int32_t DwellValues::*value = nullptr;
  std::int32_t constant = 0;
  bool updated = false;  ///< An update writes it too.
};

/// The next state that stands for the dwell when there is one, else for the next movement.
inline constexpr std::uint8_t dwell_or_movement = 0xFE;

/// An event slot of the program. Only the parts given are written.
struct DwellSlot {
  std::uint8_t state;
  std::uint8_t slot;
  AutEventType type;
  std::optional<AutEventAttribute> attribute{};
  std::optional<std::uint32_t> action{};
  std::uint8_t next_state = 0;
  bool updated = false;  ///< An update writes its next state.
};

/// Which instance of the network drives one of the automat's event ParIDs.
struct DwellEventSource {
  AxisPar source;
  std::uint8_t logic;  ///< The position of a LOGIC instance, whose result it is.
};

/// What the network takes from the block's start.
struct DwellSources {
  ParId master;          ///< The master position on the slave's drive.
  float leave_distance;  ///< [master drive units]
  ParId start;           ///< The start trigger, or the variable that stays 0.
  ParId stop;            ///< The stop trigger, or the same variable.
};

/// What the cyclic reads show of the automat.
struct DwellStatus {
  bool active = false;  ///< The block controls the slave.
  std::uint8_t state = 0;
  bool compensating = false;  ///< The state is still in its compensation, not on its profile.
};

/// The master's units and the slave's, in which a block's inputs count.
struct DwellUnits {
  const McModulo& master;
  const McModulo& slave;
};

template <class Instance>
struct DwellKind {
  FbId fb;
  const DfbNetwork& network;
  std::span<const DwellEventSource> event_sources;
  std::span<const DwellParameter> parameters;  ///< By state, in the order of writing.
  std::span<const DwellSlot> slots;            ///< By state and slot.
  /// Where the cam type of the actual state lies in the cyclic reads; null when it is not read.
  std::uint16_t Instance::*cam_type_position = nullptr;
  /// The block's inputs in drive units: `ErrorCode::InvalidInput` for one that does not convert.
  ErrorCode (*convert)(const Instance&, DwellUnits, DwellValues&);
  /// A check of the inputs against the master's units alone, before the axes are checked against
  /// each other; may be null.
  ErrorCode (*check_master_inputs)(const Instance&, const McModulo& master);
  /// The creation entries and the follow-up entries of the network.
  void (*build_network)(ListWriter&, McObj& slave, std::span<const std::uint16_t> first,
                        const DwellSources&);
  /// What an update changes in the network; may be null.
  void (*update_network)(ListWriter&, McObj& slave, std::span<const std::uint16_t> first,
                         const DwellValues&);
  void (*show)(Instance&, const DwellStatus&);
};

/// What the two blocks' networks and programs share besides the rows of `automat_requests`.
namespace dwell_rows {

using enum DfbPar;

/// M0: one in the automat's movement states 1, 3 and above.
inline constexpr DfbNetParam in_movement[] = {
    {MuxSelectorInput, net_axis(AxisPar::AutomatActualState)},
    {MuxMaxSelector, net_number(3)},
    {MuxInput0 + 1, net_par_id(ParId::ConstantOne)},
    {MuxInput0 + 3, net_par_id(ParId::ConstantOne)},
    {MuxMode, net_number(1)}};

/// The compensation mode of the states that begin with a compensation into their profile.
inline constexpr std::int32_t compensation_into_cam = 30;
inline constexpr std::int32_t linear = to_underlying(AutProfile::Linear);
inline constexpr std::int32_t standstill = to_underlying(AutProfile::Standstill);

}  // namespace dwell_rows

// Conversions that both blocks make alike.

/// The master values that both blocks share: the stop compensation, the dwell and the maximum
/// master speed. Nothing when one does not convert.
[[nodiscard]] bool convert_shared_values(float stop_master, float stop_slave, float dwell,
                                         float max_master_speed, DwellUnits units,
                                         DwellValues& values);

/// Runs one call of a dwell block.
template <class Instance>
void run_dwell(Instance& fb, const DwellKind<Instance>& kind);

}  // namespace kvx10::mc
