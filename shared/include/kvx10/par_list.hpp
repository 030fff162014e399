/// The records in which a caller hands the NC manager many parameters at once: parameter lists and
/// data blocks. Their address goes into the service block of the axis structure. They stay the
/// caller's memory, which it must leave alone until the request has ended.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/flags.hpp>
#include <kvx10/layout.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

enum class ParId : std::uint16_t;

/// A parameter's value as it travels on the cyclic channel: little-endian, from byte 0 on.
using ParValue = std::array<std::uint8_t, 6>;

/// Which kind of entry a list is made of.
enum class ParListFormat : std::uint8_t {
  Address = 0,     ///< `ParListAddressEntry`
  ShortText = 1,   ///< `ParListShortTextEntry`
  Value = 2,       ///< `ParListValueEntry`
  LongText = 3,    ///< `ParListLongTextEntry`
  Plain = 254,     ///< `ParListEntry`; the shadows are left alone.
  Shadowed = 255,  ///< `ParListEntry`; a value that the drive has confirmed goes to its shadow.
};

struct ParListAddressEntry {
  ParId par_id{};
  std::uint16_t reserved = 0;
  Ptr32<void> value;  ///< As many bytes as the ParID's data type has.
};
KVX10_ASSERT_SIZE(ParListAddressEntry, 8);

struct ParListValueEntry {
  ParId par_id{};
  ParValue value{};
};
KVX10_ASSERT_SIZE(ParListValueEntry, 8);

template <std::size_t capacity>
struct ParListTextEntry {
  ParId par_id{};
  std::array<char, capacity> text{};  ///< Terminated inside the field.
};
using ParListShortTextEntry = ParListTextEntry<10>;
using ParListLongTextEntry = ParListTextEntry<14>;
KVX10_ASSERT_SIZE(ParListShortTextEntry, 12);
KVX10_ASSERT_SIZE(ParListLongTextEntry, 16);

struct ParListEntry {
  ParId par_id{};
  ParValue value{};
  Ptr32<void> shadow;  ///< The sender's copy of what the drive holds; may be null.
  std::uint32_t shadow_length = 0;
};
KVX10_ASSERT_SIZE(ParListEntry, 16);

/// The size of one entry; 0 for a format that does not exist.
constexpr std::size_t entry_size(ParListFormat format) {
  switch (format) {
    case ParListFormat::Address: return sizeof(ParListAddressEntry);
    case ParListFormat::ShortText: return sizeof(ParListShortTextEntry);
    case ParListFormat::Value: return sizeof(ParListValueEntry);
    case ParListFormat::LongText: return sizeof(ParListLongTextEntry);
    case ParListFormat::Plain:
    case ParListFormat::Shadowed: return sizeof(ParListEntry);
  }
  return 0;
}

enum class ParListFlag : std::uint16_t {
  /// The list starts a movement: a stop cancels it, and its last entry is sent only when all the
  /// others have been confirmed.
  Movement = 0x4000,
  /// The last `held_back` entries are sent only when all the others have been confirmed.
  HoldBack = 0x8000,
};

/// The header of a list of parameters to write or to read.
struct ParList {
  // The outcome, cleared when the action is accepted.
  std::uint16_t transferred = 0;  ///< The number of entries; written only with `done`.
  std::uint16_t reserved_2 = 0;
  bool done = false;
  std::uint8_t reserved_5 = 0;
  bool error = false;      ///< The reason stands in the error records of the axis.
  bool cancelled = false;  ///< A movement list was dropped because the movement was stopped.

  std::uint32_t reserved_8 = 0;
  std::uint32_t length = 0;  ///< Of the entries, in bytes.
  Ptr32<void> entries;
  std::array<std::uint8_t, 12> reserved_20{};
  std::uint16_t held_back = 0;
  Flags<ParListFlag> flags;
  ParListFormat format = ParListFormat::Address;
  std::array<std::uint8_t, 7> reserved_37{};

  constexpr bool ended() const { return done || error || cancelled; }
};
KVX10_ASSERT_SIZE(ParList, 44);
KVX10_ASSERT_OFFSET(ParList, done, 4);
KVX10_ASSERT_OFFSET(ParList, error, 6);
KVX10_ASSERT_OFFSET(ParList, length, 12);
KVX10_ASSERT_OFFSET(ParList, held_back, 32);
KVX10_ASSERT_OFFSET(ParList, format, 36);

enum class DatBlockFlag : std::uint16_t { NoIndexTest = 0x0001 };

/// A request to transfer a cam profile, a parameter sequence or a parameter table, or to start a
/// parameter sequence.
struct DatBlockUser {
  // The outcome, cleared when the action is accepted.
  std::uint32_t transferred = 0;  ///< Bytes sent.
  bool sequence_done = false;     ///< The drive has run the sequence to its end.
  bool done = false;              ///< The transfer has ended well.
  bool error = false;             ///< The reason stands in the error records of the axis.
  std::uint8_t reserved_7 = 0;
  std::uint32_t data_object_id = 0;  ///< Of an uploaded table.

  std::uint32_t length = 0;  ///< Of `data`, in bytes.
  Ptr32<void> data;
  std::array<char, 12> name{};  ///< A data object to use in place of `data`.
  std::uint16_t index = 0;      ///< Of the cam profile or the sequence on the drive.
  Flags<DatBlockFlag> flags;
  std::uint16_t format = 0;  ///< Of a sequence's entries: a `ParListFormat`.
  std::array<std::uint8_t, 6> reserved_38{};
};
KVX10_ASSERT_SIZE(DatBlockUser, 44);
KVX10_ASSERT_OFFSET(DatBlockUser, done, 5);
KVX10_ASSERT_OFFSET(DatBlockUser, length, 12);
KVX10_ASSERT_OFFSET(DatBlockUser, name, 20);
KVX10_ASSERT_OFFSET(DatBlockUser, index, 32);
KVX10_ASSERT_OFFSET(DatBlockUser, format, 36);

}  // namespace kvx10
