/*
 * Tests the coupling engine step by step on plain records, with the test itself playing the drive
 * and the NC manager. The fixture claims the slave, sends a program, ends the list in a chosen way
 * and awaits the result. Counters, states and owners are set by hand between these steps to
 * produce orderings that a running controller would not show on demand.
 */
#include <gmock/gmock.h>

#include "frame/automat/coupling.hpp"
#include "frame/cyclic/slots.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

constexpr McAxisState claimable[] = {McAxisState::StandStill};
constexpr CouplingKind kind{.fb = FbId::CamIn, .claimable = claimable, .program_checks = {}};

/// The engine on records without a controller, for what a running one cannot be brought to show.
struct EngineRecords : BareTest {
  CouplingRecord record;
  std::array<std::uint8_t, 5> keys{};
  CouplingInputs inputs{.slave = &drives[0].app};

  // A new engine is built for each step, as on each call of a block. What must last between steps
  // therefore has to live in `record`, `keys` and the axis.
  Coupling engine() {
    return {kind, record, {keys[0], keys[1], keys[2], keys[3], keys[4]}, axis, axis, inputs};
  }

  /// Claims and has the program list accepted, then ended as the NC manager ends it.
  Transfer program_ending(void (*end)(McObj&)) {
    axis.set_state(McAxisState::StandStill);
    // The result of a claim or a send is true only on an error, so EXPECT_FALSE means that it
    // succeeded.
    EXPECT_FALSE(engine().claim());
    EXPECT_FALSE(engine().send_program({}, [](AutomatWriter& program) {
      program.command(AxisPar::AutomatCommand, AutCommand::Start);
    }));
    end(axis);
    return engine().await_program();
  }
};

TEST_F(EngineRecords, AClaimIsRefusedOutsideTheKindsStates) {
  axis.set_state(McAxisState::CamCoupled);
  EXPECT_EQ(error_of(engine().claim()), ErrorCode::MovementNotAllowed);
  // The refusal comes before anything is recorded, so no pending state is left behind.
  EXPECT_EQ(axis.pending_state, McAxisState{});
}

TEST_F(EngineRecords, TheStatusIsTrustedFromTheFirstFrameAfterTheList) {
  CyclicExchange& exchange = channel.cyclic.exchange;
  // With two records in use, a frame of each must arrive after the list: 10 + 2 = 12, so 11 is too
  // early.
  exchange.sent_counter = exchange.received_counter = 10;
  channel.cyclic.reads.records_in_use = 2;
  ASSERT_EQ(program_ending(confirm_list), Transfer::Done);
  EXPECT_EQ(axis.owner, (Command{FbId::CamIn, record.command}));
  EXPECT_EQ(axis.state, McAxisState::CamCoupled);
  exchange.received_counter = 11;
  EXPECT_FALSE(engine().status_is_fresh()) << "a frame of the second record that predates the list";
  exchange.received_counter = 12;
  EXPECT_TRUE(engine().status_is_fresh());
  exchange.received_counter = 0;
  EXPECT_TRUE(engine().status_is_fresh()) << "once fresh, it stays so";
}

TEST_F(EngineRecords, AStopThatCameFirstKeepsTheOwnership) {
  axis.set_state(McAxisState::StandStill);
  ASSERT_FALSE(engine().claim());
  ASSERT_FALSE(engine().send_program({}, [](AutomatWriter&) {}));
  axis.set_state(McAxisState::Stopping);
  confirm_list(axis);
  // The transfer counts as Done because the drive did take the list, but the coupling must not
  // overwrite the Stopping state or enter itself as owner.
  EXPECT_EQ(engine().await_program(), Transfer::Done);
  EXPECT_EQ(axis.owner.fb, FbId::None);
  EXPECT_EQ(axis.state, McAxisState::Stopping);
}

TEST_F(EngineRecords, AProgramThatEndsOtherwiseLeavesTheAutomatToBeReset) {
  const auto cancel = [](McObj& on) { on.list.header.cancelled = true; };
  const auto refuse = [](McObj& on) { on.list.header.error = true; };
  // The unary plus turns the two lambdas, which have different types, into function pointers of
  // one type, as the braced list needs.
  for (void (*end)(McObj&) : {+cancel, +refuse}) {
    // Cleared in each round, so that the marker left by the first cannot satisfy the check of the
    // second.
    axis.automat_owner = FbId::None;
    EXPECT_NE(program_ending(end), Transfer::Done);
    EXPECT_EQ(axis.automat_owner, FbId::ResetAutPar);
    EXPECT_EQ(keys[0], 0) << "the list lock is given back";
  }
}

TEST_F(EngineRecords, AStandingSlaveIsLeftInItsStateByAHaltThatAnotherCommandHasOvertaken) {
  std::uint8_t key = 0;
  const HaltRequest halt{.fb = FbId::CamIn, .slave = axis, .list_key = key, .command = 6};
  HaltProgress progress{.phase = HaltPhase::AwaitStandstill};
  // The halt belongs to command 6 of CamIn, but the slave now belongs to command 7 of GearIn. Only
  // when owner and number match the request may the halt set StandStill.
  axis.owner = {FbId::GearIn, 7};
  axis.set_state(McAxisState::Geared);
  EXPECT_FALSE(StopCoupling(halt, progress));
  EXPECT_EQ(axis.state, McAxisState::Geared) << "the new coupling's";
  axis.owner = {FbId::CamIn, 6};
  EXPECT_FALSE(StopCoupling(halt, progress));
  EXPECT_EQ(axis.state, McAxisState::StandStill);
}

}  // namespace
}  // namespace kvx10::mc
