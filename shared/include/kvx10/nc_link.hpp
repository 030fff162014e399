// The table through which a commissioning tool finds every NC object and takes axes over.
//
// The manager builds it once and publishes its address in `NcPublicStatus::link_table`. The tool
// then writes the command area of an object's structure (`NcLinkArea`, `NcTest`) and reads the
// results there; the copy of an axis structure that it tests on is named by
// `NcTest::test_structure`.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/layout.hpp>
#include <kvx10/nc_object.hpp>
#include <kvx10/nc_status.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

/// An address word as two halves, the low one first, for a place that is not 4-byte aligned. The
/// four bytes read as the word of a `Ptr32`.
struct SplitAddress {
  std::uint16_t low = 0;
  std::uint16_t high = 0;

  void set(Ptr32<const void> address) {
    low = static_cast<std::uint16_t>(address.word());
    high = static_cast<std::uint16_t>(address.word() >> 16);
  }
  [[nodiscard]] constexpr std::uint32_t word() const {
    return std::uint32_t{high} << 16 | std::uint32_t{low};
  }
  template <class T>
  [[nodiscard]] T* as() const {
    return Ptr32<T>::from_word(word()).get();
  }
};
KVX10_ASSERT_SIZE(SplitAddress, 4);

/// Follows the table's address in `NcPublicStatus`, so that a tool can tell it from other data.
inline constexpr std::array<std::uint16_t, 2> nc_link_signature{0xBA98, 0xFEDC};

/// The table begins with this; the entries follow at once.
struct NcLinkHeader {
  NcStatus error;  ///< `NcStatus::LinkMessageRefused` when the idle task could not be told.
  std::uint16_t fifo_status;
  std::uint16_t version;   ///< Of the NC manager.
  NcStatus startup_error;  ///< `NcStatus::StartupError`, or `Ok`.
  std::uint16_t count;     ///< Of the entries.
};
KVX10_ASSERT_LAYOUT(NcLinkHeader, 10, (error, 0), (fifo_status, 2), (version, 4),
                    (startup_error, 6), (count, 8));

/// One NC object, in the order of the manager's object array.
struct NcLinkEntry {
  NcObjectType type;
  std::uint8_t node;
  std::uint8_t channel;  ///< Counted from 0.
  std::uint8_t interface_index;
  std::uint8_t reserved;
  std::uint16_t interface_word;  ///< Of the drive: 0x8001 POWERLINK, 0x8081 software drive.
  NcStatus init_error;           ///< `NcStatus::StartupError` when the drive will never start.
  SplitAddress structure;        ///< The application structure when the table was built.
  std::array<char, 10> name;     ///< From the deployment; cut to fit.
};
KVX10_ASSERT_LAYOUT(NcLinkEntry, 24, (type, 0), (node, 2), (channel, 3), (interface_index, 4),
                    (interface_word, 6), (init_error, 8), (structure, 10), (name, 14));

/// The values of `NcLinkArea::command` and `NcLinkArea::state`.
namespace nc_link {
inline constexpr std::uint16_t exclusive_on = 1;
inline constexpr std::uint16_t exclusive_off = 2;
inline constexpr std::uint16_t failed = 0xFFFF;  ///< A command, or an action request to repeat.

inline constexpr std::uint16_t state_on = 1;
inline constexpr std::uint16_t state_off = 2;
inline constexpr std::uint16_t state_switching = 3;
}  // namespace nc_link

}  // namespace kvx10
