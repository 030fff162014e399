/// Turns what a drive reports of its components into their name plates.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <kvx10/dfb.hpp>
#include <kvx10/hardware_info.hpp>

#include "core/platform/log.hpp"

namespace kvx10::nc {

/// The parameters of the drive's identification memories. All refer to the one last selected.
namespace eprom {
inline constexpr ParId select = dfb_par_id(DfbPar::EpromId, 0);
inline constexpr ParId product_type = dfb_par_id(DfbPar::EpromProductType, 0);
inline constexpr ParId product_code = dfb_par_id(DfbPar::EpromProductCode, 0);
inline constexpr ParId serial_number = dfb_par_id(DfbPar::EpromSerialNumber, 0);
inline constexpr ParId revision = dfb_par_id(DfbPar::EpromHardwareRevision, 0);
inline constexpr ParId status = dfb_par_id(DfbPar::EpromStatus, 0);
inline constexpr ParId mission_end_date = dfb_par_id(DfbPar::EpromMissionEndDate, 0);

inline constexpr std::uint16_t of_base_unit = 0;
constexpr std::uint16_t of_slot(unsigned slot) { return static_cast<std::uint16_t>(slot + 2); }

// Of `status`.
inline constexpr std::uint32_t module_plugged = 0x2;
inline constexpr std::uint32_t readable = 0x3;
}  // namespace eprom

struct EpromContents {
  std::uint8_t product_type = 0;
  std::uint32_t product_code = 0;
  std::uint32_t serial_number = 0;
  std::uint16_t revision = 0;  ///< Two characters, the first in the high byte.
  std::uint32_t status = 0;
};

/// The block that describes a motor.
struct MotorData {
  std::array<char, 16> serial_text{};
  std::array<char, 18> order_text{};
  std::array<char, 2> reserved{};
};
static_assert(sizeof(MotorData) == 36);

/// A line of drives with the same mechanics.
struct DriveFamily {
  const char* name;       ///< Stands in for an order text that the drive does not give.
  const char* slot_type;  ///< Of its plug-in modules in the hardware tree; null without slots.
};

/// Null for hardware of which the manager reads no details.
const DriveFamily* family_of(std::uint8_t korvex_id);

FormattedText product_code_text(std::uint32_t product_code);

/// Empty when the word holds none.
std::array<char, 4> revision_text(std::uint16_t revision);

KvxNamePlate base_unit_plate(std::uint8_t korvex_id, const EpromContents& contents,
                             std::string_view order_text);

/// A module without a readable EPROM is known by its product type, which `contents` then gives as
/// its product code.
KvxNamePlate slot_plate(std::uint8_t korvex_id, EpromContents& contents);

KvxNamePlate motor_plate(const MotorData& motor);
std::uint32_t motor_serial_number(const MotorData& motor);

}  // namespace kvx10::nc
