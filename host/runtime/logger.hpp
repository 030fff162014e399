// The logger, the logbooks of other software and the profiler's user events.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/host/controller.hpp>

namespace kvx10::host {

class SymbolRegistry;

struct Logbook {
  std::string name;
  std::vector<Buffer> entries;

  void write(std::uint32_t event_id, Bytes fixed_part, std::string_view text);
};

class Logger {
 public:
  explicit Logger(const std::vector<std::string>& logbook_names);

  void write(LogEntry entry);
  // The reference stays good, but `write` may move or drop the entries that it leads to.
  [[nodiscard]] const std::vector<LogEntry>& entries() const { return entries_; }

  [[nodiscard]] platform::LogbookId logbook_id(std::string_view name) const;
  [[nodiscard]] Logbook* logbook(platform::LogbookId id);

  // Once all 1024 slots are in use, each new event replaces the oldest.
  void note_user_event(std::uint32_t event) { events_[event_count_++ % events_.size()] = event; }
  [[nodiscard]] std::vector<std::uint32_t> user_events() const;

  static void offer(SymbolRegistry& registry);

 private:
  std::vector<LogEntry> entries_;
  std::vector<Logbook> logbooks_;
  std::array<std::uint32_t, 1024> events_{};
  // Counts all events ever noted, not the slots in use: `user_events` needs it to tell where the
  // oldest one lies.
  std::size_t event_count_ = 0;
};

}  // namespace kvx10::host
