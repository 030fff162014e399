#include "network/hardware/name_plates.hpp"

#include <cctype>

#include <kvx10/bytes.hpp>

#include "core/text/text.hpp"
#include "network/startup/korvex_ids.hpp"

namespace kvx10::nc {
namespace {

constexpr std::string_view no_text = "-";
constexpr std::uint32_t highest_decimal_code = 9999;
constexpr char erased = '\xFF';

constexpr DriveFamily first_generation{"KORVEX", "KORVEX"};
constexpr DriveFamily plex{"KORVEXplex", "KORVEXplex"};
constexpr DriveFamily nano{"KORVEXnano", "KORVEXnano"};
constexpr DriveFamily q7{"KORVEX_Q7", "KORVEX_Q7"};
constexpr DriveFamily software_drive{"KORVEX GDV", nullptr};
constexpr DriveFamily simulation{"KORVEX Simulation", nullptr};

struct FamilyRow {
  std::uint8_t korvex_id;
  const DriveFamily* family;
};

constexpr FamilyRow families[] = {
    {korvex_ids::first_generation, &first_generation},
    {4, &plex},
    {5, &plex},
    {6, &plex},
    {7, &nano},
    {8, &plex},
    {12, &q7},
    {korvex_ids::software_drive, &software_drive},
    {korvex_ids::simulated_drive, &simulation},
};

FormattedText family_name(std::uint8_t korvex_id) {
  const DriveFamily* family = family_of(korvex_id);
  return family != nullptr ? formatted("%s", family->name)
                           : formatted("Unknown KORVEX %d", korvex_id);
}

/// The first generation reports no order texts; its order numbers follow from the product codes.
FormattedText order_number(std::uint32_t product_code) {
  return formatted("KVX1.%s", product_code_text(product_code).c_str());
}

KvxNamePlate plate_without_order_text(const EpromContents& contents) {
  KvxNamePlate plate{.revision_text = revision_text(contents.revision)};
  const FormattedText serial =
      formatted("%s%07u", product_code_text(contents.product_code).c_str(), contents.serial_number);
  set_text(plate.serial_text, contents.product_code != 0 ? serial : no_text);
  return plate;
}

}  // namespace

const DriveFamily* family_of(std::uint8_t korvex_id) {
  for (const FamilyRow& row : families) {
    if (row.korvex_id == korvex_id) return row.family;
  }
  return nullptr;
}

FormattedText product_code_text(std::uint32_t product_code) {
  return formatted(product_code > highest_decimal_code ? "%04X" : "%04u", product_code);
}

std::array<char, 4> revision_text(std::uint16_t revision) {
  if (revision == 0xFFFF) return {};
  return {static_cast<char>(revision >> 8), static_cast<char>(revision)};
}

KvxNamePlate base_unit_plate(std::uint8_t korvex_id, const EpromContents& contents,
                             std::string_view order_text) {
  KvxNamePlate plate = plate_without_order_text(contents);
  const FormattedText derived = korvex_id == korvex_ids::first_generation
                                    ? order_number(contents.product_code)
                                    : family_name(korvex_id);
  set_text(plate.order_text, order_text.empty() ? derived : order_text);
  return plate;
}

KvxNamePlate slot_plate(std::uint8_t korvex_id, EpromContents& contents) {
  KvxNamePlate plate = plate_without_order_text(contents);
  const bool plugged = (contents.status & eprom::module_plugged) != 0;
  if (contents.product_code != 0 && korvex_id == korvex_ids::first_generation) {
    set_text(plate.order_text, order_number(contents.product_code));
  } else if (plugged && contents.product_type != 0) {
    set_text(plate.order_text, formatted("%s module", family_name(korvex_id).c_str()));
  }
  if (contents.product_code != 0) return plate;

  plate.revision_text = {};
  if (plugged) {
    contents.product_code = contents.product_type;
    contents.status = eprom::readable;
  }
  return plate;
}

KvxNamePlate motor_plate(const MotorData& motor) {
  constexpr std::size_t revision_length = 2;
  KvxNamePlate plate;
  const std::string_view order = text_of(motor.order_text);
  set_text(plate.order_text, order.empty() ? no_text : order);

  std::string_view serial = text_of(motor.serial_text);
  if (serial.empty() || serial.front() == erased) serial = no_text;
  if (serial.size() > revision_length) {
    const std::string_view end = serial.substr(serial.size() - revision_length);
    if (std::isalpha(static_cast<unsigned char>(end.front())) != 0) {
      set_text(plate.revision_text, end);
      serial.remove_suffix(revision_length);
    }
  }
  set_text(plate.serial_text, serial);
  return plate;
}

std::uint32_t motor_serial_number(const MotorData& motor) {
  constexpr std::size_t product_code_length = 4;
  return nc_text_to_ulong(text_of(std::span{motor.serial_text}.subspan(product_code_length)));
}

}  // namespace kvx10::nc
