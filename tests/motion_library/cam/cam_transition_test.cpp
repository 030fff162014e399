/*
 * Runs MC_QX_CamTransition through lead-in, cam, compensation and lead-out on a slave that follows
 * a master axis or a ParID. The fixture brings the master to speed and supplies a block with a
 * known geometry, and the tests then compare slave travel and phase outputs over whole master
 * cycles of 1000 units. Measurements therefore begin after the lead-in. Other tests hold the
 * slave's lock or its parameter list to check that updates and refusals wait their turn, and that
 * the slave is given back in the right state.
 */
#include <gmock/gmock.h>

#include <kvx10/mc/cam_automat.hpp>
#include <kvx10/mc/cam_coupling.hpp>

#include "cam_rig.hpp"
#include "frame/locks.hpp"
#include "frame/records/mc_obj.hpp"
#include "motion_library/frame/automat/taken_slave.hpp"

namespace kvx10::test {
namespace {

/// The slave `axis` on node 1 and the master on node 2, one drive unit to the unit; the master
/// turns at 1000 units/s.
struct CamTransition : CamRig {
  KVX10AXIS_typ master{};

  CamTransition() { machine.add_axis("Master", master).on_software_drive(2).with_period(0, 1); }

  // Dereferences the axis's object without a check, so the axis has to be set up first. The tests
  // get there through start_master() or make_ready().
  mc::McObj& slave_object() { return *axis.nc_object->mc_obj; }

  // Returns once the master runs at constant speed. At 1000 units/s it moves one unit in a 1 ms
  // cycle, on which the position checks of this fixture rely.
  void start_master() {
    make_ready();
    make_ready(0, &master);
    auto& move =
        add(MC_MoveVelocity,
            {.Axis = &master, .Velocity = 1000, .Acceleration = 1e6f, .Deceleration = 1e6f});
    trigger(move);
    ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  }

  /// Options 7, interval 1000 over 800, the linear profile with factors 600 and 600.
  MC_QX_CamTransition_typ& transition() {
    // In one master cycle the cam takes 600 of the 1000 units and moves the slave by 600.
    // Compensation covers the remaining 400 master units and the missing 200 of the slave's 800.
    return add(MC_QX_CamTransition, {.Master = &master,
                                     .Slave = &axis,
                                     .LeadInMasterDistance = 500,
                                     .LeadInSlaveDistance = 300,
                                     .LeadOutMasterDistance = 500,
                                     .LeadOutSlaveDistance = 200,
                                     .MasterInterval = 1000,
                                     .SlaveInterval = 800,
                                     .MasterStartPosition = 2000,
                                     .MasterFactor = 600,
                                     .SlaveFactor = 600,
                                     .CamTableID = 253,
                                     .MaxMasterVelocity = 2000,
                                     .Options = 7});
  }

  /// Starts `block` and runs until the slave follows its cam.
  void enter_cam(MC_QX_CamTransition_typ& block) {
    // Start is set together with Execute, so the block goes into its cam without a pause in
    // between. Callers that want to see the waiting state set the two inputs themselves.
    block.Execute = true;
    block.Start = true;
    ASSERT_TRUE(run_until([&] { return block.InCam || block.Error; }, 10s));
    ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  }

  /// How far the slave goes while the master goes `distance`, and over how much of it the block
  /// showed `InCam` and `InCompensation`.
  struct Followed {
    std::int32_t slave = 0;
    std::int32_t in_cam = 0;
    std::int32_t in_compensation = 0;
  };
  Followed follow(MC_QX_CamTransition_typ& block, std::int32_t distance) {
    Followed followed;
    const std::int32_t slave_from = axis.monitor.position;
    const std::int32_t master_from = master.monitor.position;
    std::int32_t last = master_from;
    EXPECT_TRUE(run_until(
        [&] {
          // The master's step of this cycle is credited to the phase that the block shows now. A
          // change of phase can thus be off by a step, which is why callers allow a tolerance.
          const std::int32_t step = master.monitor.position - last;
          last = master.monitor.position;
          followed.in_cam += block.InCam ? step : 0;
          followed.in_compensation += block.InCompensation ? step : 0;
          return master.monitor.position - master_from >= distance;
        },
        20s));
    followed.slave = axis.monitor.position - slave_from;
    return followed;
  }

