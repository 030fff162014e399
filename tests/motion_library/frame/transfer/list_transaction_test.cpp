/*
 * Works the parameter list of an axis and the pool of drive function blocks directly, with the
 * test playing the NC manager's part. A ListTransaction takes the list's lock for a key, collects
 * entries and sends them; poll_list with the same key then tells whether the transfer runs, is
 * done or has failed. Claims pick function block numbers by type, user and owner, and the
 * parameter that creates a block travels in such a list. The tests share one axis and its list, so
 * a transfer has to be ended, by confirm_list or by a flag in the header, before the next one can
 * go out.
 */
#include <gmock/gmock.h>

#include "frame/dfb/resources.hpp"
#include "frame/dfb/shift_reset.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using test::Outcome;
using testing::ElementsAre;

struct Lists : BareTest {
  // Stands for the holder of the list's lock: the transaction and the later poll must be given the
  // same key, or the poll can't claim the outcome.
  std::uint8_t key = 0;

  // False means either that the list couldn't be taken or that sending was refused. The
  // transaction object is gone on return, but after a successful send the lock stays with the key
  // until the transfer is polled to its end or the key is unlocked.
  bool send_one() {
    ListTransaction list{axis, key};
    if (!list) return false;
    list.add(ParId::UserInteger1, 7);
    return list.send(FbId::Halt);
  }
};

TEST_F(Lists, HoldOnlyWhatDiffersFromTheShadows) {
  axis.basis_shadows.positive_speed = 100;
  ListTransaction list{axis, key};
  ASSERT_TRUE(list);
  // 100 equals the shadow, so nothing is entered. The next call differs from its shadow and
  // becomes entry 0; add_shadowed enters its value even though it is equal, as entry 1; the move
  // follows as entry 2.
  EXPECT_FALSE(list.add_if_changed(AxisPar::PositiveSpeed, 100, axis.basis_shadows.positive_speed));
  EXPECT_TRUE(list.add_if_changed(AxisPar::PeriodDirection, 3, axis.shadows.period_direction));
  EXPECT_TRUE(list.add_shadowed(AxisPar::PositiveSpeed, 100, axis.basis_shadows.positive_speed));
  list.add(AxisPar::StartAbsoluteMove, -2, std::uint8_t{1});
  ASSERT_TRUE(list.send(FbId::MoveAbsolute, {.movement = true}));

  const auto& entries = axis.list.entries;
  EXPECT_EQ(entries[0].shadow.get(), &axis.shadows.period_direction);
  EXPECT_EQ(entries[0].shadow_length, 1);
  // -2 as a little-endian 32-bit number is FE FF FF FF; the extra byte 1 follows it, and the last
  // byte stays 0.
  EXPECT_EQ(entries[2].value, (ParValue{0xFE, 0xFF, 0xFF, 0xFF, 1, 0}));
  EXPECT_EQ(entries[2].shadow, nullptr);
  EXPECT_EQ(axis.list.header.length, 48);
  EXPECT_EQ(axis.list.header.format, ParListFormat::Shadowed);
  EXPECT_EQ(axis.list.header.flags, ParListFlag::Movement);
}

TEST_F(Lists, WaitForTheListTheSetupAndTheLocks) {
  std::uint8_t other = 0;
  ASSERT_TRUE(axis.setup_semaphore.lock(other));
  EXPECT_FALSE(send_one());
  axis.setup_semaphore.unlock(other);
  {
    // The lock ends with this scope; otherwise the sends below would fail for this reason and not
    // for the one they are meant to show.
    const McObjLock lock{axis};
    EXPECT_FALSE(send_one());
  }
  // Now the lock can be had and the sending itself is refused, so the transaction has to give the
  // lock back on its own.
  answer = NcStatus::NotReady;
  EXPECT_FALSE(send_one());
  EXPECT_FALSE(axis.list.lock.is_held()) << "no way out may keep the lock";

  answer = NcStatus::Ok;
  ASSERT_TRUE(send_one());
  EXPECT_EQ(poll_list(axis, key), Transfer::Running);
  // Gives up the lock while the transfer still runs. A free lock isn't enough for the next sender:
  // the header must also show that the manager has finished with the list, here by its cancelled
  // flag.
  unlockMcObjParArray(axis, key);
  EXPECT_FALSE(send_one()) << "the NC manager still has the list that was left behind";
  axis.list.header.cancelled = true;
  EXPECT_TRUE(send_one());
}

TEST_F(Lists, OneThatIsTooLongFailsWithoutBeingSent) {
  {
    ListTransaction list{axis, key};
    // The loop includes its upper bound, so it adds one entry more than the list holds. The
    // overflow isn't reported by add or send; it shows up as a failed transfer at the poll.
    for (std::size_t count = 0; count <= AxisParList::capacity; ++count) list.add(ParId{1}, 0);
    EXPECT_TRUE(list.send(FbId::Halt));
  }
  EXPECT_EQ(poll_list(axis, key), Transfer::Failed);
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(axis.list.reads[0].par_id, ParId::None);
}

TEST_F(Lists, ABlockThatHasLostTheLockDoesNotTakeAnothersOutcome) {
  ASSERT_TRUE(send_one());
  // Takes the lock away from the key while its list is under way. The transfer then succeeds, but
  // that success no longer belongs to this key.
  axis.list.lock.clear();
  confirm_list(axis);
  EXPECT_EQ(poll_list(axis, key), Transfer::Failed);
}

