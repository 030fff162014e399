/// The manager's critical sections, and the busy bytes that are taken under one of them.
#pragma once

#include <kvx10/platform/kernel.hpp>

#include "core/records/command.hpp"

namespace kvx10::nc {

struct Locks {
  platform::CriticalSectionId busy_bytes{};  ///< `Kvx10CmdSema`: only inside `sem_alloc`.
  platform::CriticalSectionId net_trace{};   ///< `Kvx10NetTrCritS`: the ring.
  /// `Kvx10GlVarCritS`: command queues, error FIFOs, in-use marks and the trace objects.
  platform::CriticalSectionId variables{};
  platform::CriticalSectionId coupling{};  ///< `Kvx10NwcCritS`: the copy records.
};

/// Holds a critical section until the end of the scope. Early in the start, before the sections
/// and any other task exist, it holds nothing.
class [[nodiscard]] CriticalSection {
 public:
  explicit CriticalSection(platform::CriticalSectionId section)
      : section_{section},
        entered_{platform::RtkEnterCriticalSection(section) == platform::status::ok} {}
  ~CriticalSection() {
    if (entered_) platform::RtkLeaveCriticalSection(section_);
  }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  bool entered() const { return entered_; }

 private:
  platform::CriticalSectionId section_;
  bool entered_;
};

/// Takes a busy byte if it is free. Never waits for it.
[[nodiscard]] inline bool sem_alloc(BusyByte& busy, const Locks& locks) {
  const CriticalSection section{locks.busy_bytes};
  if (!section.entered() || busy) return false;
  busy = true;
  return true;
}

}  // namespace kvx10::nc
