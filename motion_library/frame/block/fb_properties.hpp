// What the frame must know of a type of block beyond its kind: how the state of an axis that the
// block owns follows the drive, which shift it makes, what its halt clears, and whether others may
// start the cam automat's program that it wrote. A type of block that one of these columns concerns
// adds its row here; the frame asks the table and never tests for a block's id itself.
#pragma once

#include <array>
#include <cstddef>

#include <kvx10/arithmetic.hpp>
#include <kvx10/fb_id.hpp>
#include <kvx10/mc_axis_state.hpp>

namespace kvx10::mc {

struct FbProperties {
  FbId id = FbId::None;
  /// A stop that the drive reports is the block's own doing: the axis stays the block's, in the
  /// state that it has.
  bool stops_by_itself = false;
  /// The drive's homing is the block's own: the block shows `Homing` itself.
  bool homes = false;
  /// A movement that the drive starts on its own, on an event, is the block's.
  bool moves_on_events = false;
  /// After an update error the frame goes on correcting this state for as long as the block owns
  /// the axis: a `CamCoupled` axis while it still moves, a `ContinuousMotion` one until the block
  /// has ended it. `Uninitialised` for none.
  McAxisState corrected_while_owned = McAxisState::Uninitialised;
  /// The block shifts the phase rather than the offset.
  bool shifts_phase = false;
  /// Its halt also clears the signals of the axis's cam automat.
  bool halt_clears_automat_signals = false;
  /// A program that it has written into the cam automat, or its reset, may be started by the
  /// automat's command blocks.
  bool leaves_automat_startable = false;
};

inline constexpr FbProperties fb_property_rows[] = {
    {.id = FbId::Power, .stops_by_itself = true},
    {.id = FbId::Stop, .stops_by_itself = true},
    {.id = FbId::GearInPos, .stops_by_itself = true},
    {.id = FbId::Home, .homes = true},
    {.id = FbId::EventMoveAbsolute, .moves_on_events = true},
    {.id = FbId::EventMoveAdditive, .moves_on_events = true},
    {.id = FbId::EventMoveVelocity, .moves_on_events = true},
    {.id = FbId::MoveVelocityTriggStop, .corrected_while_owned = McAxisState::ContinuousMotion},
    {.id = FbId::CamIn,
     .corrected_while_owned = McAxisState::CamCoupled,
     .halt_clears_automat_signals = true},
    {.id = FbId::GearIn, .halt_clears_automat_signals = true},
    {.id = FbId::Phasing, .shifts_phase = true},
    {.id = FbId::QxPhasing, .shifts_phase = true},
    {.id = FbId::AutControl, .leaves_automat_startable = true},
    {.id = FbId::InitAutEvent, .leaves_automat_startable = true},
    {.id = FbId::InitAutPar, .leaves_automat_startable = true},
    {.id = FbId::InitAutState, .leaves_automat_startable = true},
    {.id = FbId::InitAutData, .leaves_automat_startable = true},
};

namespace fb_properties {

inline constexpr std::size_t largest_id = [] {
  std::size_t largest = 0;
#define KVX10_FB_ID(name, number, text) largest = number > largest ? number : largest;
#include <kvx10/catalogue/fb_ids.def>
#undef KVX10_FB_ID
  return largest;
}();

inline constexpr FbProperties none{};

/// Every id's row, found with one index.
inline constexpr auto by_id = [] {
  std::array<FbProperties, largest_id + 1> table{};
  for (const FbProperties& row : fb_property_rows) table[to_underlying(row.id)] = row;
  return table;
}();

static_assert(
    [] {
      for (const FbProperties& row : fb_property_rows) {
        if (row.id == FbId::None || by_id[to_underlying(row.id)].id != row.id) return false;
        for (const FbProperties& other : fb_property_rows) {
          if (&other != &row && other.id == row.id) return false;
        }
      }
      return true;
    }(),
    "each type of block has one row");

}  // namespace fb_properties

/// Those of a type of block; none for one without a row, and for a number that no block has.
[[nodiscard]] constexpr const FbProperties& properties_of(FbId id) {
  const std::size_t index = to_underlying(id);
  return index < fb_properties::by_id.size() ? fb_properties::by_id[index] : fb_properties::none;
}

}  // namespace kvx10::mc
