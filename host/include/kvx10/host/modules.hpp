// Writes stored modules as an engineering tool would. A name or a size that a module cannot have
// is refused with `std::invalid_argument`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/error_record.hpp>
#include <kvx10/export.hpp>
#include <kvx10/nc_object.hpp>
#include <kvx10/platform/modules.hpp>

namespace kvx10::host {

using Buffer = std::vector<std::uint8_t>;

/// A whole module, from its header to its check words.
using ModuleBytes = Buffer;

[[nodiscard]] inline Buffer to_buffer(Bytes bytes) { return {bytes.begin(), bytes.end()}; }
[[nodiscard]] inline Buffer to_buffer(std::string_view text) {
  return to_buffer(bytes_of_text(text));
}

/// The time that the modules made here carry.
inline constexpr DateTimeT5 build_time = DateTimeT5::pack({.year = 2024, .month = 1, .day = 1});

/// A module of any kind. `sections[0]` is its description, and is taken as it is.
KVX10_EXPORT ModuleBytes make_module(std::string_view name, platform::ModuleKind kind,
                                     const std::vector<Buffer>& sections);

/// A library without code, for software that only has to be seen, such as a safety controller.
/// `data` are its sections from 1 on; the three libraries of the package read some of theirs.
KVX10_EXPORT ModuleBytes make_library_module(std::string_view name, std::uint16_t version,
                                             const std::vector<Buffer>& data = {});

/// An NC data module; `contents` are its sections from 1 on.
KVX10_EXPORT ModuleBytes make_nc_module(std::string_view name, const NcDescriptor& descriptor,
                                        const std::vector<Buffer>& contents,
                                        std::uint16_t version = package_version);

/// An NC data module for this NC manager with `data` in section 2: a configuration, a deployment
/// table, a cam profile and so on.
KVX10_EXPORT ModuleBytes make_data_module(std::string_view name, NcModuleType type, Bytes data,
                                          std::uint16_t version = package_version);
KVX10_EXPORT ModuleBytes make_data_module(std::string_view name, NcModuleType type,
                                          std::string_view text,
                                          std::uint16_t version = package_version);

/// A block that the start-up sends to the drive with this node number.
KVX10_EXPORT ModuleBytes make_drive_data_block(std::string_view name, std::uint8_t node,
                                               ParId par_id, Bytes data);

// INIT parameter modules -------------------------------------------------------------------------

/// Bytes for an axis structure.
struct InitBlock {
  std::uint16_t offset = 0;
  Buffer data;
};

struct InitParameters {
  std::vector<InitBlock> blocks;
  NcObjectType type = NcObjectType::Axis;
  std::uint16_t version = package_version;
  std::uint8_t software_id = NcDescriptor::nc_manager_id;

  /// The object that the module belongs to. With node 0 only a deployment entry can ask for it.
  std::uint16_t interface_word = 0;
  std::uint8_t interface_index = 255;
  std::uint8_t node = 0;
  std::uint8_t channel = 255;
};

KVX10_EXPORT ModuleBytes make_init_module(std::string_view name, const InitParameters& parameters);

// Parameter tables -------------------------------------------------------------------------------

struct TableParameter {
  ParId par_id{};
  std::string value;
  std::uint16_t version_from = 0;  ///< Drives with an older operating system skip it.
};

KVX10_EXPORT std::string parameter_table_xml(const std::vector<TableParameter>& parameters);
KVX10_EXPORT ModuleBytes make_parameter_table(std::string_view name,
                                              const std::vector<TableParameter>& parameters);

// Error texts ------------------------------------------------------------------------------------

struct ErrorText {
  std::string text;
  std::string label;  ///< Of the information; empty for none.
};

/// Each function gets the English text of a row and changes it as it likes; either may be empty.
struct Translation {
  std::function<void(ErrorCode, ErrorText&)> error;
  std::function<void(ParId, std::string&)> parameter;
  std::uint16_t version = package_version;
};

KVX10_EXPORT ModuleBytes make_error_text_module(std::string_view name,
                                                const Translation& translation);

// System software of drives ----------------------------------------------------------------------

enum class SystemPart : std::uint16_t { BootLoader = 1001, OperatingSystem = 1002 };

struct SystemImage {
  SystemPart part = SystemPart::OperatingSystem;
  std::uint16_t version = package_version;
  std::uint32_t length = 1024;  ///< Of the whole image; the code is a pattern that fills it.
  DateTimeT5 date = build_time;

  /// A boot loader fits one KORVEX ID and one variant. An operating system fits the ranges from
  /// the high to the low nibble, or with `hardware` 255 the ID in `extended_hardware`.
  std::uint8_t hardware = 0x1F;
  std::uint8_t variant = 0x0F;
  std::uint8_t extended_hardware = 0;
};

/// The image as a drive keeps it in its flash memory.
KVX10_EXPORT ModuleBytes make_system_image(const SystemImage& image);

/// Several images of one part and version, for different hardware, as one image.
KVX10_EXPORT ModuleBytes make_system_container(const std::vector<SystemImage>& images);

/// Wraps an image as the controller carries it, under the name "kvx10bsl" or "kvx10sys".
KVX10_EXPORT ModuleBytes make_data_object(std::string_view name, Bytes content);

// Reading ----------------------------------------------------------------------------------------

/// A view of a module. What a damaged image does not have reads as empty or 0.
struct KVX10_EXPORT ModuleView {
  Bytes image;
  platform::DataObjectId id = 0;
  platform::MemoryKind memory = platform::MemoryKind::Unknown;

  [[nodiscard]] std::string name() const;
  [[nodiscard]] platform::ModuleKind kind() const;
  [[nodiscard]] ModuleStamp stamp() const;
  [[nodiscard]] std::uint16_t version() const { return stamp().version(); }
  [[nodiscard]] NcDescriptor descriptor() const;
  [[nodiscard]] Bytes section(std::uint16_t number) const;
  [[nodiscard]] Bytes data() const { return section(data_section); }
  [[nodiscard]] std::string_view text() const { return text_of(data()); }
};

}  // namespace kvx10::host
