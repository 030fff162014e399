#include "core/trace/trace_ring.hpp"

#include <vector>

#include <gtest/gtest.h>

#include <kvx10/ptr32.hpp>

namespace kvx10::nc {
namespace {

struct Ring : TraceRing {
  explicit Ring(std::uint32_t records) : memory(buffer_size(2, records)) {
    lay_out(memory, 2, records, 0x3140);
  }
  void write(std::uint32_t count) {
    while (count-- != 0) append({.code = ++written});
  }
  [[nodiscard]] Bytes header() const { return Bytes{memory}.subspan(24 + 2 * 12); }

  std::vector<std::uint8_t> memory;
  std::uint32_t written = 0;
};

TEST(TraceRing, TheBufferDescribesItself) {
  Ring ring{65535};
  ring.set_running(true);
  ring.write(3);
  EXPECT_EQ(Ptr32<void>::from_word(load_le<std::uint32_t>(ring.memory)).get(),
            ring.header().data());
  EXPECT_EQ(load_le<std::uint16_t>(ring.memory, 4), 2);
  EXPECT_EQ(load_be<std::uint32_t>(ring.memory, 8), 0xBD378635);
  EXPECT_EQ(load_le<std::uint32_t>(ring.memory, 20), 0x3140'8000U);
  EXPECT_EQ(load_le<std::uint16_t>(ring.header(), 0), 3);
  EXPECT_EQ(load_le<std::uint16_t>(ring.header(), 2), 65535);
  EXPECT_EQ(ring.header()[4], 1);
  EXPECT_EQ(ring.header().size(), 16 + 65535 * 20U);

  Ring long_ring{65536};
  long_ring.write(65535);
  EXPECT_EQ(load_le<std::uint32_t>(long_ring.header(), 16), 65535U);
  EXPECT_EQ(load_le<std::uint32_t>(long_ring.header(), 20), 65536U);
  EXPECT_EQ(long_ring.header().size(), 28 + 65536 * 20U);
}

TEST(TraceRing, AWrapKeepsTheRecordsBeforeTheStartIndex) {
  for (const std::uint32_t size : {10, 65535, 65536}) {
    Ring ring{size};
    ring.set_start_index(4);
    ring.write(size - 1);
    EXPECT_FALSE(ring.wrapped());
    ring.write(2);
    EXPECT_TRUE(ring.wrapped());
    EXPECT_EQ(ring.records()[3].code, 4U);
    EXPECT_EQ(ring.records()[4].code, size + 1);
  }
}

TEST(TraceRing, NothingIsWrittenBehindTheRing) {
  Ring ring{3};
  ring.set_start_index(3);
  ring.write(5);
  EXPECT_EQ(ring.records()[2].code, 5U);

  Ring empty{0};
  empty.set_start_index(1);
  empty.write(1);
  EXPECT_EQ(empty.write_index(), 0U);
}

}  // namespace
}  // namespace kvx10::nc
