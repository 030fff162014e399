/*
 * Covers the blocks that write an automat piece by piece: the global part, a state, an event slot
 * and the reset. Each test runs a block to its outcome and then looks at the slave's shadow of the
 * automat, its recorded owner and master, or the list of drive writes. Two tests hold a block back
 * and change its inputs meanwhile, which shows which values are taken at the edge and which are
 * read when sending.
 */
#include <algorithm>

#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;

struct Configuration : CamAutomatRig {};

TEST_F(Configuration, TheGlobalPartTakesAnIntervalOfAtLeastOneAndASignedStartDistance) {
  start_master();
  // Three inputs at the edge of their range: an interval of 0 and a velocity of 0.5 are both
  // raised to 1, while the distance of -1 must keep its sign.
  EXPECT_EQ(execute(MC_QX_InitAutPar, {.Master = &virtual_axis,
                                       .Slave = &axis,
                                       .StartPosition = 1000,
                                       .StartInterval = 0,
                                       .RelativeStartDistance = -1,
                                       .MaxMasterVelocity = 0.5f}),
            Outcome::done());
  // The drive does not give these back: the shadow holds what it has confirmed.
  const AutShadowGlobal& global = slave().automat.global;
  EXPECT_EQ(global.start_interval, 1);
  EXPECT_EQ(global.start_distance, -1);
  EXPECT_FLOAT_EQ(global.max_master_speed, 1.0f);
  EXPECT_EQ(slave().automat_owner, FbId::InitAutPar);
  EXPECT_EQ(slave().coupling_master.axis, virtual_axis.nc_object->mc_obj);
}

