// The condition on one variable that triggers the status trace.
#pragma once

#include <cstdint>

#include "parameters/sources.hpp"

namespace kvx10::gdv {

/// The window reaches from threshold - window to threshold + window.
enum class TraceEvent : std::uint32_t {
  None = 0,
  InWindow = 20,
  EntersWindow = 24,
  OutsideWindow = 30,
  LeavesWindow = 34,
  AboveWindow = 40,
  RisesAboveWindow = 44,
  BelowWindow = 50,
  FallsBelowWindow = 54,
};

class TraceTrigger {
 public:
  bool configured() const { return has_source && event != TraceEvent::None; }

  /// An event with an edge must see its opposite before it can occur.
  void reset() { armed_ = false; }

  /// Looks at the variable, once per cycle.
  bool occurs();

  AnySource source;
  bool has_source = false;  ///< Also for a source without a ParID.
  TraceEvent event = TraceEvent::None;
  float threshold = 0;
  float window = 0;

 private:
  float value() const;
  bool after(bool opposite, bool condition);

  bool armed_ = false;
};

}  // namespace kvx10::gdv
