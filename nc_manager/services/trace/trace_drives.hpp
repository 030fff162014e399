/// The drives of a multi-axis parameter trace, in the order in which every command visits them:
/// the drives of the list, then the trigger drive.
#pragma once

#include <cstddef>
#include <iterator>

#include "core/records/parameter_trace.hpp"

namespace kvx10::nc {

/// Whether a pass visits the trigger drive also when it records nothing.
enum class TriggerDrive : bool { Always, WithChannels };

[[nodiscard]] inline bool has_trigger_drive(const TraceRun& run) {
  return static_cast<bool>(run.trigger_drive.object);
}

class TraceDrives {
 public:
  class Iterator {
   public:
    using value_type = TraceDriveEntry;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(TraceRun* run, std::size_t index) : run_{run}, index_{index} {}

    TraceDriveEntry& operator*() const {
      return index_ < run_->drive_count ? run_->drives[index_] : run_->trigger_drive;
    }
    TraceDriveEntry* operator->() const { return &**this; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    /// The position of the drive in the list; the trigger drive comes after the list.
    [[nodiscard]] std::size_t index() const { return index_; }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    TraceRun* run_ = nullptr;
    std::size_t index_ = 0;
  };

  TraceDrives(TraceRun& run, TriggerDrive which) : run_{&run}, count_{run.drive_count} {
    const bool visits_trigger = which == TriggerDrive::Always
                                    ? has_trigger_drive(run)
                                    : has_trigger_drive(run) && run.trigger_drive.channel_count > 0;
    if (visits_trigger) ++count_;
  }

  [[nodiscard]] Iterator begin() const { return {run_, 0}; }
  [[nodiscard]] Iterator end() const { return {run_, count_}; }
  [[nodiscard]] std::size_t size() const { return count_; }

 private:
  TraceRun* run_;
  std::size_t count_;
};

/// Every drive of the trace.
[[nodiscard]] inline TraceDrives trace_drives(TraceRun& run) { return {run, TriggerDrive::Always}; }

/// The drives that have recorded something: those that make the blocks of a recording.
[[nodiscard]] inline TraceDrives recording_drives(TraceRun& run) {
  return {run, TriggerDrive::WithChannels};
}

}  // namespace kvx10::nc
