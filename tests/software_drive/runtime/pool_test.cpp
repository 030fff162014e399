/*
 * Checks how the pool divides the segments of 61440 bytes that it takes from the platform
 * services, whose list of allocations shows how many it has.
 */
#include "runtime/pool.hpp"

#include <gmock/gmock.h>

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

class Pool : public testing::Test {
 protected:
  Pool() { pool.init(services, 61440); }
  std::size_t segments() const { return services.allocations.size(); }

  BenchServices services;
  gdv::Pool pool;
};

// Two blocks of 30000 bytes share the first segment and a third needs another. Requests for
// nothing or for more than a segment fail without taking one, and after a refusal by the platform
// the same request can succeed.
TEST_F(Pool, GrowsByASegmentWhenARequestDoesNotFit) {
  EXPECT_TRUE(pool.allocate(30000) && pool.allocate(30000));
  EXPECT_FALSE(pool.allocate(0) || pool.allocate(61441));
  EXPECT_EQ(segments(), 1U);
  EXPECT_TRUE(pool.allocate(30000));
  EXPECT_EQ(segments(), 2U);

  services.refused_allocation = 2;
  EXPECT_FALSE(pool.allocate(61440));
  EXPECT_TRUE(pool.allocate(61440));
}

TEST_F(Pool, ReusesFreedNeighboursAsOneClearedBlock) {
  const auto first = pool.allocate_array<std::uint8_t>(13);
  const auto second = pool.allocate_array<std::uint8_t>(13);
  const auto kept = pool.allocate_array<std::uint8_t>(1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.data()) % 8, 0U);
  first[0] = second[0] = kept[0] = 0xFF;
  pool.free(second.data());
  pool.free(first.data());
  // An address that is not the start of a block is ignored, so `kept` must survive.
  pool.free(kept.data() + 1);

  const auto merged = pool.allocate_array<std::uint8_t>(40);
  EXPECT_EQ(merged.data(), first.data());
  EXPECT_THAT(merged, testing::Each(0));
  EXPECT_EQ(kept[0], 0xFF);
}

}  // namespace
}  // namespace kvx10::test
