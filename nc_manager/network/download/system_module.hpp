/// The images of drive system software that the controller carries: `kvx10bsl` and `kvx10sys`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/par_id.hpp>

#include "network/startup/state.hpp"

namespace kvx10::nc {

/// The bytes of a system module's description that say what it is, and for which hardware. A drive
/// serves the same description of the modules in its flash memory.
struct SysModHardware {
  static constexpr std::uint32_t offset = 29;

  /// For a boot loader one KORVEX ID. For an operating system the lowest in the high nibble and the
  /// highest in the low one.
  std::uint8_t hardware = 0;
  BigEndian<std::uint16_t> par_id;
  std::uint8_t variant = 0;            ///< One, or a range, likewise.
  std::uint8_t extended_hardware = 0;  ///< An ID that is too large for a nibble.
};
static_assert(sizeof(SysModHardware) == 5);

/// A boot loader, an operating system, or a container of several.
struct SystemModule {
  Bytes image;  ///< Exactly what a drive is sent.
  SysModIdentity identity;
  SysModHardware target;

  /// Under which a drive takes it.
  ParId par_id() const { return ParId{std::uint16_t{target.par_id}}; }
  /// The hardware byte, or the extended one to which it refers.
  std::uint8_t stated_hardware() const;
  bool fits(std::uint8_t korvex_id, std::uint8_t hardware_variant) const;
};

/// The image of a stored module, or of the one that it wraps as a data object.
/// Nothing when that is no system module.
std::optional<Bytes> unwrap_system_module(Bytes stored);

/// Reads the module with which `data` begin. Nothing when it is cut short or has no description.
std::optional<SystemModule> read_sysmod_mb(Bytes data);

/// The modules of a container, or else the module itself. Nothing when one of them is damaged.
std::optional<std::vector<SystemModule>> parts_of(const SystemModule& module);

}  // namespace kvx10::nc
