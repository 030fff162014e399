/*
 * Keeps three separate records for the runtime: log entries, the logbooks of other software and
 * the latest user events. The platform's error functions all end in `ER_write_string`, which
 * stamps an entry with the scheduler's time and hands it to `Logger::write`. Logbooks are reached
 * by an id that `YrLogGetInfo` finds from the name and that `YrLogRead` and `YrLogWrite` then
 * take. These functions work on the powered runtime, so without one the process ends.
 */
#include "runtime/logger.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "runtime/runtime.hpp"

namespace kvx10::host {

using namespace platform;

void Logbook::write(std::uint32_t event_id, Bytes fixed_part, std::string_view text) {
  // An entry is a header, the fixed part, the text and one byte more, which `text_length` does not
  // count. The text offset counts from the end of the header: a fixed part of 8 bytes and a text
  // of 5 give offset 8, length 5 and 14 bytes after the header.
  Buffer& entry = entries.emplace_back(logbook_entry::data + fixed_part.size() + text.size() + 1);
  store_le(entry, logbook_entry::text_offset, static_cast<std::uint32_t>(fixed_part.size()));
  store_le(entry, logbook_entry::text_length, static_cast<std::uint32_t>(text.size()));
  store_le(entry, logbook_entry::event_id, event_id);
  ByteWriter{slice(MutableBytes{entry}, logbook_entry::data)}
      .bytes(fixed_part)
      .bytes(bytes_of_text(text));
}

Logger::Logger(const std::vector<std::string>& logbook_names) {
  for (const std::string& name : logbook_names) logbooks_.push_back({name});
}

void Logger::write(LogEntry entry) {
  // A module that logs in every cycle must not use up the memory: the older half gives way.
  constexpr std::ptrdiff_t capacity = 20'000;
  // Dropping half at once spares moving all entries on every later write: the 20,001st entry
  // leaves 10,001 behind.
  if (std::ssize(entries_) == capacity) {
    entries_.erase(entries_.begin(), entries_.begin() + capacity / 2);
  }
  entries_.push_back(std::move(entry));
}

LogbookId Logger::logbook_id(std::string_view name) const {
  const auto found = std::ranges::find(logbooks_, name, &Logbook::name);
  if (found == logbooks_.end()) return LogbookId::None;
  // Ids are positions counted from 1, so the order of the logbooks must not change while ids are
  // in use.
  return LogbookId{static_cast<std::uint32_t>(found - logbooks_.begin() + 1)};
}

Logbook* Logger::logbook(LogbookId id) {
  // An id of 0 wraps round to a huge index, which the range check turns into null.
  const std::size_t index = to_underlying(id) - 1U;
  return index < logbooks_.size() ? &logbooks_[index] : nullptr;
}

std::vector<std::uint32_t> Logger::user_events() const {
  std::vector<std::uint32_t> latest;
  // Oldest first. After 1030 events `i` runs from 6 to 1029, and from 1024 on it reads the slots
  // from 0 again; after 3 events it runs from 0 to 2.
  for (auto i = event_count_ - std::min(event_count_, events_.size()); i < event_count_; ++i) {
    latest.push_back(events_[i % events_.size()]);
  }
  return latest;
}

std::ostream& operator<<(std::ostream& out, const LogEntry& entry) {
  constexpr std::array severities{"fatal", "error", "warning", "info"};
  const std::size_t severity = to_underlying(entry.severity);
  std::array<char, 64> head{};
  std::snprintf(head.data(), head.size(), "%11.6f s  %-7s %5u (%u)  ",
                std::chrono::duration<double>{entry.time}.count(),
                severity < severities.size() ? severities[severity] : "?", unsigned{entry.number},
                entry.info);
  // The text is streamed on its own, so the size of `head` does not cut it short.
  return out << head.data() << entry.text;
}

namespace {

Status YrLogGetInfo(const char* name, LogbookInfo& info) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const LogbookId id = runtime().logger.logbook_id(name != nullptr ? name : "");
  const Logbook* logbook = runtime().logger.logbook(id);
  if (logbook == nullptr) return status::not_found;
  info = {id, static_cast<std::uint32_t>(logbook->entries.size())};
  return status::ok;
}

Status YrLogRead(LogbookId id, std::uint32_t index, MutableBytes buffer, std::size_t& length) {
  if (const Status fault = injected_fault(__func__)) return fault;
  const Logbook* logbook = runtime().logger.logbook(id);
  // Entries count from 1, so the number of entries that `YrLogGetInfo` reports is also the last
  // valid index.
  if (logbook == nullptr || index == 0 || index > logbook->entries.size()) return status::not_found;
  const Buffer& entry = logbook->entries[index - 1];
  // An entry is never cut: if it does not fit, neither the buffer nor `length` is touched.
  if (entry.size() > buffer.size()) return status::full;
  length = copy_bytes(buffer, entry);
  return status::ok;
}

Status YrLogWrite(LogbookId id, std::uint32_t event_id, Bytes fixed_part, const char* text) {
  if (const Status fault = injected_fault(__func__)) return fault;
  Logbook* logbook = runtime().logger.logbook(id);
  if (logbook == nullptr) return status::not_found;
  logbook->write(event_id, fixed_part, text != nullptr ? text : "");
  return status::ok;
}

void UserLogEvent(std::uint32_t /*group*/, std::uint32_t event, const void* /*data*/,
                  std::size_t /*size*/) {
  runtime().logger.note_user_event(event);
}

}  // namespace

void Logger::offer(SymbolRegistry& registry) {
  registry.add(symbols::YrLogGetInfo, YrLogGetInfo);
  registry.add(symbols::YrLogRead, YrLogRead);
  registry.add(symbols::YrLogWrite, YrLogWrite);
  registry.add(symbols::UserLogEvent, UserLogEvent);
}

}  // namespace kvx10::host

namespace kvx10::platform {

void ER_write_string(std::uint16_t number, std::uint32_t info, Severity severity,
                     std::uint8_t /*flags*/, const char* text) {
  host::Runtime& runtime = host::runtime();
  runtime.logger.write({runtime.scheduler.now(), number, info, severity, text ? text : ""});
}

void ERR_warning(std::uint16_t number, std::uint32_t info) { ERRxwarning(number, info, ""); }

void ERRxwarning(std::uint16_t number, std::uint32_t info, const char* text) {
  ER_write_string(number, info, Severity::Warning, 0, text);
}

void ERRxfatal(std::uint16_t number, std::uint32_t info, const char* text) {
  ER_write_string(number, info, Severity::Fatal, 0, text);
}

}  // namespace kvx10::platform