  void run_master_to_cycle_start() {
    // Needs a master that hits the multiples of 1000 exactly, as it does at one unit a cycle or
    // less. One moving several units a cycle could step over them. The start position 2000 is
    // itself a multiple, so cycles begin here.
    ASSERT_TRUE(run_until([&] { return master.monitor.position % 1000 == 0; }));
  }
};

TEST_F(CamTransition, EveryCycleGainsTheSlaveIntervalInCamAndCompensation) {
  start_master();
  auto& block = transition();
  block.Execute = true;
  // Execute alone has to bring the block to Active. The lead-in is requested afterwards through
  // Start.
  ASSERT_TRUE(run_until([&] { return block.Active || block.Error; }, 10s))
      << "state " << int{block.State};
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  block.Start = true;
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().state, McAxisState::CamCoupled);

  // Leaves the lead-in behind, whose distances would otherwise spoil the count of whole cycles.
  run_for(2s);
  run_master_to_cycle_start();
  // Two cycles: the slave gains 2 * 800 = 1600, with 2 * 600 = 1200 master units in the cam and 2
  // * 400 = 800 in compensation.
  const Followed cycles = follow(block, 2000);
  EXPECT_NEAR(cycles.slave, 1600, 4);
  EXPECT_NEAR(cycles.in_cam, 1200, 20);
  EXPECT_NEAR(cycles.in_compensation, 800, 20);

  // The cam still moves the slave by 600, so compensation has to cover 300 instead of 200 over the
  // same 400 master units.
  block.SlaveInterval = 900;
  block.Update = true;
  watch_steps();
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error; }, 5s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  // The steps are watched through one full cycle, from its start to position 999, so that both cam
  // and compensation are covered after the update.
  ASSERT_TRUE(run_until([&] { return master.monitor.position % 1000 == 0; }, 5s));
  ASSERT_TRUE(run_until([&] { return master.monitor.position % 1000 == 999; }, 5s));
  EXPECT_LE(largest_step, 4) << "no jump at the change";
  run_master_to_cycle_start();
  // Two cycles with the new interval give 2 * 900 = 1800.
  EXPECT_NEAR(follow(block, 2000).slave, 1800, 4) << "from the next cycle on";

  block.Leave = true;
  // Waits for the lead-out to begin and then for its end. Waiting for the end alone would succeed
  // at once, as InLeadOut is still false before it begins.
  ASSERT_TRUE(run_until([&] { return block.InLeadOut || block.Error; }, 5s));
  ASSERT_TRUE(run_until([&] { return !block.InLeadOut || block.Error; }, 5s));
  run_for(200ms);
  const std::int32_t stood = axis.monitor.position;
  run_for(300ms);
  EXPECT_EQ(axis.monitor.position, stood) << "it stands after the lead-out";

  block.Execute = false;
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID) << " drive "
                            << to_underlying(axis.message.current.number);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

TEST_F(CamTransition, InModeOneTheCamTakesItsTimeAtEveryMasterSpeed) {
  start_master();
  auto& block = transition();
  // In this mode the length of the cam comes from CamTime: 0.6 s at 1000 units/s is 600 master
  // units a cycle, the same as the fixed factor, so the first measurement matches the test above.
  block.Mode = 1;
  block.CamTime = 0.6f;
  block.Execute = true;
  block.Start = true;
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s));
  run_for(2s);
  run_master_to_cycle_start();
  Followed cycles = follow(block, 2000);
  EXPECT_NEAR(cycles.slave, 1600, 4);
  EXPECT_NEAR(cycles.in_cam, 1200, 20) << "0.6 s at 1000 units/s";

  auto& slower =
      add(MC_MoveVelocity,
          {.Axis = &master, .Velocity = 500, .Acceleration = 1e6f, .Deceleration = 1e6f});
  trigger(slower);
  // At 500 units/s this is 2000 master units, or two cycles, in which the block can adapt the
  // factor before it is measured again.
  run_for(4s);
  run_master_to_cycle_start();
  cycles = follow(block, 2000);
  EXPECT_NEAR(cycles.slave, 1600, 4) << "the slave interval stays";
  // The cam now takes 300 master units a cycle, so two cycles show 600. Compensation takes the
  // rest and keeps the slave's gain at 1600.
  EXPECT_NEAR(cycles.in_cam, 600, 20) << "0.6 s at 500 units/s";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
}

