#include "network/download/system_module.hpp"

#include <kvx10/platform/modules.hpp>

namespace kvx10::nc {
namespace {

using platform::ModuleKind;

/// A drive reads this much of a module before it takes the rest.
constexpr std::size_t min_module_length = 384;
constexpr std::uint16_t content_section = 1;

// Values of the hardware byte that are no range of IDs.
constexpr std::uint8_t container_mark = 254;
constexpr std::uint8_t see_extended_hardware = 255;

template <class Record>
Record record_at(Bytes bytes) {
  Record record;
  copy_padded(mutable_bytes_of(record), bytes);
  return record;
}

ModuleKind kind_of(Bytes image) { return ModuleKind{record_at<ModuleHeader>(image).kind}; }

std::optional<Bytes> section_of(Bytes image, std::uint16_t section) {
  Bytes contents;
  if (platform::MO_read(image, section, contents) != platform::status::ok) return std::nullopt;
  return contents;
}

/// `range` holds the lowest value in its high nibble and the highest in its low one.
bool in_range(std::uint8_t value, std::uint8_t range) {
  return value >= range >> 4 && value <= (range & 0x0F);
}

}  // namespace

std::uint8_t SystemModule::stated_hardware() const {
  return target.hardware == see_extended_hardware ? target.extended_hardware : target.hardware;
}

bool SystemModule::fits(std::uint8_t korvex_id, std::uint8_t hardware_variant) const {
  if (par_id() == ParId::BootLoaderModule) {
    return korvex_id == target.hardware && hardware_variant == target.variant;
  }
  const bool id_fits = target.hardware == see_extended_hardware
                           ? korvex_id == target.extended_hardware
                           : in_range(korvex_id, target.hardware);
  return id_fits && in_range(hardware_variant, target.variant);
}

std::optional<Bytes> unwrap_system_module(Bytes stored) {
  const bool wrapped = kind_of(stored) == ModuleKind::DataObject;
  const auto image = wrapped ? section_of(stored, content_section) : stored;
  if (!image || kind_of(*image) != ModuleKind::SystemModule) return std::nullopt;
  return image;
}

std::optional<SystemModule> read_sysmod_mb(Bytes data) {
  const std::uint32_t length = record_at<ModuleHeader>(data).length;
  if (length < min_module_length || length > data.size()) return std::nullopt;
  const Bytes image = data.first(length);
  const auto description = section_of(image, description_section);
  if (!description || !contains(*description, SysModHardware::offset, sizeof(SysModHardware))) {
    return std::nullopt;
  }
  const auto stamp = record_at<ModuleStamp>(*description);
  return SystemModule{image,
                      {length, stamp.version(), stamp.changed},
                      record_at<SysModHardware>(description->subspan(SysModHardware::offset))};
}

std::optional<std::vector<SystemModule>> parts_of(const SystemModule& module) {
  if (module.target.hardware != container_mark) return std::vector{module};
  const auto first_section = section_of(module.image, content_section);
  if (!first_section) return std::nullopt;

  // The parts follow one another, each as long as its own header says. The header counts them
  // together with the container's description.
  Bytes rest{first_section->data(), module.image.data() + module.image.size()};
  const unsigned sections = record_at<ModuleHeader>(module.image).section_count;
  std::vector<SystemModule> parts;
  for (unsigned section = content_section; section < sections; ++section) {
    const auto part = read_sysmod_mb(rest);
    if (!part) return std::nullopt;
    parts.push_back(*part);
    rest = rest.subspan(part->image.size());
  }
  return parts;
}

}  // namespace kvx10::nc