TEST_F(Lists, AnObjectInTheHandsOfAToolTakesNoAction) {
  // The flag makes the action end with Busy before anything is passed on, and a null object is
  // turned away just as early.
  drives[0].object.flags.set(NcObjFlag::TestExclusive);
  EXPECT_EQ(McNcaction(&drives[0].object, kvx10::actions::stop, FbId::Stop), NcStatus::Busy);
  EXPECT_EQ(McNcaction(nullptr, kvx10::actions::stop, FbId::Stop), NcStatus::InvalidHandle);
  EXPECT_TRUE(actions.empty());
}

struct FunctionBlocks : Lists {
  std::uint16_t index = 0;

  ErrorCode claim(const DfbClaim& what) { return error_of(claim_dfb(axis, what, index)); }
};

TEST_F(FunctionBlocks, AreHandedOutFromTheTopAndFoundAgain) {
  // Numbers run from 0 to 7 and are handed out from the top: three blocks take 5 to 7, and index
  // is the lowest of them. Six more don't fit into the five left, while two take 3 and 4.
  EXPECT_EQ(claim({DfbType::Curve, FbId::LimitLoadCam, 3}), ErrorCode::None);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(claim({DfbType::Curve, FbId::CamDwell, 6}), ErrorCode::DfbNotAvailable);
  EXPECT_EQ(claim({DfbType::Curve, FbId::CamDwell, 2}), ErrorCode::None);
  EXPECT_EQ(index, 3);
  // The same user asking for the same count gets its earlier blocks back. Asking for 3 where it
  // holds 2 is a count error, not a second claim.
  EXPECT_EQ(claim({DfbType::Curve, FbId::LimitLoadCam, 3}), ErrorCode::None);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(claim({DfbType::Curve, FbId::CamDwell, 3}), ErrorCode::DfbCountNotAvailable);
  EXPECT_EQ(claim({DfbType::Var, FbId::CamDwell, 9}), ErrorCode::DfbCountNotAvailable);
  EXPECT_EQ(claim({DfbType{21}, FbId::CamDwell}), ErrorCode::DfbTypeInvalid);

  // CamIn holds nothing itself, but CamDwell is named in its family, so it is given the two blocks
  // from 3 on that CamDwell has.
  constexpr FbId family[] = {FbId::GearIn, FbId::CamDwell};
  EXPECT_EQ(claim({DfbType::Curve, FbId::CamIn, 2, nullptr, family}), ErrorCode::None);
  EXPECT_EQ(index, 3);
}

TEST_F(FunctionBlocks, OwnersGetTheirOwnUntilTheNumbersRunOut) {
  std::uint8_t first = 0, second = 0, third = 0;
  // Leaves numbers for just two more owners. The third is refused on the second attempt as well,
  // so the counter doesn't run over and hand out a number already in use, and the first owner
  // still finds its block.
  channel.dfb.last_owner = 252;
  ASSERT_EQ(claim({DfbType::Latch, FbId::TouchProbe, 1, &first}), ErrorCode::None);
  ASSERT_EQ(claim({DfbType::Latch, FbId::TouchProbe, 1, &second}), ErrorCode::None);
  EXPECT_EQ(index, 6);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(claim({DfbType::Latch, FbId::TouchProbe, 1, &third}), ErrorCode::DfbNotAvailable);
  }
  EXPECT_EQ(claim({DfbType::Latch, FbId::TouchProbe, 1, &first}), ErrorCode::None);
  EXPECT_EQ(index, 7);
}

TEST_F(FunctionBlocks, AreCreatedUntilTheDriveHasConfirmedIt) {
  ASSERT_EQ(claim({DfbType::Cmp, FbId::EventMoveAbsolute}), ErrorCode::None);
  // True only if the block still has to be created and the list went out. It reads index when
  // called, so the claim above has to succeed first.
  const auto creates = [&] {
    ListTransaction list{axis, key};
    return list.create_once(Dfb{index}[DfbPar::CmpMode]) && list.send(FbId::EventMoveAbsolute);
  };
  ASSERT_TRUE(creates());
  EXPECT_THAT(sent_list(axis), ElementsAre(DriveWrite{ParId::CreateFunctionBlock, 0x9227}));
  // The drive has refused the creation, so the block must not be marked as created: the next
  // attempt has to send it again.
  axis.list.header.error = true;
  ASSERT_EQ(poll_list(axis, key), Transfer::Failed);

  ASSERT_TRUE(creates());
  confirm_list(axis);
  ASSERT_EQ(poll_list(axis, key), Transfer::Done);
  EXPECT_FALSE(creates());
}

TEST_F(FunctionBlocks, ANewCouplingResetsOnlyTheShiftsThatDoNotOutlastOne) {
  // The order of the claims sets the numbers: Offset gets 7 and QxPhasing 6. Hence the single
  // write below goes to 0x8C08 + 6 = 0x8C0E, the parameter of the phase shift.
  ASSERT_EQ(claim({DfbType::Mpgen, FbId::Offset}), ErrorCode::None);
  ASSERT_EQ(claim({DfbType::Mpgen, FbId::QxPhasing}), ErrorCode::None);
  // With this mode the offset shift outlasts a new coupling, so it is neither written nor marked
  // as reset.
  axis.offset_shift.mode = 2;
  ListTransaction list{axis, key};
  ASSERT_TRUE(ResetPhaseAndOffsetShift(axis, list) && list.send(FbId::GearIn));
  EXPECT_THAT(sent_list(axis), ElementsAre(DriveWrite{ParId{0x8C08 + 6}, 0}));
  EXPECT_TRUE(axis.phase_shift.was_reset);
  EXPECT_FALSE(axis.offset_shift.was_reset);
}

}  // namespace
}  // namespace kvx10::mc
