// The header of a stored module, and what marks a module as NC data.
//
// A module is its header, a table of section offsets, the sections, and check words. Every record
// here is made of single bytes, so it is read from and written to an image with a plain copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/date_time.hpp>

namespace kvx10 {

/// An unsigned number as a module header stores it: high byte first, at any address.
template <class T>
class BigEndian {
 public:
  constexpr BigEndian() = default;

  constexpr BigEndian(T value) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes_[i] = static_cast<std::uint8_t>(value >> (8 * (sizeof(T) - 1 - i)));
    }
  }

  constexpr operator T() const {  // NOLINT(google-explicit-constructor)
    T value = 0;
    for (const std::uint8_t byte : bytes_) value = static_cast<T>(value << 8U | byte);
    return value;
  }

 private:
  std::array<std::uint8_t, sizeof(T)> bytes_{};
};

enum class NcModuleType : std::uint8_t {
  None = 0,
  Configuration = 11,
  InitParameters = 12,
  ErrorTexts = 13,
  DriveDataBlock = 15,
  ParameterTable = 16,
  TextOnly = 20,  ///< its content lies in section 1, and section 2 is empty
  CamProfile = 27,
  Deployment = 28,
  NetworkTrace = 30,
  ParameterTraceData = 31,
  ParameterTraceConfiguration = 32,
  UploadedDataBlock = 33,
};

/// What an NC data module holds and whom it is for.
struct NcDescriptor {
  static constexpr std::uint8_t nc_manager_id = 128;
  static constexpr std::uint8_t cnc_manager_id = 144;
  static constexpr std::uint8_t current_format = 2;

  NcModuleType type = NcModuleType::None;
  std::uint8_t software_id = 0;
  BigEndian<std::uint16_t> block_par_id{};  ///< data blocks only
  std::uint8_t node = 0;                    ///< data blocks for drives only
  std::uint8_t format = current_format;
  BigEndian<std::uint16_t> index_1{};  ///< uploaded data blocks only
  BigEndian<std::uint16_t> version{};
  BigEndian<std::uint16_t> index_2{};  ///< uploaded data blocks only
};
static_assert(sizeof(NcDescriptor) == 12 && offsetof(NcDescriptor, version) == 8);

/// The first 32 bytes of every module. `section_count + 1` offsets follow: section i reaches from
/// offset i to offset i + 1.
struct ModuleHeader {
  static constexpr std::array<std::uint8_t, 2> module_mark{0x2B, 0x97};

  std::array<std::uint8_t, 2> mark = module_mark;
  std::uint8_t kind = 'F';  ///< a `platform::ModuleKind`
  std::uint8_t format = 2;
  std::array<std::uint8_t, 8> name{};  ///< from `conv_asc2qxstr`
  std::uint8_t reserved_12 = 0;
  std::uint8_t section_count = 3;
  BigEndian<std::uint32_t> length{};  ///< of the whole module, check words included
  std::array<std::uint8_t, 14> reserved_18{};
};
static_assert(sizeof(ModuleHeader) == 32 && offsetof(ModuleHeader, length) == 14);

/// The start of section 0 in a module of any kind.
struct ModuleStamp {
  std::uint8_t version_high = 0;
  DateTimeT5 created{};
  std::uint8_t version_low = 0;
  DateTimeT5 changed{};

  static constexpr ModuleStamp of(std::uint16_t version, DateTimeT5 now) {
    return {static_cast<std::uint8_t>(version >> 8U), now, static_cast<std::uint8_t>(version), now};
  }

  constexpr std::uint16_t version() const {
    return static_cast<std::uint16_t>(version_high << 8U | version_low);
  }
};
static_assert(sizeof(ModuleStamp) == 12);

/// Section 0 of an NC data module.
struct NcModuleDescription {
  ModuleStamp stamp{};
  std::array<std::uint8_t, 16> reserved{};
  NcDescriptor descriptor{};
};
static_assert(sizeof(NcModuleDescription) == 40 && offsetof(NcModuleDescription, descriptor) == 28);

inline constexpr std::uint16_t description_section = 0;
inline constexpr std::uint16_t data_section = 2;

/// One check word guards this many bytes of a module.
inline constexpr std::uint32_t bytes_per_check_word = 508;

/// The length of a module's header and sections, which take `size` bytes, padded to whole words.
constexpr std::uint32_t padded_module_length(std::uint32_t size) { return (size + 3) / 4 * 4; }

/// The length of that module with its check words.
constexpr std::uint32_t module_length_with_check_words(std::uint32_t size) {
  const std::uint32_t padded = padded_module_length(size);
  return padded + 4 * ((padded - 1) / bytes_per_check_word + 1);
}

/// The first 88 bytes of a data module that the NC manager creates; the content follows.
struct DataModuleHeader {
  ModuleHeader module{};
  std::array<BigEndian<std::uint32_t>, 4> section_offsets{};
  NcModuleDescription description{};

  /// The header for `content_size` bytes of content. `module.length` is the memory to allocate.
  static constexpr DataModuleHeader of(const std::array<std::uint8_t, 8>& name,
                                       NcDescriptor descriptor, std::uint16_t version,
                                       DateTimeT5 now, std::uint32_t content_size) {
    constexpr std::uint32_t description_offset = 48;
    constexpr std::uint32_t content_offset = 88;
    const std::uint32_t end = padded_module_length(content_offset + content_size);
    const std::uint32_t data_offset =
        descriptor.type == NcModuleType::TextOnly ? end : content_offset;
    descriptor.format = NcDescriptor::current_format;
    return {.module = {.name = name, .length = module_length_with_check_words(end)},
            .section_offsets = {description_offset, content_offset, data_offset, end},
            .description = {.stamp = ModuleStamp::of(version, now), .descriptor = descriptor}};
  }
};
static_assert(sizeof(DataModuleHeader) == 88 && alignof(DataModuleHeader) == 1);
static_assert(offsetof(DataModuleHeader, description) == 48);

}  // namespace kvx10
