// What sits on top of the five digital inputs: active levels, forcing, quickstop and edge records.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/gdv/drive_error.hpp>

#include "runtime/axis_status.hpp"
#include "runtime/cyclic_list.hpp"

namespace kvx10::gdv {

struct GdvAxis;
class ParameterTable;

inline constexpr Flags<Input> all_inputs{Input::ReferenceSwitch, Input::PositiveEndSwitch,
                                         Input::NegativeEndSwitch, Input::Trigger1,
                                         Input::Trigger2};

/// The edges that are recorded, by the code with which a peer selects them.
enum class EdgeEvent : std::uint32_t {
  None = 0,
  Trigger1Rising = 20,
  Trigger1Falling = 21,
  Trigger2Rising = 22,
  Trigger2Falling = 23,
  ReferenceSwitchForcedActive = 106,
  ReferenceSwitchForcedInactive = 107,
};

/// The latest edge of one kind. Every new edge changes `time_us`, which is how readers notice it.
struct EdgeRecord {
  std::uint32_t time_us = 0;
  std::int32_t position = 0;  ///< The actual position at that time, in whole units.
};

struct EdgeRecords {
  EdgeRecord rising;
  EdgeRecord falling;
};

struct DigitalInputs {
  /// Null for an event that has no record.
  const EdgeRecord* find_edge(EdgeEvent event) const;
  const EdgeRecord& edge(EdgeEvent event) const { return *find_edge(event); }

  Flags<Input> forced;
  Flags<Input> forced_active;
  Flags<Input> active_high = all_inputs;

  Flags<Input> quickstop = Input::Trigger2;  ///< One input, or none.
  Flags<Input> quickstop_seen;               ///< That input, if it was active at the last look.
  CycFctElement quickstop_element;

  EdgeRecords reference_switch;
  EdgeRecords trigger1;
  EdgeRecords trigger2;
};

enum class Edge : std::uint8_t { BecameActive, BecameInactive };

void init_pmod_digio_first(GdvAxis& axis);

/// Which of `inputs` are active.
Flags<Input> active_inputs(const GdvAxis& axis, Flags<Input> inputs);

/// Records an edge of `Input::Trigger1` or `Input::Trigger2`, unless that is forced.
void get_trigger_time(GdvAxis& axis, Input trigger, Edge edge, std::uint32_t time_us);

/// Finds the record for an event code from a peer: null for code 0, unchanged on a refusal.
DriveError set_trig_ts_ptr(const DigitalInputs& inputs, std::uint32_t event,
                           const EdgeRecord*& record);

void add_digital_input_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