TEST_F(Configuration, AGlobalPartThatTheDriveRefusesLeavesTheMasterRecord) {
  start_master();
  // This first call succeeds and records the virtual axis. The second, refused one names
  // parameters instead of an axis, and nothing of it may replace that record.
  EXPECT_EQ(execute(MC_QX_InitAutPar, {.Master = &virtual_axis, .Slave = &axis}), Outcome::done());
  EXPECT_EQ(
      execute(MC_QX_InitAutPar,
              {.Slave = &axis, .MasterParID = ParId{584}, .AdditiveMasterParID = ParId{65000}}),
      Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(slave().coupling_master.given, ParId::None);
  EXPECT_EQ(slave().coupling_master.axis, virtual_axis.nc_object->mc_obj);
}

TEST_F(Configuration, TheBasisStateTakesItsIndexAlone) {
  make_ready();
  // StateIndex is left at its default and no factors are given; the block must not reject the
  // missing gear here.
  EXPECT_EQ(execute(MC_QX_InitAutState, {.Master = &virtual_axis, .Slave = &axis}),
            Outcome::done());
}

TEST_F(Configuration, AStateLeavesItsCompensationBehindALeadIn) {
  make_ready();
  // Puts a compensation with a lead-in of 100 into the drive beforehand. The block names no
  // compensation itself and must still get its state accepted over these values.
  write_par(ParId::AutomatStateIndex, std::uint8_t{1});
  write_par(ParId::AutomatCompensationMode, std::uint8_t{30});
  write_par(ParId::AutomatLeadInDistance, std::int32_t{100});
  EXPECT_EQ(execute(MC_QX_InitAutState, {.Master = &virtual_axis,
                                         .Slave = &axis,
                                         .StateIndex = 1,
                                         .CamDataIndex = 0xFFFF,
                                         .MasterFactor = 1,
                                         .SlaveFactor = 1}),
            Outcome::done());
}

TEST_F(Configuration, AStateAndASlotAreWrittenAsTheirEdgeFoundThem) {
  make_ready();
  std::uint8_t key = 0;
  // Holding the list keeps both blocks waiting after their edge, which opens the gap in which
  // their inputs can be changed. The key received here is needed to release the list again.
  ASSERT_TRUE(slave_object().list.lock.lock(key)) << "another block's list";
  auto& state = add(MC_QX_InitAutState, {.Master = &virtual_axis,
                                         .Slave = &axis,
                                         .StateIndex = 1,
                                         .CamDataIndex = 0xFFFF,
                                         .MasterFactor = 1000,
                                         .SlaveFactor = 2000,
                                         .Execute = true});
  auto& slot = add(MC_QX_InitAutEvent, {.StateIndex = 1, .EventType = 12, .Execute = true});
  run_cycles(3);
  ASSERT_TRUE(state.Busy && slot.Busy) << "they wait for the list";
  // None of the new values would do for this program. Since both blocks still finish with Done,
  // they must be sending what they took over at the edge.
  state.StateIndex = slot.StateIndex = 200;
  state.MasterFactor = 0;
  slot.EventType = 99;
  slave_object().list.lock.unlock(key);
  EXPECT_EQ(await(state), Outcome::done());
  EXPECT_EQ(await(slot), Outcome::done());
}

TEST_F(Configuration, TheDriveRefusesAnEventThatItDoesNotKnow) {
  make_ready();
  EXPECT_EQ(execute(MC_QX_InitAutEvent, {.StateIndex = 1, .EventIndex = 3, .EventType = 15}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Configuration, StateLimitsOtherThanZeroOrOneAreRefused) {
  make_ready();
  EXPECT_EQ(
      execute(MC_QX_InitAutState,
              {.Master = &virtual_axis, .Slave = &axis, .StateIndex = 1, .CompensationLimits = 2}),
      Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Configuration, AResetSelectsItsParts) {
  make_ready();
  using Reset = MC_QX_ResetAutPar_typ;
  struct Case {
    std::uint8_t global, states;
    Outcome outcome;
  };
  // Selecting nothing is an error, as are values that stand for no selection. The 15 is paired
  // with the global selection that the last row accepts, so the state value alone causes that
  // refusal.
  const Case cases[] = {
      {Reset::reset_none, Reset::reset_none, Outcome::failed(ErrorCode::InvalidInput)},
      {1, Reset::reset_none, Outcome::failed(ErrorCode::InvalidInput)},
      {Reset::reset_selected, 15, Outcome::failed(ErrorCode::InvalidInput)},
      {Reset::reset_none, Reset::reset_all_states, Outcome::done()},
      {Reset::reset_selected, 3, Outcome::done()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(execute(MC_QX_ResetAutPar, {.GlobalReset = c.global, .StateReset = c.states}),
              c.outcome)
        << int{c.global} << " " << int{c.states};
  }
  EXPECT_EQ(slave().automat_owner, FbId::ResetAutPar);
}

TEST_F(Configuration, AResetChecksTheStateItResetsWhenItSendsIt) {
  // Switches the controller on without make_ready(), so the axis is not yet ready when Execute
  // rises and the reset has to wait.
  switch_controller_on();
  auto& reset =
      add(MC_QX_ResetAutPar,
          {.GlobalReset = MC_QX_ResetAutPar_typ::reset_none, .StateReset = 3, .Execute = true});
  run_cycles();
  ASSERT_TRUE(reset.Busy) << "it waits for the axis";
  // Changed after the edge, yet it decides the outcome: in contrast to the state and event blocks,
  // the reset looks at StateReset when the axis is ready. The index has to be checked at that
  // moment, before a write goes out.
  reset.StateReset = 200;
  EXPECT_EQ(await(reset, std::chrono::seconds{60}), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(std::ranges::count(writes, ParId::AutomatReset, &test::DriveWrite::par_id), 0)
      << "nothing was sent";
}

TEST_F(Configuration, ProgrammingIsRefusedDuringACoupling) {
  make_ready();
  // Sets the state directly instead of building up a real coupling, because the refusal depends on
  // the axis state.
  axis.nc_object->mc_obj->set_state(McAxisState::Geared);
  EXPECT_EQ(execute(MC_QX_InitAutPar, {.Master = &virtual_axis, .Slave = &axis}),
            Outcome::failed(ErrorCode::CouplingActive));
}

}  // namespace
}  // namespace kvx10::mc
