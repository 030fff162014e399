// The status word that a BIT instance on the slave's drive packs from the cam automat's status, so
// that a coupling block reads its automat's whole state in one cyclic value: bit 0 the cam type of
// the actual state, bits 6 and 7 the automat status, bits 8 to 15 the actual state index.
#pragma once

#include <cstdint>

#include "frame/dfb/network.hpp"

namespace kvx10::mc {

/// What the automat reports in its status parameter.
enum class AutStatus : std::uint8_t {
  Idle = 0,     ///< Not started, or ended by itself.
  Stopped = 1,  ///< Ended by a halt or a stop.
  Running = 3,
};

struct CamStatusWord {
  /// The actual state runs its compensation, not its cam.
  bool compensating = false;
  AutStatus status = AutStatus::Idle;
  std::uint8_t state = 0;  ///< The actual state index; 255 once the automat has ended.

  [[nodiscard]] static constexpr CamStatusWord decode(std::uint16_t word) {
    constexpr unsigned status_shift = 6, state_shift = 8;
    return {.compensating = (word & 1U) != 0,
            .status = static_cast<AutStatus>((word >> status_shift) & 3U),
            .state = static_cast<std::uint8_t>(word >> state_shift)};
  }

  [[nodiscard]] constexpr bool running() const { return status == AutStatus::Running; }
};

/// The fixed parameters of the BIT instance that packs the word: it masks its three inputs with 1,
/// 3 and 255 and shifts them by 0, 6 and 8 bits. The word is its `DfbPar::BitResultWord`.
inline constexpr DfbNetParam status_word_bit[] = {
    {DfbPar::BitInput1, net_axis(AxisPar::AutomatActualCamType)},
    {DfbPar::BitInput1 + 1, net_axis(AxisPar::AutomatStatus)},
    {DfbPar::BitInput1 + 2, net_axis(AxisPar::AutomatActualState)},
    {DfbPar::BitMask1, net_number(1)},
    {DfbPar::BitMask1 + 1, net_number(3)},
    {DfbPar::BitMask1 + 2, net_number(255)},
    {DfbPar::BitShift1, net_number(0)},
    {DfbPar::BitShift1 + 1, net_number(6)},
    {DfbPar::BitShift1 + 2, net_number(8)},
    {DfbPar::BitMode, net_number(4)},
};

}  // namespace kvx10::mc
