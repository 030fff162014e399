// A drive's flash memory with its two system modules, and the burning of a new one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <kvx10/host/powerlink_description.hpp>

#include "drive/request.hpp"

namespace kvx10::host {

class Flash {
 public:
  enum class BurnStatus : std::uint8_t { Idle = 0, Busy = 1, Burnt = 16, Failed = 0x80 };

  explicit Flash(const DriveDescription& drive);

  /// Empty when the drive has no such module.
  [[nodiscard]] const ModuleBytes& module(SystemPart part) const {
    return modules_[index_of(part)];
  }
  [[nodiscard]] BurnStatus status() const { return status_; }

  /// Holds a downloaded image until it is burnt.
  void receive(SystemPart part, ModuleBytes image) { received_ = {part, std::move(image)}; }

  DriveError burn(Duration until, bool fails);
  void advance(Duration now);

  /// A software reset loses a received image; only a power cycle also clears the status.
  void reset();
  void power_cycle();

 private:
  struct Received {
    SystemPart part;
    ModuleBytes image;
  };

  static std::size_t index_of(SystemPart part) { return part == SystemPart::BootLoader ? 0 : 1; }

  std::array<ModuleBytes, 2> modules_;
  std::optional<Received> received_;
  BurnStatus status_ = BurnStatus::Idle;
  Duration burning_until_{};
  bool burn_fails_ = false;
};

}  // namespace kvx10::host
