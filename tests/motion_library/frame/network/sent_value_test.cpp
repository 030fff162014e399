/*
 * Tests how a follower turns the position that a drive sends into one within the axis's period.
 * `start_following` prepares the follower's own base and rebase count, and each `follow_period`
 * call then updates them, so a test's calls depend on those before.
 */
#include "frame/network/sent_value.hpp"

#include <kvx10/bytes.hpp>

#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

/// What the drive sends on its first send channel.
struct SentValue : BareTest {
  std::array<std::uint8_t, 24> sent{};
  std::int32_t base = 0;
  std::uint8_t rebases = 0;

  SentValue() {
    channel.data_points->drive_to_drive = {true, 0, sizeof sent, sent.data()};
    axis.modulo.period = 360;
  }

  // Puts a whole part at byte 0 and a fraction at byte 4, as the first channel sends them, and
  // follows once.
  CyclicPosition follow(std::int32_t whole, float fraction) {
    store_le(sent, 0, whole);
    store_le(sent, 4, fraction);
    return follow_period(axis, {base, rebases}, *sent_value(axis, 0));
  }
};

TEST_F(SentValue, NothingIsSentWithoutTheDrivesSendData) {
  channel.data_points->drive_to_drive.created = false;
  EXPECT_FALSE(sent_value(axis, 0));
}

TEST_F(SentValue, APositionStaysInThePeriodAndMovesByOnePeriodACall) {
  start_following(axis, {base, rebases});
  EXPECT_EQ(follow(359, 0.5F).Integer, 359);
  const CyclicPosition wrapped = follow(360, 0.25F);
  EXPECT_EQ(wrapped.Integer, 0);
  EXPECT_FLOAT_EQ(wrapped.Real, 0.25F);
  EXPECT_EQ(base, 360);

  // Three periods on: the base follows one a call.
  EXPECT_EQ(follow(4 * 360 + 10, 0).Integer, 2 * 360 + 10);
  // The value is 1450. The call above moved the base from 360 to 720, leaving 730; this one moves
  // it to 1080, leaving 370, and the next to 1440.
  EXPECT_EQ(follow(4 * 360 + 10, 0).Integer, 360 + 10);
  EXPECT_EQ(follow(4 * 360 + 10, 0).Integer, 10);
  EXPECT_EQ(follow(4 * 360 + 10, 0).Integer, 10);
}

TEST_F(SentValue, EachFollowerTakesTheNewBaseOfTheAxis) {
  std::int32_t second_base = 0;
  std::uint8_t second_rebases = 0;
  start_following(axis, {base, rebases});
  start_following(axis, {second_base, second_rebases});
  axis.modulo.actual.base = 3600;
  // The changed count tells each follower to take the new base; one period a call would leave the
  // first at 3245.
  ++axis.rebases;
  EXPECT_EQ(follow(3600 + 5, 0).Integer, 5);
  EXPECT_EQ(follow_period(axis, {second_base, second_rebases}, {3600 + 7, 0}).Integer, 7);
}

TEST_F(SentValue, WithoutAPeriodTheSumIsScaledToUnits) {
  axis.modulo.period = 0;
  axis.modulo.set_factor(10);
  const CyclicPosition shown = follow(-1235, 0);
  EXPECT_EQ(shown.Integer, -123);
  EXPECT_FLOAT_EQ(shown.Real, -0.5F);
}

}  // namespace
}  // namespace kvx10::mc
