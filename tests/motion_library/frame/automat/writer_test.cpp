/*
 * Checks which entries the automat writer puts into an axis's parameter list, without a drive. The
 * writer compares each setting with the shadow of the drive's values, leaves out what is unchanged
 * or not permitted, and adds index entries where the drive must be told which state or event is
 * meant. The tests set up the shadow, call the writer and read the raw entries back in order. The
 * last ones cover the list's limit, its lock over several calls and the checks made before a start
 * or a reprogramming.
 */
#include "frame/automat/writer.hpp"

#include <gmock/gmock.h>

#include "frame/automat/owner.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using testing::ElementsAre;
using testing::IsEmpty;

struct AutomatWriting : BareTest {
  ListWriter list{axis};

  AutomatWriter writer(AutWriteOptions options = {}) { return {axis, list, options}; }

  // Reads the list as it is being built, before any send. The values are stored in little-endian
  // order and read as int32 whatever their type.
  [[nodiscard]] std::vector<DriveWrite> entries() const {
    std::vector<DriveWrite> made;
    for (std::size_t index = 0; index < list.size(); ++index) {
      const ParListEntry& entry = axis.list.entries[index];
      made.push_back({entry.par_id, load_le<std::int32_t>(entry.value)});
    }
    return made;
  }
};

TEST_F(AutomatWriting, IndexEntriesGoJustBeforeTheFirstEntryThatTheyAddress) {
  AutomatWriter program = writer();
  program.state(1, AxisPar::AutomatMasterFactor, 1);  // The template has it already.
  // A default slot equals the shadow, so neither its fields nor the index entries for state 2 and
  // event 3 appear.
  program.event(2, 3, AutSlot{});
  program.state(1, AxisPar::AutomatCamIndex, AutProfile::Linear);
  program.state(1, AxisPar::AutomatSlaveFactor, 2000);
  // Only the type is written. The next state 0 is in the shadow already, and state 1 is still the
  // addressed one, so the event index is enough.
  program.event(1, 0, {.type = AutEventType::EndOfState, .next_state = 0});
  program.event(1, 0, AxisPar::AutomatNextState, 2);
  program.state(0, AxisPar::AutomatStateMaster, ParId{584});
  program.relative_start_position(2, 0);
  program.relative_start_position(3, 100);
  EXPECT_THAT(
      entries(),
      ElementsAre(
          DriveWrite{ParId::AutomatStateIndex, 1}, DriveWrite{ParId::AutomatCamIndex, 0xFFFF},
          DriveWrite{ParId::AutomatSlaveFactor, 2000}, DriveWrite{ParId::AutomatEventIndex, 0},
          DriveWrite{ParId::AutomatEventType, 12}, DriveWrite{ParId::AutomatNextState, 2},
          DriveWrite{ParId::AutomatStateIndex, 0}, DriveWrite{ParId::AutomatStateMaster, 584},
          DriveWrite{ParId::AutomatRelativeStartIndex, 3},
          DriveWrite{ParId::AutomatRelativeStartPosition, 100}));
  // A value entry also carries the address of its field in the shadow, which ties the drive's
  // parameter to the right state or array element.
  EXPECT_EQ(axis.list.entries[1].shadow.get(), &axis.automat.states[1].cam_index);
  EXPECT_EQ(axis.list.entries[9].shadow.get(), &axis.automat.global.relative_start_positions[3]);
}

TEST_F(AutomatWriting, ARunningAutomatGetsNoEntryThatTheDriveRefusesThen) {
  // `running` outranks Force::Always: the state's master, the compensation mode, the start event
  // mode and the event's type are dropped even when forced. The event's action and next state
  // still go out.
  AutomatWriter program = writer({.running = true});
  program.state(1, AxisPar::AutomatStateMaster, ParId{584});
  program.compensation_mode(1, 30, Force::Always);
  program.global(AxisPar::AutomatStartEventMode, 1, Force::Always);
  program.event(1, 0, {.next_state = 3}, Force::Always);
  EXPECT_THAT(entries(), ElementsAre(DriveWrite{ParId::AutomatStateIndex, 1},
                                     DriveWrite{ParId::AutomatEventIndex, 0},
                                     DriveWrite{ParId::AutomatEventAction, 0},
                                     DriveWrite{ParId::AutomatNextState, 3}));
}