// State 7 is the application's: here a gear that holds the slave, set up before the coupling.
// The master is a ParID of the slave's drive, whose speed a PID instance there measures.
TEST_F(CamTransition, InModeOneAMasterParIdsSpeedSetsTheMasterFactor) {
  make_ready();
  (void)ramp_user_integer(0, 1);
  auto& block = transition();
  // With no master axis, the ParID is the master. It grows by one a cycle, which makes 1000
  // units/s.
  block.Master = {};
  block.MasterParID = ParId::UserInteger1;
  block.MasterStartPosition = 500;
  block.Mode = 1;
  block.CamTime = 0.6f;
  block.Execute = true;
  block.Start = true;
  ASSERT_TRUE(run_until([&] { return block.InSync || block.Error; }, 10s));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().coupling_master.given, ParId::UserInteger1);
  run_for(3s);
  ASSERT_TRUE(run_until([&] { return user_integer % 1000 == 0; }));
  const std::int32_t slave_from = axis.monitor.position;
  std::int32_t in_cam = 0;
  // 2000 cycles of one unit are two whole master cycles. The result does not depend on the phase
  // in which the count begins, so the start position of 500 does no harm.
  for (int cycle = 0; cycle < 2000; ++cycle) {
    run_cycles();
    in_cam += block.InCam ? 1 : 0;
  }
  EXPECT_NEAR(axis.monitor.position - slave_from, 1600, 4);
  EXPECT_NEAR(in_cam, 1200, 20) << "0.6 s of the ParID's 1000 units/s";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(write_to_slave(), Outcome::done());
}

TEST_F(CamTransition, AUserStateDistanceLeadsTheFirstCamIntoStateSevenAsTheDriveHoldsIt) {
  start_master();
  // With slave factor 0 the master's travel moves the slave by nothing, so state 7 holds it in
  // place. The state has to be in the drive before the transition block starts.
  ASSERT_EQ(execute(MC_QX_InitAutState, {.Master = &master,
                                         .Slave = &axis,
                                         .StateIndex = 7,
                                         .CamDataIndex = 0xFFFF,
                                         .MasterFactor = 1000,
                                         .SlaveFactor = 0}),
            Outcome::done());
  auto& block = transition();
  block.UserStateDistance = 1;
  block.Execute = true;
  block.Start = true;
  ASSERT_TRUE(run_until([&] { return block.InCam || block.Error; }, 10s));
  // InCam must have been seen before its end is awaited, or this wait could pass before the cam
  // has begun.
  ASSERT_TRUE(run_until([&] { return !block.InCam || block.Error; }, 10s));
  run_for(100ms);
  const std::int32_t held = axis.monitor.position;
  run_for(500ms);
  // Read from the drive itself, because the block has no phase output for this state: it shows
  // Active and none of the phases.
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatActualState), 7);
  EXPECT_EQ(axis.monitor.position, held) << "state 7 holds the slave";
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_TRUE(block.Active);
  EXPECT_FALSE(block.InSync || block.InLeadIn || block.InCompensation || block.InLeadOut);
}

TEST_F(CamTransition, AProgramWithoutLeadInFollowsOneWhoseLeadInEnteredTheCamFurtherOn) {
  start_master();
  // The order matters: options 7 with an entry distance of 200 go first, and the program without
  // lead-in then has to reach its cam on the same slave, whatever the first one left there.
  for (const std::uint16_t options : {7, 0}) {
    auto& block = transition();
    block.LeadInEntryDistance = 200;
    block.Options = options;
    block.Execute = true;
    block.Start = true;
    ASSERT_TRUE(run_until([&] { return block.InCam || block.Error; }, 10s)) << options;
    EXPECT_FALSE(block.Error) << options << ": " << to_underlying(block.ErrorID);
    block.Execute = false;
    // The first block has to let the slave go before the next pass starts a new block on it.
    ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  }
}

TEST_F(CamTransition, AnUpdateThatChangesNothingSendsNothingAndIsDoneAtOnce) {
  start_master();
  auto& block = transition();
  enter_cam(block);
  // Two cycles with Start withdrawn let the block settle before the writes are cleared, so that a
  // write found later must come from the update.
  block.Start = false;
  run_cycles(2);
  writes.clear();
  block.Update = true;
  run_cycles(2);
  EXPECT_TRUE(block.UpdateDone);
  EXPECT_TRUE(writes.empty());
  // Two more master cycles show that the empty update has not disturbed the coupling or its owner.
  run_for(2s);
  EXPECT_TRUE(block.Active);
  EXPECT_FALSE(block.CommandAborted || block.Error) << to_underlying(block.ErrorID);
  EXPECT_EQ(slave_object().owner.fb, FbId::CamTransition);
}

