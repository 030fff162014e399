// What a cam automat watches in order to raise events: start positions, triggers and ParIDs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cam/program.hpp"
#include "runtime/cyclic_list.hpp"
#include "runtime/edge_detector.hpp"

namespace kvx10::gdv {

struct CamAutStartPos {
  std::int32_t threshold = 0;  ///< the master's distance from the last start position
  std::uint32_t next = 0;      ///< the record that is watched after this one
};

/// The master's start positions, one every interval, each followed by up to four relative ones.
/// What the cycle reads comes first.
struct StartPositions {
  static constexpr std::int32_t default_interval = 1 << 24;

  std::int32_t interval() const { return records[0].threshold; }
  DriveError set_interval(std::int32_t interval);
  /// Sets the relative start position `index` (1 and up), which must lie behind the one before.
  DriveError set_relative(std::uint32_t index, std::int32_t position);

  /// Makes the first start position that `master` has not passed the next one.
  void aim(IntFlo master, IntFlo additive_master);

  /// The event of the position that `master` (with the additive master) has just reached, or 0.
  EventBits watch(IntFlo master);

  IntFlo base;  ///< the start position passed last
  std::uint32_t watched = 0;
  /// The interval, then the relative start positions.
  std::array<CamAutStartPos, 1 + relative_start_count> records{{{.threshold = default_interval}}};
  std::int32_t first = 0;
};

/// The positions at the last edge of a trigger input, in whole units.
struct TriggerLatch {
  std::int32_t delay_us = 0;
  std::uint32_t last_time = 0;
  std::int32_t master = 0;
  std::int32_t slave = 0;
};

/// An integer ParID whose change from 0 is an event.
struct CamAutEventPar {
  IntegerSource source;
  EdgeDetector edge;
  IntFlo master;  ///< at the last event
  CycFctElement element;
};

}  // namespace kvx10::gdv