TEST_F(AutomatWriting, TheBasisStateTakesOnlyItsMasterAndItsEvents) {
  AutomatWriter program = writer();
  // For state 0 the cam index, the master factor and the compensation mode are dropped, forced or
  // not. The repeat count of state 3 is dropped as well, and no index entry is left behind for it.
  program.state(0, AxisPar::AutomatCamIndex, AutProfile::Linear, Force::Always);
  program.state(0, AxisPar::AutomatMasterFactor, 0);
  program.compensation_mode(0, 30);
  program.state(3, AxisPar::AutomatInitialRepeatCount, 0, Force::Always);
  program.state(0, AxisPar::AutomatStateMaster, ParId{584});
  program.event(0, 1, AxisPar::AutomatEventType, 12);
  EXPECT_THAT(entries(), ElementsAre(DriveWrite{ParId::AutomatStateIndex, 0},
                                     DriveWrite{ParId::AutomatStateMaster, 584},
                                     DriveWrite{ParId::AutomatEventIndex, 1},
                                     DriveWrite{ParId::AutomatEventType, 12}));
}

TEST_F(AutomatWriting, AShiftThatFeedsTheAutomatStaysConnected) {
  axis.automat.global.additive_master = ParId{0x8C10};
  axis.automat.global.additive_slave = ParId{0x8C17};
  AutomatWriter program = writer({.on_can = true});
  // While a shift is connected, a 0 that would disconnect it is left out, even when forced.
  // Another source such as 581 may still replace it.
  program.global(AxisPar::AutomatAdditiveMaster, 0, Force::Always);
  program.global(AxisPar::AutomatAdditiveSlave, 0);
  program.global(AxisPar::AutomatAdditiveSlave, 581);
  program.global(AxisPar::AutomatMaster, 0);
  EXPECT_THAT(entries(), ElementsAre(DriveWrite{ParId::AutomatAdditiveSlave, 581},
                                     DriveWrite{ParId::AutomatMaster, 0}))
      << "on CAN the master is written also when unchanged";
}

TEST_F(AutomatWriting, AStateLeavesCompensationWithItsEntryDistanceAt0First) {
  axis.automat.states[4].compensation_mode = 30;
  axis.automat.states[4].lead_in_distance = 50;
  AutomatWriter program = writer();
  // The distance goes from 50 to 0 before the mode goes from 30 to 0. For state 5 there is nothing
  // to change, so not even its index is written.
  program.compensation_mode(4, 0);
  program.compensation_mode(5, 0);  // Both are 0 already.
  EXPECT_THAT(entries(), ElementsAre(DriveWrite{ParId::AutomatStateIndex, 4},
                                     DriveWrite{ParId::AutomatLeadInDistance, 0},
                                     DriveWrite{ParId::AutomatCompensationMode, 0}));
}

TEST_F(AutomatWriting, TheResetReloadsTheShadowWithTheAxisLimits) {
  drives[0].app.limits.maximum.positive_speed = 300;
  drives[0].app.limits.maximum.positive_acceleration = 4000;
  axis.automat.global.start_position = 7;
  axis.automat.states[2].master_factor = 9;
  axis.automat.states[3].master_factor = 9;
  AutomatWriter program = writer();
  // The program names states 0 and 2, and each gets a reset entry after the one with 255. Their
  // shadows return to the defaults with the axis's own limits filled in, while the 9 in state 3
  // must survive because the drive does not reset that state.
  program.begin_program(FbId::GearIn, {0, 2}, AutFunctionMode::Coupling);
  EXPECT_THAT(
      entries(),
      ElementsAre(DriveWrite{ParId::AutomatReset, 255}, DriveWrite{ParId::AutomatReset, 0},
                  DriveWrite{ParId::AutomatReset, 2}, DriveWrite{ParId::AutomatFunctionMode, 2}));
  EXPECT_EQ(axis.automat.global.start_position, 0);
  EXPECT_EQ(axis.automat.states[2].master_factor, 1);
  EXPECT_EQ(axis.automat.states[2].max_slave_speed, 300);
  EXPECT_EQ(axis.automat.states[2].max_slave_acceleration_2, 4000);
  EXPECT_EQ(axis.automat.states[3].master_factor, 9) << "a state that the program leaves alone";
}

