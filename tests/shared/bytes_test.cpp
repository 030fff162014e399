/*
 * Checks reading, writing and text fields at the ends of their buffers, and the CRC-32 over a
 * known text.
 */
#include <gmock/gmock.h>

#include <kvx10/bytes.hpp>
#include <kvx10/crc32.hpp>

namespace kvx10 {
namespace {

using testing::ElementsAre;

TEST(Bytes, AReaderGivesZerosBeyondTheEndAndRemembersIt) {
  const std::uint8_t data[] = {0x31, 0x40, 0x31, 0x40, 7};
  ByteReader reader{data};
  EXPECT_EQ(reader.le<std::uint16_t>(), 0x4031);
  EXPECT_EQ(reader.be<std::uint16_t>(), 0x3140);
  EXPECT_TRUE(reader.ok());
  // One byte is left of the four, and the missing upper ones count as zero.
  EXPECT_EQ(reader.le<std::uint32_t>(), 7U);
  reader.seek(0);
  EXPECT_FALSE(reader.ok());
  // Offset plus size would wrap round to 2, which a simple sum would take for a valid end.
  EXPECT_EQ(load_le<std::uint32_t>(data, SIZE_MAX - 1), 0U);
}

TEST(Bytes, AWriterStopsAtTheEnd) {
  std::array<std::uint8_t, 6> data{9, 9, 9, 9, 9, 9};
  ByteWriter writer{MutableBytes{data}.first(5)};
  // The text fills its two bytes with a zero, so three remain for a number of four. The sixth byte
  // lies outside the writer and keeps its 9.
  writer.text("a", 2).be(std::uint32_t{0x01020304});
  EXPECT_FALSE(writer.ok());
  EXPECT_THAT(data, ElementsAre('a', 0, 1, 2, 3, 9));
}

TEST(Bytes, ATextIsCutToItsFieldAndAlwaysTerminated) {
  char field[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(text_of(field), "wxyz");
  set_text(field, "Feeder");
  EXPECT_THAT(field, ElementsAre('F', 'e', 'e', 0));
}

TEST(Crc32, GivesTheStandardCheckValue) {
  EXPECT_EQ(crc32(bytes_of_text("123456789")), 0xCBF43926);
}

}  // namespace
}  // namespace kvx10
