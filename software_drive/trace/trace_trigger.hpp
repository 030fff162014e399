// The condition on one variable that triggers the status trace.
#pragma once

#include <cstdint>

#include "parameters/sources.hpp"

namespace kvx10::gdv {

/// Its window reaches from threshold - window to threshold + window.
class TraceTrigger {
 public:
  bool configured() const { return has_source && event != 0; }

  /// An event with an edge must see its opposite before it can occur.
  void reset() { armed_ = false; }

  /// Looks at the variable, once per cycle.
  bool occurs();

  AnySource source;
  bool has_source = false;  ///< Also for a source without a ParID.
  std::uint32_t event = 0;  ///< A `TraceEvent`.
  float threshold = 0;
  float window = 0;

 private:
  float value() const;
  bool after(bool opposite, bool condition);

  bool armed_ = false;
};

}  // namespace kvx10::gdv