TEST_F(AutomatWriting, AListOfMoreThan130EntriesFailsUnsent) {
  AutomatWriter program = writer();
  // Commands are not compared with the shadow, so 130 equal ones fill the list exactly.
  for (int entry = 0; entry < 130; ++entry) program.command(AxisPar::AutomatSetSignal, 1);
  EXPECT_FALSE(program.has_room(1));
  program.command(AxisPar::AutomatSetSignal, 1);
  // The send itself still returns true. The overflow shows in the list header's error, and no
  // action is started, so a cut-off program never reaches the drive.
  ASSERT_TRUE(list.send(FbId::CamIn));
  EXPECT_TRUE(axis.list.header.error);
  EXPECT_THAT(actions, IsEmpty());
}

TEST_F(AutomatWriting, AListCanBeBuiltOverSeveralCallsUnderItsLock) {
  std::uint8_t key = 0;
  ListMark mark;
  {
    ListTransaction first{axis, key};
    ASSERT_TRUE(first);
    AutomatWriter{axis, first}.state(1, AxisPar::AutomatSlaveFactor, 3);
    // `hold` keeps the list locked under `key` beyond this scope, and the mark tells the next
    // transaction where to go on.
    mark = first.hold();
  }
  std::uint8_t other = 0;
  EXPECT_FALSE(ListTransaction(axis, other)) << "the list stays the block's";
  // The same key and the mark reopen the list behind the entries already made.
  ListTransaction second{axis, key, mark};
  ASSERT_TRUE(second);
  AutomatWriter{axis, second}.state(1, AxisPar::AutomatMasterFactor, 4);
  ASSERT_TRUE(second.send(FbId::CamIn));
  // State index 1 appears twice because the second writer starts without knowing which state the
  // first had addressed.
  EXPECT_THAT(sent_list(axis), ElementsAre(DriveWrite{ParId::AutomatStateIndex, 1},
                                           DriveWrite{ParId::AutomatSlaveFactor, 3},
                                           DriveWrite{ParId::AutomatStateIndex, 1},
                                           DriveWrite{ParId::AutomatMasterFactor, 4}));
  EXPECT_EQ(axis.list.header.format, ParListFormat::Shadowed);
}

TEST_F(AutomatWriting, OnlyAConfiguredAutomatIsStartedAndNoCouplingIsReprogrammed) {
  // These owners permit a start. A coupling such as CamIn, or the marker for a pending reset, does
  // not, since the automat then holds no configuration meant to be started this way.
  for (const FbId owner : {FbId::None, FbId::AutControl, FbId::InitAutEvent, FbId::InitAutPar,
                           FbId::InitAutState, FbId::InitAutData}) {
    axis.automat_owner = owner;
    EXPECT_EQ(check_automat_start(axis), ErrorCode::None) << to_underlying(owner);
  }
  for (const FbId owner : {FbId::CamIn, FbId::ResetAutPar, FbId::CamDwell}) {
    axis.automat_owner = owner;
    EXPECT_EQ(check_automat_start(axis), ErrorCode::AutomatNotInitialized) << to_underlying(owner);
  }
  axis.set_state(McAxisState::CamCoupled);
  EXPECT_EQ(check_reprogramming(axis, Reprogramming::NotACoupling), ErrorCode::CouplingActive);
  // A running automat is not a coupling, so the first mode lets it be reprogrammed and just the
  // stricter one refuses it, with the same error as for a coupling.
  axis.set_state(McAxisState::AutomatRunning);
  EXPECT_EQ(check_reprogramming(axis, Reprogramming::NotACoupling), ErrorCode::None);
  EXPECT_EQ(check_reprogramming(axis, Reprogramming::NotACouplingOrRunning),
            ErrorCode::CouplingActive);
}

}  // namespace
}  // namespace kvx10::mc
