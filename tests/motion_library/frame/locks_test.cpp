/*
 * Exercises the locks of an axis on bare axes, where a test sets the NC manager's reply in
 * `answer` and finds what was sent to it in `actions`. Locks with a key write it into the caller's
 * byte and open only for the key that is current. The plain lock has no key, so there the guard
 * has to remember whether it got the lock.
 */
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

struct Locks : BareTest {};

TEST_F(Locks, APlainLockHasOneHolderAndSurvivesASurplusUnlock) {
  EXPECT_FALSE(unlockMcObj(axis));
  {
    const McObjLock first{axis};
    EXPECT_TRUE(first);
    EXPECT_FALSE(McObjLock{axis});
    EXPECT_FALSE(lockMcObj(axis)) << "the refused guard must not have freed it";
  }
  EXPECT_TRUE(lockMcObj(axis));
}

TEST_F(Locks, AUsedKeyNeverOpensTheLockAgain) {
  std::uint8_t former = 0;
  ASSERT_TRUE(lockMcObjParArray(axis, former));
  ASSERT_TRUE(unlockMcObjParArray(axis, former));
  // 600 turns pass the 255 nonzero values of a byte more than twice, so a `former` that kept its
  // value could match a later key.
  for (int turn = 0; turn < 600; ++turn) {
    std::uint8_t key = 0;
    ASSERT_TRUE(lockMcObjParArray(axis, key));
    ASSERT_NE(key, 0);
    ASSERT_FALSE(unlockMcObjParArray(axis, former));
    ASSERT_TRUE(unlockMcObjParArray(axis, key));
  }
}

TEST_F(Locks, TheHolderOfTheSendLockGetsANewKey) {
  std::uint8_t key = 0, other = 0;
  ASSERT_TRUE(lockPositionSend(axis, key));
  std::uint8_t old = key;
  EXPECT_FALSE(lockPositionSend(axis, other));
  EXPECT_TRUE(lockPositionSend(axis, key));
  EXPECT_FALSE(unlockPositionSend(axis, old));
  EXPECT_TRUE(unlockPositionSend(axis, key));
}

TEST_F(Locks, OnCanTheChannelLocksAreTheNetworks) {
  move_to_can();
  std::uint8_t key = 0, other = 0;
  ASSERT_TRUE(lockPositionReceive(axes[0], key));
  EXPECT_FALSE(lockPositionReceive(axes[1], other));
}

TEST_F(Locks, OnlyItsHolderClearsTheModeOfAShift) {
  std::uint8_t phasing = 0, offset = 0, other = 0;
  ASSERT_TRUE(lockShiftFB(axis, phasing, FbId::Phasing));
  EXPECT_FALSE(lockShiftFB(axis, other, FbId::QxPhasing));
  EXPECT_TRUE(lockShiftFB(axis, offset, FbId::OffsetZone));
  axis.phase_shift.mode = 3;
  // `other` belongs to the request refused above, so the mode has to stay.
  unlockShiftFB(axis, other, FbId::QxPhasing);
  EXPECT_EQ(axis.phase_shift.mode, 3);
  unlockShiftFB(axis, phasing, FbId::Phasing);
  EXPECT_EQ(axis.phase_shift.mode, 0);
}

TEST_F(Locks, AStopWaitsForTheOneBeforeAndFreesTheLockWhenRefused) {
  StopRequest& stop = drives[0].extension.stop;
  stop.busy = true;
  EXPECT_FALSE(send_stop(axis, StopMode::SwitchOff, 0, FbId::Power));
  EXPECT_TRUE(actions.empty());

  stop.busy = false;
  // A refused stop has to give its lock back, or the next `send_stop` would fail too.
  answer = NcStatus::Busy;
  EXPECT_FALSE(send_stop(axis, StopMode::SwitchOff, 0, FbId::Power));
  answer = NcStatus::Ok;
  EXPECT_TRUE(send_stop(axis, StopMode::WithDeceleration, 500, FbId::Stop));
  EXPECT_EQ(stop.deceleration, 500);
  EXPECT_FALSE(LockStopConfig(axis)) << "it is the NC manager's to free";
}

}  // namespace
}  // namespace kvx10::mc
