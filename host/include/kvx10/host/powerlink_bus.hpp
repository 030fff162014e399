// An emulated POWERLINK bus, as a test sees and disturbs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <kvx10/export.hpp>
#include <kvx10/host/emulated_drive.hpp>

namespace kvx10::host {

/// An acyclic frame that the controller has sent.
struct BusFrame {
  static constexpr unsigned parameter_port = 253;
  static constexpr unsigned error_port = 252;

  Duration time{};
  unsigned node = 0;  ///< 0: all nodes.
  unsigned port = parameter_port;
  Buffer bytes;

  [[nodiscard]] bool is_broadcast() const { return node == 0; }
  [[nodiscard]] std::uint8_t sequence() const { return load_le<std::uint8_t>(bytes); }
  [[nodiscard]] ParId par_id() const { return load_le<ParId>(bytes, offsetof(AcycFrame, par_id)); }
};

/// A component that the NC manager has entered into the hardware tree.
struct HardwareEntry {
  struct Property {
    std::string name;
    std::string value;  ///< A number is written in decimal.
  };

  std::string station;
  std::uint32_t type = 0;
  std::string type_name;
  std::uint32_t position = 0;
  std::vector<Property> properties;
};

class KVX10_EXPORT PowerlinkBus {
 public:
  /// Every acyclic frame since the controller was made; clear it at will.
  std::vector<BusFrame> traffic;

  /// What the stack reports as the interface's state instead of "ready".
  std::optional<platform::PlState> forced_state;

  virtual ~PowerlinkBus() = default;

  /// Throws `std::invalid_argument` when the bus has no such drive.
  [[nodiscard]] virtual EmulatedDrive& drive(unsigned node) = 0;

  [[nodiscard]] virtual Bytes broadcast_block() const = 0;
};

}  // namespace kvx10::host
