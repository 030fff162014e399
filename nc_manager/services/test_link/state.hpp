/// What the manager keeps of the test link of a commissioning tool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kvx10/axis.hpp>
#include <kvx10/nc_link.hpp>

namespace kvx10::nc {

struct NcObj;

/// At most so many axes are taken over at the same time, one test copy each.
inline constexpr std::size_t link_buffer_count = 10;

enum class LinkSwitch : std::uint8_t { None = 0, ToTestCopy = 1, ToApplication = 2 };

/// Of one NC object.
struct ObjectLink {
  /// The test copy while the object works on the application's structure, and that structure while
  /// it works on the copy.
  void* other_structure = nullptr;
  LinkSwitch requested = LinkSwitch::None;  ///< The NC task makes it at the begin of a cycle.
  std::uint32_t since_ticks = 0;            ///< A test without copy began or ends.
};

/// Of the manager: the table and the test copies, and where the poll stands.
struct NcLink {
  NcLinkHeader* header = nullptr;  ///< Null until there is a table.
  std::span<NcLinkEntry> entries;
  /// The command area of each entry's object in the structure that it works on now, which the
  /// poll reads without going through the objects.
  std::span<NcLinkArea*> areas;
  std::span<KVX10AXIS_typ> buffers;
  std::array<bool, link_buffer_count> buffer_in_use{};

  std::size_t next = 0;  ///< The object that the poll looks at first.
  NcObj* selected = nullptr;
  bool command_posted = false;  ///< The idle task has the selected object's command.
};

}  // namespace kvx10::nc
