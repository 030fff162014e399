// Watches what the software drives and the simulated ones are sent on their parameter channels.
#pragma once

#include <bit>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include <kvx10/drive_frames.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::test {

struct DriveWrite {
  ParId par_id{};
  std::int32_t value = 0;  ///< Its first four bytes; those beyond the parameter's width are 0.
  unsigned node = 1;

  [[nodiscard]] float real() const { return std::bit_cast<float>(value); }
  friend bool operator==(const DriveWrite&, const DriveWrite&) = default;
};

std::ostream& operator<<(std::ostream& out, const DriveWrite& write);

class DriveWriteWatch {
 public:
  /// Appends the writes that are new. A channel carries one in a cycle, so call it in every cycle.
  void collect(std::vector<DriveWrite>& writes);

 private:
  std::map<const CycParSlot*, std::uint8_t> seen_counters_;
};

}  // namespace kvx10::test
