// The status words that several components of an axis write.
#pragma once

#include <cstdint>

#include <kvx10/drive_status.hpp>
#include <kvx10/flags.hpp>

namespace kvx10::gdv {

enum class GeneralBit : std::uint32_t {
  NetworkInitialised = 0x1,
  Simulation = 0x2,
  BrakeEngaged = 0x4,
  NetworkLifeSignLost = 0x10,
  HomingActive = 0x80,
};

/// A digital input. The value is its bit in the status word and in all masks of inputs.
enum class Input : std::uint32_t {
  ReferenceSwitch = 0x1,
  PositiveEndSwitch = 0x2,
  NegativeEndSwitch = 0x4,
  Trigger1 = 0x8,
  Trigger2 = 0x10,
};

/// The words of the status that every cycle reads, on the axis's first line.
struct AxisStatus {
  /// The bits of the cyclic status that no component keeps in a word of its own.
  Flags<StatusBit> word;
  Flags<GeneralBit> general;
  /// What the NC manager is sent, put together at the end of every cycle.
  std::uint32_t cyclic = 0;
  /// The error and warning bits of the axis's two error FIFOs, which each keeps current in it, so
  /// that the cycle reads one word here instead of a line of each FIFO.
  std::uint32_t error_fifo_bits = 0;

  constexpr bool is_active(Input input) const { return word.has(static_cast<StatusBit>(input)); }
};

/// A word for each input, which parameters read: its input's bit while the input is active, else
/// 0. The cycle reads the bits in `AxisStatus::word`, and writes these only when an input changes.
struct InputStatus {
  std::uint32_t reference_switch = 0;
  std::uint32_t positive_end_switch = 0;
  std::uint32_t negative_end_switch = 0;
  std::uint32_t trigger1 = 0;
  std::uint32_t trigger2 = 0;

  constexpr std::uint32_t& status_of(Input input) {
    switch (input) {
      case Input::ReferenceSwitch: return reference_switch;
      case Input::PositiveEndSwitch: return positive_end_switch;
      case Input::NegativeEndSwitch: return negative_end_switch;
      case Input::Trigger1: return trigger1;
      default: return trigger2;
    }
  }
};

/// Shows an input active or inactive, in the status word and in the input's own word.
constexpr void set_input(AxisStatus& status, InputStatus& inputs, Input input, bool active) {
  inputs.status_of(input) = active ? static_cast<std::uint32_t>(input) : 0;
  status.word.set(static_cast<StatusBit>(input), active);
}

}  // namespace kvx10::gdv
