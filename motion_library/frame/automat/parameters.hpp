// The parameters of a drive's cam automat as the library writes them: what each addresses, how wide
// its value is in a list entry, which field of the axis's `AutShadow` follows it, and whether the
// drive takes it while the automat runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/records/aut_shadow.hpp"
#include "frame/records/axis_par.hpp"

namespace kvx10::mc {

/// What a parameter belongs to. State parameters address the state that the last state-index entry
/// selected, event parameters also the slot of the last event-index entry.
enum class AutScope : std::uint8_t { Global, State, Event, Selector, Command, Status };

/// How the value lies at the start of the entry's value field.
enum class AutWidth : std::uint8_t {
  None,  ///< Read only.
  Byte,
  Word,
  Long,
  Real,
};

[[nodiscard]] constexpr std::size_t size_of(AutWidth width) {
  constexpr std::size_t sizes[] = {0, 1, 2, 4, 4};
  return sizes[to_underlying(width)];
}

/// Where a shadow field lies in the part of `AutShadow` that the scope names: the global part, one
/// `AutShadowState` or one `AutShadowEvent`. A size of 0 is no shadow.
struct AutShadowField {
  std::uint16_t offset = 0;
  std::uint8_t size = 0;
};

/// What becomes of an entry while the automat runs, when the drive refuses to write the parameter
/// (drive error 5302).
enum class AutWhileRunning : std::uint8_t {
  Taken,      ///< The drive takes it then.
  LeftOut,    ///< Left out of the list.
  IfChanged,  ///< Entered only when it differs from the shadow, also when forced.
  Refused,    ///< The blocks refuse to write it then: the reset and the function-mode bits.
};

struct AutParRow {
  AxisPar par;
  AutScope scope;
  AutWidth width;
  AutShadowField shadow{};
  AutWhileRunning while_running = AutWhileRunning::Taken;
};

namespace automat_rows {

#define KVX10_AUT_FIELD(part, member) \
  AutShadowField { offsetof(part, member), sizeof(part::member) }

using G = AutShadowGlobal;
using S = AutShadowState;
using E = AutShadowEvent;
using enum AutScope;
using enum AutWidth;
using enum AutWhileRunning;

constexpr AutShadowField event_source(unsigned index) {
  return {static_cast<std::uint16_t>(offsetof(G, event_sources) + index * sizeof(ParId)),
          sizeof(ParId)};
}

// clang-format off
inline constexpr AutParRow rows[] = {
    {AxisPar::HaltWithDeceleration, Command, Real},
    {AxisPar::AutomatMaster, Global, Word, KVX10_AUT_FIELD(G, master)},
    {AxisPar::AutomatAdditiveMaster, Global, Word, KVX10_AUT_FIELD(G, additive_master)},
    {AxisPar::AutomatAdditiveSlave, Global, Word, KVX10_AUT_FIELD(G, additive_slave)},
    {AxisPar::AutomatStateMaster, State, Word, KVX10_AUT_FIELD(S, master), LeftOut},
    {AxisPar::AutomatStartPosition, Global, Long, KVX10_AUT_FIELD(G, start_position)},
    {AxisPar::AutomatStartEventMode, Global, Byte, KVX10_AUT_FIELD(G, start_event_mode), LeftOut},
    {AxisPar::AutomatStartInterval, Global, Long, KVX10_AUT_FIELD(G, start_interval)},
    {AxisPar::AutomatRelativeStartIndex, Selector, Byte},
    // Its shadow is the element that the index entry before it selects.
    {AxisPar::AutomatRelativeStartPosition, Global, Long},
    {AxisPar::AutomatStartState, Global, Byte, KVX10_AUT_FIELD(G, start_state)},
    {AxisPar::AutomatStartDistance, Global, Long, KVX10_AUT_FIELD(G, start_distance)},
    {AxisPar::AutomatMaxMasterSpeed, Global, Real, KVX10_AUT_FIELD(G, max_master_speed)},
    {AxisPar::AutomatSlaveFactorSource, Global, Word, KVX10_AUT_FIELD(G, slave_factor_source)},
    {AxisPar::AutomatSlaveLatchSource, Global, Word, KVX10_AUT_FIELD(G, slave_latch_source)},
    {AxisPar::AutomatEventSource1, Global, Word, event_source(0)},
    {AxisPar::AutomatEventSource2, Global, Word, event_source(1)},
    {AxisPar::AutomatEventSource3, Global, Word, event_source(2)},
    {AxisPar::AutomatEventSource4, Global, Word, event_source(3)},
    {AxisPar::AutomatSetSignal, Command, Byte},
    {AxisPar::AutomatResetSignal, Command, Byte},
    {AxisPar::AutomatStateIndex, Selector, Byte},
    {AxisPar::AutomatEventIndex, Selector, Byte},
    {AxisPar::AutomatEventType, Event, Byte, KVX10_AUT_FIELD(E, type), IfChanged},
    {AxisPar::AutomatEventAttribute, Event, Byte, KVX10_AUT_FIELD(E, attribute), IfChanged},
    {AxisPar::AutomatEventAction, Event, Long, KVX10_AUT_FIELD(E, action)},
    {AxisPar::AutomatNextState, Event, Byte, KVX10_AUT_FIELD(E, next_state)},
    {AxisPar::AutomatCamIndex, State, Word, KVX10_AUT_FIELD(S, cam_index)},
    {AxisPar::AutomatMasterFactor, State, Long, KVX10_AUT_FIELD(S, master_factor)},
    {AxisPar::AutomatSlaveFactor, State, Long, KVX10_AUT_FIELD(S, slave_factor)},
    {AxisPar::AutomatCompensationMasterDistance, State, Long, KVX10_AUT_FIELD(S, compensation_master_distance)},
    {AxisPar::AutomatCompensationSlaveDistance, State, Long, KVX10_AUT_FIELD(S, compensation_slave_distance)},
    {AxisPar::AutomatCompensationMode, State, Byte, KVX10_AUT_FIELD(S, compensation_mode), LeftOut},
    {AxisPar::AutomatLeadInDistance, State, Long, KVX10_AUT_FIELD(S, lead_in_distance)},
    {AxisPar::AutomatLock, Command, Byte},
    {AxisPar::AutomatCommand, Command, Word},
    {AxisPar::AutomatStatus, Status, None},
    {AxisPar::AutomatActualState, Status, None},
    {AxisPar::AutomatActualCamType, Status, None},
    {AxisPar::AutomatActualCamIndex, Status, None},
    {AxisPar::AutomatMasterOffset, Status, None},
    {AxisPar::AutomatJoltTime, State, Real, KVX10_AUT_FIELD(S, jolt_time)},
    {AxisPar::AutomatMaxSlaveAcceleration1, State, Real, KVX10_AUT_FIELD(S, max_slave_acceleration_1)},
    {AxisPar::AutomatMaxSlaveAcceleration2, State, Real, KVX10_AUT_FIELD(S, max_slave_acceleration_2)},
    {AxisPar::AutomatMinSlaveSpeed, State, Real, KVX10_AUT_FIELD(S, min_slave_speed)},
    {AxisPar::AutomatMaxSlaveSpeed, State, Real, KVX10_AUT_FIELD(S, max_slave_speed)},
    {AxisPar::AutomatMinMasterDistance, State, Long, KVX10_AUT_FIELD(S, min_master_distance)},
    {AxisPar::AutomatMinSlaveDistance, State, Long, KVX10_AUT_FIELD(S, min_slave_distance)},
    {AxisPar::AutomatMaxSlaveDistance, State, Long, KVX10_AUT_FIELD(S, max_slave_distance)},
    {AxisPar::AutomatInitialRepeatCount, State, Word, KVX10_AUT_FIELD(S, initial_repeat_count)},
    {AxisPar::AutomatRepeatCount, State, Word, KVX10_AUT_FIELD(S, repeat_count)},
    {AxisPar::AutomatSlavePosition, Status, None},
    {AxisPar::AutomatSetPosition, Status, None},
    {AxisPar::AutomatReset, Command, Byte, {}, Refused},
    {AxisPar::AutomatFunctionMode, Global, Long, {}, Refused},
    {AxisPar::AutomatMessageMode, Global, Long},
};
// clang-format on

#undef KVX10_AUT_FIELD

}  // namespace automat_rows

/// The halt's row comes first, then one row for each index from the first to the last, in order.
inline constexpr AxisPar first_automat_par = AxisPar::AutomatMaster;
inline constexpr AxisPar last_automat_par = AxisPar::AutomatMessageMode;

namespace automat_rows {

constexpr bool in_index_order() {
  if (rows[0].par != AxisPar::HaltWithDeceleration) return false;
  for (std::size_t row = 1; row < std::size(rows); ++row) {
    if (to_underlying(rows[row].par) != to_underlying(first_automat_par) + row - 1) return false;
  }
  return to_underlying(rows[std::size(rows) - 1].par) == to_underlying(last_automat_par);
}
static_assert(in_index_order());

}  // namespace automat_rows

/// The row of an automat parameter; `AxisPar` indices 25 and 43 to 97 have one.
[[nodiscard]] constexpr const AutParRow* find_automat_par(AxisPar par) {
  if (par == AxisPar::HaltWithDeceleration) return &automat_rows::rows[0];
  const auto index = to_underlying(par);
  if (index < to_underlying(first_automat_par) || index > to_underlying(last_automat_par)) {
    return nullptr;
  }
  return &automat_rows::rows[1 + index - to_underlying(first_automat_par)];
}

[[nodiscard]] constexpr const AutParRow& automat_par(AxisPar par) { return *find_automat_par(par); }

/// The bytes of `row`'s shadow field in `shadow`, for `state` and `slot` where the scope needs
/// them.
[[nodiscard]] std::span<std::uint8_t> shadow_bytes(AutShadow& shadow, const AutParRow& row,
                                                   unsigned state, unsigned slot);

}  // namespace kvx10::mc
