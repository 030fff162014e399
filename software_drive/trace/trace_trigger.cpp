/*
 * Decides once per cycle whether the trigger event occurs: the variable is read as a float and
 * compared with both limits of the window. Events with an edge also pass through after, which
 * keeps its state in armed_ between cycles until reset clears it.
 */
#include "trace/trace_trigger.hpp"

#include <kvx10/traces.hpp>

namespace kvx10::gdv {

float TraceTrigger::value() const {
  if (source.is_real()) return source.real();
  return is_unsigned_integer(source.type) ? static_cast<float>(source.bits())
                                          : static_cast<float>(source.integer());
}

bool TraceTrigger::after(bool opposite, bool condition) {
  // With EnteringAbove and an upper limit of 10, values 12, 9, 11 give false, false (now armed),
  // true.
  if (armed_) return condition;
  armed_ = opposite;
  return false;
}

bool TraceTrigger::occurs() {
  const float now = value();
  const float upper = threshold + window;
  const float lower = threshold - window;
  const bool inside = now >= lower && now <= upper;
  const bool outside = now > upper || now < lower;
  switch (static_cast<TraceEvent>(event)) {
    case TraceEvent::InWindow: return inside;
    case TraceEvent::EnteringWindow: return after(outside, inside);
    case TraceEvent::OutOfWindow: return outside;
    case TraceEvent::LeavingWindow: return after(inside, outside);
    case TraceEvent::AboveWindow: return now > upper;
    case TraceEvent::EnteringAbove: return after(now <= upper, now > upper);
    case TraceEvent::BelowWindow: return now < lower;
    case TraceEvent::EnteringBelow: return after(now >= lower, now < lower);
    default: return false;
  }
}

}  // namespace kvx10::gdv
