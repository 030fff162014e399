// The errors and warnings that arise outside a request, kept until the NC manager reads them.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/drive_status.hpp>
#include <kvx10/gdv/drive_error.hpp>

namespace kvx10::gdv {

class ParameterTable;

class DrvErrorFifo {
 public:
  /// Keeps its own two of `bits` current in `shown`, which it shares with the other FIFO.
  DrvErrorFifo(const AxisStatusBits& bits, std::uint32_t& shown)
      : error_bit_{to_underlying(bits.error)},
        warning_bit_{to_underlying(bits.warning)},
        shown_{&shown} {}

  /// The entry that fills the FIFO reports the overflow instead; later ones are dropped.
  void enter(DriveError error);

  /// Moves the oldest entry, or none, into `last_number` and `last_info`.
  void read();

  std::uint32_t status_bits() const { return active_error | active_warning; }

  std::uint32_t active_error = 0;    ///< The error bit while an error is pending.
  std::uint32_t active_warning = 0;  ///< The warning bit while a warning is pending.
  std::uint32_t last_number = 0;
  std::uint32_t last_info = 0;

 private:
  static constexpr std::size_t capacity = 16;

  void update_status();

  std::uint32_t error_bit_;
  std::uint32_t warning_bit_;
  std::uint32_t* shown_;
  std::size_t oldest_ = 0;
  std::size_t size_ = 0;
  std::size_t warnings_ = 0;
  std::array<DriveError, capacity> entries_{};
};

void add_error_fifo_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
