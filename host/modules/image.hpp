// The form of a module's image: its packed name, its sections and its check words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/data_module.hpp>
#include <kvx10/platform/modules.hpp>

namespace kvx10::host {

/// Section 0 of a drive's boot loader or operating system; see `SystemImage`.
struct SystemDescription {
  static constexpr std::uint8_t container = 254;  ///< In place of the hardware.

  ModuleStamp stamp{};
  std::array<std::uint8_t, 17> reserved{};
  std::uint8_t hardware = 0;
  BigEndian<std::uint16_t> part{};
  std::uint8_t variant = 0;
  std::uint8_t extended_hardware = 0;
  std::array<std::uint8_t, 6> reserved_2{};
};
static_assert(sizeof(SystemDescription) == 40 && offsetof(SystemDescription, hardware) == 29);

[[nodiscard]] std::optional<platform::PackedModuleName> pack_name(std::string_view name);
[[nodiscard]] std::optional<std::string> unpack_name(const platform::PackedModuleName& packed);

/// A record of single bytes from the start of `bytes`; what is missing reads as 0.
template <class Record>
[[nodiscard]] Record read_record(Bytes bytes) {
  Record record;
  copy_padded(mutable_bytes_of(record), bytes);
  return record;
}

/// Nothing unless the image begins with a module header.
[[nodiscard]] std::optional<ModuleHeader> header_of(Bytes image);

/// Nothing unless the image has this section, and the whole of it.
[[nodiscard]] std::optional<Bytes> find_section(Bytes image, std::uint16_t section);

/// How many bytes at the end of an image of this length are check words.
[[nodiscard]] std::size_t check_words_size(std::size_t image_length);

/// Writes the check words that guard the `length` bytes from `offset` on.
void write_check_words(MutableBytes image, std::size_t offset = 0,
                       std::size_t length = std::dynamic_extent);
[[nodiscard]] bool check_words_hold(Bytes image);

}  // namespace kvx10::host
