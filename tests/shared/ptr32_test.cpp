/*
 * Checks that 32-bit words stand for full addresses and lead back to them. An address is split
 * into a window, entered in a shared table when first encoded, and an offset within it.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/ptr32.hpp>

namespace kvx10 {
namespace {

TEST(Ptr32, StackHeapAndStaticAddressesSurviveAndAlwaysGiveTheSameWord) {
  static int in_static_data;
  int on_stack = 0;
  const auto on_heap = std::make_unique<int>();
  for (int* address : {&in_static_data, &on_stack, on_heap.get()}) {
    const Ptr32<int> pointer = address;
    EXPECT_EQ(pointer.get(), address);
    // The pointee type plays no part in the word, so pointers of different types can be compared
    // by it.
    EXPECT_EQ(Ptr32<const void>{address}.word(), pointer.word());
  }
}

TEST(Ptr32, ABufferMayCrossTheEdgeOfAWindow) {
  std::vector<char> buffer(3 << 20);
  const Ptr32<char> start = buffer.data();
  EXPECT_EQ(&start.get()[buffer.size() - 1], &buffer.back());
  // The odd step makes the offsets differ from window to window.
  for (std::size_t i = 0; i < buffer.size(); i += 4093) {
    ASSERT_EQ(Ptr32<char>{&buffer[i]}.get(), &buffer[i]);
  }
}

TEST(Ptr32, AnIssuedWordIsTheOnlyWordOfItsAddress) {
  std::vector<char> buffer(3 << 20);
  // One address per window is enough to have the window entered in the table.
  for (std::size_t i = 0; i < buffer.size(); i += std::size_t{1} << platform::window_offset_bits) {
    (void)Ptr32<char>{&buffer[i]};
  }
  std::size_t windows = 0;
  for (std::uint32_t window = 1; window < platform::window_count; ++window) {
    // A base of 0 marks an entry not yet in use. The windows of earlier encodings are checked
    // along with those of the buffer.
    if (platform::window_bases[window].load() == 0) continue;
    ++windows;
    for (const std::uint32_t offset : {0U, 0x12345U, platform::window_offset_mask}) {
      const std::uint32_t word = window << platform::window_offset_bits | offset;
      ASSERT_EQ(platform::encode_address(platform::decode_address(word)), word) << window;
    }
  }
  EXPECT_GE(windows, 3U);
}

TEST(Ptr32, AWordThatWasNeverIssuedIsNull) {
  EXPECT_EQ(Ptr32<int>{static_cast<int*>(nullptr)}.word(), 0U);
  for (const std::uint32_t word : {0U, 1234U, 0xFFE01234U, 0xFFFFFFFFU}) {
    EXPECT_EQ(Ptr32<int>::from_word(word).get(), nullptr) << word;
    EXPECT_TRUE(Ptr32<int>::from_word(word) == nullptr) << word;
  }
}

TEST(Ptr32DeathTest, AFullTableIsFatal) {
  const auto exhaust = [] {
    // Window 0 is left out because its addresses include null. The addresses are merely encoded,
    // not accessed.
    for (std::uintptr_t window = 1; window <= platform::window_count; ++window) {
      platform::encode_address(reinterpret_cast<void*>(window << platform::window_offset_bits));
    }
  };
  // The death test runs this in a child process, so the table of the other tests is not filled up.
  EXPECT_DEATH(exhaust(), "address windows");
}

}  // namespace
}  // namespace kvx10