// An update that waits for the slave's list goes out once the list is free, and the coupling goes
// on as the block's.
TEST_F(CamTransition, AnUpdateThatWaitsForTheListGoesOutWhenItIsFree) {
  start_master();
  auto& block = transition();
  enter_cam(block);
  block.Start = false;
  run_cycles(2);
  std::uint8_t key = 0;
  // While the test holds the list, the new slave factor cannot go out, so UpdateDone has to stay
  // false.
  ASSERT_TRUE(mc::lockMcObjParArray(slave_object(), key));
  block.SlaveFactor = 700;
  block.Update = true;
  run_cycles(4);
  EXPECT_FALSE(block.UpdateDone) << "the update waits";
  mc::unlockMcObjParArray(slave_object(), key);
  ASSERT_TRUE(run_until([&] { return block.UpdateDone || block.Error || block.CommandAborted; }));
  EXPECT_TRUE(block.UpdateDone);
  EXPECT_FALSE(block.CommandAborted || block.Error) << to_underlying(block.ErrorID);
  // The update's command must be both the last one and the owner, otherwise the block would find
  // its slave taken by its own update.
  EXPECT_EQ(slave_object().owner, slave_object().last);
}

// Another command that has taken the slave aborts the coupling, also when the slave has fallen
// into ErrorStop since.
TEST_F(CamTransition, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheCoupling) {
  start_master();
  auto& block = transition();
  enter_cam(block);
  // The new owner comes before the ErrorStop, so the result has to be an abort and not an error,
  // and the ownership has to stay with the stop.
  const mc::Command stop = stop_into_error_stop(slave_object());
  EXPECT_EQ(await(block), Outcome::aborted());
  EXPECT_EQ(slave_object().owner, stop);
}

TEST_F(CamTransition, ExecuteFalseHaltsTheCoupledSlave) {
  start_master();
  auto& block = transition();
  enter_cam(block);
  block.Execute = false;
  // Busy may fall only after the halt is complete, so the movement and the state are checked in
  // that same cycle.
  ASSERT_TRUE(run_until([&] { return !block.Busy; }, 5s));
  EXPECT_FALSE(block.Error) << to_underlying(block.ErrorID);
  EXPECT_FALSE(axis.movement.state != MovementState::None);
  EXPECT_EQ(slave_object().state, McAxisState::StandStill);
}

// A block that holds the slave's lock may be amidst a check of the state and its write: the
// refusal of the network gives the slave back only once the lock is free again.
TEST_F(CamTransition, ANetworkThatTheDriveRefusesGivesTheSlaveBackUnderItsLock) {
  start_master();
  auto& block = transition();
  block.StartParID = ParId{65000};  // No parameter of the drive's.
  block.Execute = true;
  constexpr std::uint8_t await_network = 10;
  // The block has to be waiting for the drive's answer before the lock is taken. Locked earlier,
  // it could be held up at another step.
  ASSERT_TRUE(run_until([&] { return block.State == await_network || block.Error; }));
  ASSERT_FALSE(block.Error) << to_underlying(block.ErrorID);

  mc::McObj& slave = slave_object();
  ASSERT_TRUE(mc::lockMcObj(slave));
  // Waits until the refusal has arrived. From here on the held lock is what keeps the block from
  // finishing, and three more cycles must change neither its outcome nor its state.
  ASSERT_TRUE(run_until([&] { return slave.list.header.error; }));
  run_cycles(3);
  EXPECT_EQ(Outcome::of(block), Outcome::none());
  EXPECT_EQ(block.State, await_network);

  mc::unlockMcObj(slave);
  EXPECT_EQ(await(block), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(slave.state, McAxisState::StandStill);
  // Giving the slave back covers both parts: the state returns to StandStill and the block is no
  // longer the owner.
  EXPECT_NE(slave.owner.fb, FbId::CamTransition);
}

TEST_F(CamTransition, WrongInputsAreRefused) {
  start_master();
  struct Case {
    std::uint8_t cam;
    std::uint16_t options;
    float interval;
    ErrorCode error;
  };
  // One input is wrong in each row. Options 7 and table 253 serve as the good values beside it,
  // while options 8 and an interval below one unit are refused.
  for (const Case& refused :
       {Case{0, 7, 1000, ErrorCode::CamTableIdInvalid},
        Case{15, 7, 1000, ErrorCode::CamTableIdInvalid},
        Case{253, 8, 1000, ErrorCode::InvalidInput}, Case{253, 7, 0.5f, ErrorCode::InvalidInput}}) {
    // A fresh block for each case gives Execute a rising edge and an Error output that is not left
    // over from the case before.
    auto& block = transition();
    block.CamTableID = refused.cam;
    block.Options = refused.options;
    block.MasterInterval = refused.interval;
    block.Execute = true;
    ASSERT_TRUE(run_until([&] { return block.Error; }));
    EXPECT_EQ(block.ErrorID, refused.error) << int{refused.cam};
    EXPECT_EQ(slave_object().state, McAxisState::StandStill);
  }
}

}  // namespace
}  // namespace kvx10::test
