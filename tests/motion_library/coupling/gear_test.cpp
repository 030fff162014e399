// Gear couplings on software-drive axes, one unit to the drive unit unless a case says otherwise,
// through the library, the NC manager and the drives.

#include <algorithm>
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include <kvx10/actions.hpp>
#include <kvx10/fb_id.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/nc_status.hpp>

#include "frame/records/mc_axis_data.hpp"
#include "frame/records/mc_obj.hpp"
#include "motion_library/frame/automat/taken_slave.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::Contains;

// The coupled slave is `axis`, which comes from the rig. A master is either the virtual axis next
// to it or `remote`, so tests can couple within one drive or across two.
struct Gear : AxisRig {
  KVX10AXIS_typ remote{};  ///< On a drive of its own.

  /// With `units` drive units to the unit on every axis.
  explicit Gear(std::uint32_t units = 1) {
    described.with_period(0, units);
    use_virtual_axis().with_period(0, units);
    machine.add_axis("Remote", remote).on_software_drive(2).with_period(0, units);
  }

  /// Powers and homes both real axes; the virtual one is ready by itself.
  void make_all_ready() {
    make_ready();
    make_ready(0, &remote);
  }

  /// Runs an axis at `speed` [units/s] until it has reached it.
  MC_MoveVelocity_typ& run_master(KVX10AXIS_typ& master, float speed,
                                  Direction direction = Direction::Positive) {
    // Both ramps are so steep that 1000 units/s takes 1 ms, one cycle, so the master is
    // practically at constant speed when a coupling starts. Some tests also use this on `axis`
    // itself, to have the slave moving beforehand.
    auto& move = add(MC_MoveVelocity, {.Axis = &master,
                                       .Velocity = speed,
                                       .Acceleration = 1e6f,
                                       .Deceleration = 1e6f,
                                       .Direction = direction});
    trigger(move);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a reference. The same holds for the other helpers that
    // return a block.
    EXPECT_TRUE(run_until([&] { return move.InVelocity; }));
    return move;
  }

  // Adds the block without giving it an edge, so a test can still change inputs before it calls
  // `trigger`. With 5000 units/s² a speed change of 500 units/s takes 100 ms.
  MC_GearIn_typ& gear_in(KVX10AXIS_typ& master, std::int16_t numerator, std::uint16_t denominator) {
    return add(MC_GearIn, {.Master = &master,
                           .Slave = &axis,
                           .RatioNumerator = numerator,
                           .RatioDenominator = denominator,
                           .Acceleration = 5000});
  }

  /// An `MC_GearIn` that has brought the slave into gear.
  MC_GearIn_typ& geared(KVX10AXIS_typ& master, std::int16_t numerator, std::uint16_t denominator) {
    auto& gear = gear_in(master, numerator, denominator);
    trigger(gear);
    // Waiting for `Error` as well ends the wait at once when the coupling fails. The expectation
    // then still holds, so a test that depends on the coupling has to assert `InGear` itself.
    EXPECT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
    return gear;
  }

  /// An `MC_GearIn` that has brought the slave into gear with what the remote axis's drive sends
  /// of `master_par_id`.
  MC_GearIn_typ& geared_on_remote(ParId master_par_id, std::uint16_t denominator) {
    // `MasterMaxVelocity` is twice the 1000 units/s at which the tests run the remote axis before
    // they call this.
    auto& gear = add(MC_GearIn, {.Master = &remote,
                                 .Slave = &axis,
                                 .RatioNumerator = 1,
                                 .RatioDenominator = denominator,
                                 .Acceleration = 5000,
                                 .MasterParID = master_par_id,
                                 .MasterMaxVelocity = 2000});
    trigger(gear);
    EXPECT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
    return gear;
  }

  /// How far the slave travels while `master` travels `distance`.
  double slave_travel(KVX10AXIS_typ& master, std::int32_t distance) {
    // The master has to be moving forwards already, since nothing here starts it; a standing or
    // backward master lets the wait below run out.
    const std::int32_t master_from = master.monitor.position;
    const std::int32_t slave_from = axis.monitor.position;
    EXPECT_TRUE(run_until([&] { return master.monitor.position - master_from >= distance; }));
    const double master_travel = master.monitor.position - master_from;
    // The wait may end a little past `distance`, so the slave's travel is scaled back: a master at
    // 1004 and a slave at 502 give 502 * 1000 / 1004 = 500. The product is formed in integers
    // before the division, so both travels have to stay small; 1000 times 1000 is far inside the
    // 32-bit range.
    return (axis.monitor.position - slave_from) * distance / master_travel;
  }

  // Asks the slave's drive for the state instead of deriving it from the block's outputs, so a
  // test can compare what the block reports with what the automat does.
  std::uint8_t actual_state() { return read_par<std::uint8_t>(ParId::AutomatActualState); }

  /// Another command takes the coupled slave, which then falls into ErrorStop: the block reports
  /// the abort and leaves the slave to that command.
  template <class Fb>
  void expect_aborted_by_a_stop_before_an_error_stop(Fb& gear) {
    mc::McObj& slave = *axis.nc_object->mc_obj;
    // The helper returns the command it put on the slave. Comparing the owner with it afterwards
    // shows that the block, on ending, neither released the slave nor claimed it back.
    const mc::Command stop = stop_into_error_stop(slave);
    EXPECT_EQ(await(gear), Outcome::aborted());
    EXPECT_EQ(slave.owner, stop);
  }

  /// Gives the coupled `gear` a new edge in the call in which it first sees what `row` lets befall
  /// its slave: the edge comes first, and the block ends as `row` says. `coupled` is its output
  /// that shows the coupling again.
  template <class Fb>
  void expect_new_edge_first(Fb& gear, const NewEdgeCase& row, bool Fb::*coupled) {
    mc::McObj& slave = *axis.nc_object->mc_obj;
    new_edge_after(gear, slave, row, [&] { run_cycles(); });
    // Looked at before any further cycle runs: a block that checked the slave's owner before its
    // edge would report the abort in this very call.
    EXPECT_FALSE(gear.CommandAborted);
    // An abort ends the wait too, so that a wrong order shows up as a wrong outcome below and not
    // as a timeout.
    ASSERT_TRUE(run_until([&] { return gear.*coupled || gear.Error || gear.CommandAborted; }));
    EXPECT_EQ(Outcome::of(gear), Outcome::failed(row.error));
    EXPECT_EQ(slave.owner.fb, row.owner);
  }
};

// `seen_as` is the parameter that the slave's automat is told to follow. It depends on where the
// master runs, because a master on another drive reaches the slave under a different ParID than
// one on its own.
struct MasterCase {
  const char* name;
  bool on_another_drive;
  ParId seen_as;
};

struct GearMasters : Gear, testing::WithParamInterface<MasterCase> {};

// Covers the whole path for both kinds of master: the block's outputs, the state in the drive, the
// master parameter written to it and the distance that the slave really travels.
TEST_P(GearMasters, AMovingMasterIsFollowedAtTheRatioOnceTheAutomatIsInTheRatioState) {
  make_all_ready();
  KVX10AXIS_typ& master = GetParam().on_another_drive ? remote : virtual_axis;
  run_master(master, 1000);
  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  auto& gear = geared(master, 1, 2);
  EXPECT_EQ(actual_state(), 2);
  EXPECT_THAT(writes,
              Contains(DriveWrite{ParId::AutomatMaster, to_underlying(GetParam().seen_as)}));
  // Lets the coupling run on for a while, so that the travel is measured in steady motion and not
  // across the moment of engaging.
  run_for(100ms);
  // At 1:2 a master travel of 1000 gives 500 for the slave. One unit of tolerance covers positions
  // that are read as whole numbers.
  EXPECT_NEAR(slave_travel(master, 1000), 500, 1);
  EXPECT_TRUE(status.SynchronizedMotion);
  EXPECT_TRUE(gear.Busy);
}

INSTANTIATE_TEST_SUITE_P(, GearMasters,
                         testing::Values(MasterCase{"OwnVirtualAxis", false,
                                                    ParId::VirtualPosition},
                                         MasterCase{"OnAnotherDrive", true, ParId{542}}),
                         [](const auto& info) { return std::string{info.param.name}; });

// With a standing master the slave's target speed is zero, so there is nothing to compensate. The
// move afterwards proves that the coupling is real: 100 units of the master at 3:1 are 300 units
// of the slave.
TEST_F(Gear, BothAtRestTheSlaveIsInGearAtOnce) {
  make_all_ready();
  ASSERT_TRUE(geared(remote, 3, 1).InGear);
  EXPECT_EQ(remote.monitor.speed, 0);
  const std::int32_t slave_from = axis.monitor.position;
  auto& move = add(MC_MoveAdditive, {.Axis = &remote,
                                     .Distance = 100,
                                     .Velocity = 100,
                                     .Acceleration = 1000,
                                     .Deceleration = 1000});
  EXPECT_EQ(execute(move), Outcome::done());
  // `Done` belongs to the master's move; the extra cycles let the slave's monitored position
  // arrive as well.
  run_for(20ms);
  EXPECT_NEAR(axis.monitor.position - slave_from, 300, 1);
}

// Counterpart of the next test. Once in gear, the block notices the new owner before the ErrorStop
// and reports an abort, not an error.
TEST_F(Gear, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheCouplingInGear) {
  make_all_ready();
  run_master(remote, 1000);
  auto& gear = geared(remote, 1, 2);
  ASSERT_TRUE(gear.InGear);
  expect_aborted_by_a_stop_before_an_error_stop(gear);
}

// Until the slave has reached its ratio an ErrorStop comes before the abort: the coupling fails,
// and the slave stays the command's that took it.
TEST_F(Gear, AnErrorStopOfATakenSlaveFailsTheCouplingThatStillCompensates) {
  make_all_ready();
  run_master(remote, 1000);
  auto& gear = gear_in(remote, 1, 1);
  // From rest to the master's 1000 units/s this takes 20 s, so the slave is certainly still on its
  // ramp when the stop comes.
  gear.Acceleration = 50;  // Seconds of compensation.
  trigger(gear);
  mc::McObj& slave = *axis.nc_object->mc_obj;
  // The stop may come only after the coupling has claimed the slave; earlier, there would be no
  // coupling to take the slave from.
  ASSERT_TRUE(run_until([&] { return slave.owner.fb == FbId::GearIn || gear.Error; }));
  // Guards the premise of the test: in gear the same events would end in an abort.
  ASSERT_FALSE(gear.InGear) << Outcome::of(gear);
  const mc::Command stop = stop_into_error_stop(slave);
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::SynchronizedMovementNotPossible));
  EXPECT_EQ(slave.owner, stop);
}

// A new edge on the coupling in gear restarts the block before it looks at the slave's owner.
struct GearInNewEdge : Gear, testing::WithParamInterface<NewEdgeCase> {};

TEST_P(GearInNewEdge, ComesBeforeTheOwnerOfTheSlave) {
  make_all_ready();
  run_master(remote, 1000);
  auto& gear = geared(remote, 1, 2);
  ASSERT_TRUE(gear.InGear);
  expect_new_edge_first(gear, GetParam(), &MC_GearIn_typ::InGear);
}

INSTANTIATE_TEST_SUITE_P(, GearInNewEdge, testing::ValuesIn(recoupling_cases(FbId::GearIn)),
                         [](const auto& info) { return std::string{info.param.name}; });

// The remote master stands still, so being in gear at 1:1 means speed 0. The slave has to get
// there from -100 units/s, which takes 20 cycles at 5 units/s each.
TEST_F(Gear, ASlaveRunningBackwardsIsBroughtOntoTheRatioByARampNotAStep) {
  make_all_ready();
  run_master(axis, 100, Direction::Negative);
  float previous = axis.monitor.speed;
  float largest_step = 0;
  // Registered after the slave has reached its speed, because the steep ramp of `run_master` would
  // itself count as a step of 100 units/s.
  each_cycle([&] {
    largest_step = std::max(largest_step, std::fabs(axis.monitor.speed - previous));
    previous = axis.monitor.speed;
  });
  ASSERT_TRUE(geared(remote, 1, 1).InGear);
  EXPECT_EQ(axis.monitor.speed, 0);
  // The limit leaves room for two cycles' worth of ramp in one sample, while a jump straight to
  // the ratio would show as 100.
  EXPECT_LT(largest_step, 10);  // 5000 units/s² is 5 units/s per cycle.
}

// A new edge on the block that owns the coupling changes it in place. The slave goes from 500 to
// 250 units/s, and no cycle on the way may show a stop or an abort.
TEST_F(Gear, ANewEdgeChangesTheRatioOfTheRunningCouplingWithoutStoppingTheSlave) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = geared(virtual_axis, 1, 2);
  float slowest = 1e9f;
  bool aborted = false;
  // Sampled in every cycle, since a short drop in speed or an abort output that is set for one
  // cycle would be gone by the end of the wait.
  each_cycle([&] {
    slowest = std::min(slowest, axis.monitor.speed);
    aborted |= gear.CommandAborted;
  });
  gear.RatioDenominator = 4;
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  run_for(200ms);
  EXPECT_NEAR(axis.monitor.speed, 250, 1);
  // The new ratio settles at 250, so a minimum above 200 allows a slight undershoot but rules out
  // a stop and restart.
  EXPECT_GT(slowest, 200);
  EXPECT_FALSE(aborted);

  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  // `MC_GearOut` ends the coupling but not the motion: the slave keeps the 250 units/s it had and
  // is then in continuous motion, so the test needs a separate `MC_Stop` to bring it to rest.
  EXPECT_EQ(execute(MC_GearOut, {.Slave = &axis}), Outcome::done());
  EXPECT_EQ(await(gear), Outcome::aborted());
  run_for(500ms);
  EXPECT_NEAR(axis.monitor.speed, 250, 1);
  EXPECT_TRUE(status.ContinuousMotion);
  EXPECT_EQ(execute(MC_Stop, {.Axis = &axis, .Deceleration = 1000}), Outcome::done());
}

/// The parameter-list writes that the library hands the NC manager, while it is installed.
struct ListActions {
  // The hook is a plain function pointer and cannot carry an object, so the record and the
  // original action are static. Both are shared by all instances.
  static inline std::vector<NcAction> seen;
  static inline NcStatus (*forward)(NcObj*, NcAction, FbId) = nullptr;

  static NcStatus record(NcObj* object, NcAction action, FbId fb) {
    // Other actions are not recorded but still forwarded, so the library works as it does without
    // the hook.
    if (action == actions::write_list || action == actions::write_library_list) {
      seen.push_back(action);
    }
    return forward(object, action, fb);
  }

  // Keeps the action it finds and puts `record` in its place. At most one instance may exist at a
  // time: a second would save `record` itself as the action to forward to, and `record` would then
  // call itself without end.
  explicit ListActions(KVX10AXIS_typ& axis) : module_{*axis.nc_object->nc_mod} {
    seen.clear();
    forward = module_.library_action;
    module_.library_action = record;
  }
  // Puts the original action back, so the hook lasts exactly as long as the test's local variable.
  ~ListActions() { module_.library_action = forward; }
  // The destructor of a copy would take the hook out while the first object still counts on it.
  ListActions(const ListActions&) = delete;
  ListActions& operator=(const ListActions&) = delete;

 private:
  NcMod& module_;
};

// A first start has to go through the library's own list, whereas a change of the running coupling
// must consist of one plain list and nothing else.
TEST_F(Gear, TheChangeOfARunningCouplingGoesOutAsAPlainList) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = gear_in(virtual_axis, 1, 2);
  // Installed before the first edge, so that the list of the start is recorded too. The record is
  // cleared before the change, which lets the exact match below speak for the change alone.
  const ListActions lists{axis};
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  EXPECT_THAT(ListActions::seen, Contains(actions::write_library_list));
  ListActions::seen.clear();
  gear.RatioDenominator = 4;
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  EXPECT_THAT(ListActions::seen, testing::ElementsAre(actions::write_list));
}

// The block compares its inputs with those of the running coupling. When nothing differs, it
// reports `InGear` again without a list to the drive, and the slave keeps its 500 units/s.
TEST_F(Gear, ANewEdgeWithUnchangedInputsSendsNothingAndIsInGearAgain) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = gear_in(virtual_axis, 1, 2);
  gear.MasterMaxVelocity = 2000;
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  run_for(100ms);
  // Installed only now, because the lists of the first start would otherwise fill the record that
  // has to stay empty.
  const ListActions lists{axis};
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; }, 100ms)) << Outcome::of(gear);
  EXPECT_THAT(ListActions::seen, testing::IsEmpty());
  EXPECT_NEAR(axis.monitor.speed, 500, 1);
}

TEST_F(Gear, TheCouplingMasterRecordHoldsTheMaximumMasterVelocityInDriveUnits) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = gear_in(virtual_axis, 1, 2);
  // Reads the record anew at each call, since the second start is expected to change it.
  const auto recorded = [&] { return axis.nc_object->mc_obj->coupling_master.max_master_speed; };
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  EXPECT_EQ(recorded(), 0) << "not the master's speed, which the automat takes in its place";
  // Well below the master's actual 1000 units/s, so the record can only match if it holds the
  // input and not a measured speed.
  gear.MasterMaxVelocity = 300;
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  EXPECT_EQ(recorded(), 300);
}

// A start that is refused must not leave its own master data behind. The other block names its
// master by ParID and with a maximum of 100, so any trace of it would differ from the running
// coupling's record.
TEST_F(Gear, ARefusedStartLeavesTheCouplingMasterRecordOfTheRunningCoupling) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = gear_in(virtual_axis, 1, 2);
  gear.MasterMaxVelocity = 2000;
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  // A copy, whereas `after` below is a reference to the live record; two references would compare
  // the record with itself.
  const mc::CouplingMaster before = axis.nc_object->mc_obj->coupling_master;
  auto& other = add(MC_GearIn, {.Slave = &axis,
                                .RatioNumerator = 1,
                                .RatioDenominator = 1,
                                .MasterParID = ParId::VirtualPosition,
                                .MasterMaxVelocity = 100});
  EXPECT_EQ(execute(other), Outcome::failed(ErrorCode::MovementNotAllowed));
  const mc::CouplingMaster& after = axis.nc_object->mc_obj->coupling_master;
  EXPECT_EQ(after.axis, before.axis);
  // The running coupling was given its master as an axis, so the record names no ParID.
  // `VirtualPosition` here would come from the refused block.
  EXPECT_EQ(after.given, ParId::None);
  EXPECT_EQ(after.max_master_speed, 2000);
  EXPECT_TRUE(gear.InGear);
}

// The second block did not set up the coupling and has to find what the first one uses before it
// can change it. It then owns the slave: the first block reports an abort, and the slave settles
// at a quarter of 1000 units/s.
TEST_F(Gear, AnotherInstanceChangesTheRunningCouplingAfterFindingItsChannelAndSlot) {
  make_all_ready();
  run_master(remote, 1000);
  auto& first = gear_in(remote, 1, 2);
  trigger(first);
  ASSERT_TRUE(run_until([&] { return first.InGear || first.Error; })) << Outcome::of(first);
  auto& second = gear_in(remote, 1, 4);
  trigger(second);
  ASSERT_TRUE(run_until([&] { return second.InGear || second.Error; })) << Outcome::of(second);
  EXPECT_EQ(await(first), Outcome::aborted());
  run_for(200ms);
  EXPECT_NEAR(axis.monitor.speed, 250, 1);
}

// `change` gets the running block and an axis that is not part of the coupling, to be put in as
// another master or slave.
struct InputChange {
  const char* name;
  void (*change)(MC_GearIn_typ& gear, KVX10AXIS_typ& other);
  ErrorCode error;
};

struct GearInputChanges : Gear, testing::WithParamInterface<InputChange> {};

// No new edge is given after the change: the block compares its inputs while it runs. It first
// stops the slave and reports the error only when the slave is at rest.
TEST_P(GearInputChanges, AChangedInputStopsTheCouplingBeforeTheBlockFails) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = geared(virtual_axis, 1, 1);
  bool moving_at_error = false;
  each_cycle([&] {
    // Holds on to the first cycle in which the error shows while the slave still has a movement.
    // By the time `await` returns, this could no longer be seen.
    if (gear.Error && !moving_at_error)
      moving_at_error = axis.movement.state != MovementState::None;
  });
  run_for(20ms);
  ASSERT_TRUE(gear.InGear);
  GetParam().change(gear, remote);
  EXPECT_EQ(await(gear), Outcome::failed(GetParam().error));
  EXPECT_FALSE(moving_at_error);
  EXPECT_EQ(axis.monitor.speed, 0);
}

// Removing the master counts as a changed axis just as replacing it does, while a changed ParID
// has an error code of its own.
INSTANTIATE_TEST_SUITE_P(
    , GearInputChanges,
    testing::Values(InputChange{"Master", [](auto& gear, auto& other) { gear.Master = &other; },
                                ErrorCode::AxisChanged},
                    InputChange{"NoMaster", [](auto& gear, auto&) { gear.Master = {}; },
                                ErrorCode::AxisChanged},
                    InputChange{"Slave", [](auto& gear, auto& other) { gear.Slave = &other; },
                                ErrorCode::AxisChanged},
                    InputChange{
                        "MasterParID",
                        [](auto& gear, auto&) { gear.MasterParID = ParId::InputSetPosition; },
                        ErrorCode::MasterParIdChanged}),
    [](const auto& info) { return std::string{info.param.name}; });

// A change of the running coupling that waits for the slave's parameter list checks the inputs
// before it looks for a new edge: a new edge with another slave stops the running coupling first.
TEST_F(Gear, ANewEdgeWithAnotherSlaveStopsTheCouplingThatWaitsForItsChange) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = geared(virtual_axis, 1, 1);
  ASSERT_TRUE(gear.InGear);
  mc::McObj& slave = *axis.nc_object->mc_obj;
  std::uint8_t key = 0;
  ASSERT_TRUE(mc::lockMcObjParArray(slave, key));  // The change waits for the list.
  gear.RatioDenominator = 2;
  trigger(gear);
  // The block has to see `Execute` low in one call; without that, setting it again below would be
  // no new edge.
  gear.Execute = false;
  run_cycles();
  // Slave and edge change before the same call, so the outcome tells which of the two the block
  // looks at first.
  gear.Slave = &remote;
  gear.Execute = true;
  run_cycles();
  // The list is given back only after the block has seen the changed slave, so the ratio change
  // could not go out before.
  mc::unlockMcObjParArray(slave, key);
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::AxisChanged));
  EXPECT_EQ(axis.monitor.speed, 0);
  EXPECT_EQ(slave.state, McAxisState::StandStill) << "the change was the block's own";
  EXPECT_NE(remote.nc_object->mc_obj->state, McAxisState::Geared) << "the other is not coupled";
}

/// What a change that waits for the slave's list finds when it is called again.
struct WaitingChangeCase {
  const char* name;
  void (*befall)(mc::McObj& slave);
  Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup. Without it, failure messages would show the
// bytes of the struct instead of the case's name.
void PrintTo(const WaitingChangeCase& row, std::ostream* out) { *out << row.name; }

struct GearWaitingChange : Gear, testing::WithParamInterface<WaitingChangeCase> {};

// A change that waits for the slave's list looks at the slave before the master's direction: a
// master that has turned backwards meanwhile does not hide that the slave has been taken or has
// stopped in error.
TEST_P(GearWaitingChange, SeesTheSlaveBeforeAMasterThatRunsBackwards) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  // Not added through the rig, because the test has to suspend the calls of this one block while
  // everything else runs on. The callback shares ownership of the block and the flag, so both live
  // as long as it does.
  const auto gear = std::make_shared<MC_GearIn_typ>(MC_GearIn_typ{.Master = &virtual_axis,
                                                                  .Slave = &axis,
                                                                  .RatioNumerator = 1,
                                                                  .RatioDenominator = 1,
                                                                  .Acceleration = 5000});
  const auto calling = std::make_shared<bool>(true);
  each_cycle([gear, calling] {
    if (*calling) MC_GearIn(gear.get());
  });
  trigger(*gear);
  ASSERT_TRUE(run_until([&] { return gear->InGear || gear->Error; })) << Outcome::of(*gear);
  mc::McObj& slave = *axis.nc_object->mc_obj;
  std::uint8_t key = 0;
  ASSERT_TRUE(mc::lockMcObjParArray(slave, key));  // The change waits for the list.
  gear->RatioDenominator = 2;
  trigger(*gear);
  // Neither done nor failed: the change is waiting for the locked list, which is the state the
  // test needs before it suspends the calls.
  ASSERT_EQ(Outcome::of(*gear), Outcome::none());
  *calling = false;
  // Turning the master round takes several cycles. If the block were called during them, it would
  // meet the backward master with an untouched slave and end for that reason.
  run_master(virtual_axis, 1000, Direction::Negative);
  GetParam().befall(slave);
  *calling = true;
  // The block now finds both at once, the backward master and what has befallen the slave. The
  // list is still locked, so the outcome comes from the waiting state and not from a change that
  // went out.
  run_cycles();
  mc::unlockMcObjParArray(slave, key);
  EXPECT_EQ(Outcome::of(*gear), GetParam().outcome);
}

// A slave taken by a move means an abort; a slave in ErrorStop means an error. Neither case may
// report the master's velocity.
INSTANTIATE_TEST_SUITE_P(
    , GearWaitingChange,
    testing::Values(WaitingChangeCase{"TakenByAMove", taken_by_a_move, Outcome::aborted()},
                    WaitingChangeCase{"InErrorStop", falls_into_error_stop,
                                      Outcome::failed(ErrorCode::SynchronizedMovementNotPossible)}),
    [](const auto& info) { return std::string{info.param.name}; });

/// Master and slave on drives of their own on one POWERLINK interface.
struct GearAcrossPowerlink : Gear {
  GearAcrossPowerlink() {
    use_emulated_drive();
    // The constructor of `Gear` has already put the remote axis on a software drive; this moves it
    // onto the network, under the number with which the test later unplugs it.
    machine.axis("Remote").on_powerlink(2);
  }
};

// The slave's own drive stays connected. The loss of the master alone has to end the coupling, and
// it is reported as a communication error and not as an abort.
TEST_F(GearAcrossPowerlink, AMasterWhoseDriveIsLostEndsTheCoupling) {
  make_all_ready();
  run_master(remote, 1000);
  auto& gear = geared(remote, 1, 1);
  run_for(20ms);
  ASSERT_TRUE(gear.InGear);
  plc().drive(2).unplug();
  EXPECT_EQ(await(gear, 1s), Outcome::failed(ErrorCode::CommunicationLost));
}

struct GearOnAServo : Gear {
  // A plant is needed because the test blocks the motor, which the plant offers as a fault to
  // switch on.
  GearOnAServo() { described.with_servo_plant(); }
};

TEST_F(GearOnAServo, ASlaveThatStopsInErrorEndsTheCouplingWithAnError) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = geared(virtual_axis, 1, 1);
  // The block is not told of the fault. It has to learn from the slave's ErrorStop that the
  // coupling is over, which is why the wait below is generous.
  machine.axis("Axis").plant_as<host::ServoPlant>().faults.blocked = true;
  EXPECT_EQ(await(gear, 5s), Outcome::failed(ErrorCode::SynchronizedMovementNotPossible));
  EXPECT_FALSE(gear.Busy);
  EXPECT_EQ(axis.nc_object->mc_obj->state, McAxisState::ErrorStop);
  EXPECT_EQ(axis.nc_object->mc_obj->owner.fb, FbId::None) << "the coupling has ended";
}

struct GearOnAServoMaster : Gear {
  GearOnAServoMaster() { machine.axis("Remote").with_servo_plant(); }

  // True while at least one send channel of the remote axis's drive is in use, whichever channel
  // the library has picked.
  [[nodiscard]] bool master_sends() const {
    const mc::McAxisData& channel = *remote.nc_object->mc_obj->channel;
    for (std::size_t index = 0; index < mc::send_channel_count; ++index) {
      if (channel.sends(index)) return true;
    }
    return false;
  }
};

// The master's drive reports the switched-off channel as an error; the NC manager marks it, and
// the library frees it, so that a later coupling claims a send channel again.
TEST_F(GearOnAServoMaster, ASendChannelThatTheMastersDriveSwitchesOffIsFreed) {
  make_all_ready();
  run_master(remote, 1000);
  // The encoder position is a parameter of the master's drive, so the coupling needs a send
  // channel there. The assertion after it makes sure one is in use, as the wait for a free one
  // would otherwise succeed at once.
  const auto& gear = geared_on_remote(ParId::Encoder1Position, 1);
  ASSERT_TRUE(gear.InGear) << Outcome::of(gear);
  ASSERT_TRUE(master_sends());

  machine.axis("Remote").plant_as<host::ServoPlant>().faults.encoder_not_ok = true;
  EXPECT_TRUE(run_until([&] { return !master_sends(); }));
}

// The ParID is given on the master's drive, but the slave's automat is told 542, the same
// parameter as for a plain master axis on another drive.
TEST_F(Gear, AMasterParIdOnTheMastersDriveIsSentAcrossAndFollowed) {
  make_all_ready();
  run_master(remote, 1000);
  const auto& gear = geared_on_remote(ParId::InputSetPosition, 2);
  ASSERT_TRUE(gear.InGear) << Outcome::of(gear);
  EXPECT_THAT(writes, Contains(DriveWrite{ParId::AutomatMaster, 542}));
  run_for(100ms);
  EXPECT_NEAR(slave_travel(remote, 1000), 500, 1);
}

// The ParID turns out to be missing only when the drive is asked, so the slave must not have been
// disturbed by then: its velocity move runs on at 100 units/s.
TEST_F(Gear, AMasterParIdThatTheDriveLacksFailsAndLeavesTheSlaveMoving) {
  make_all_ready();
  run_master(axis, 100);
  auto& gear = add(MC_GearIn, {.Slave = &axis,
                               .RatioNumerator = 1,
                               .RatioDenominator = 1,
                               .MasterParID = ParId{0x7FF0},
                               .MasterMaxVelocity = 100});
  trigger(gear);
  EXPECT_EQ(await(gear, 1s), Outcome::failed(ErrorCode::InvalidInput));
  run_for(100ms);
  EXPECT_NEAR(axis.monitor.speed, 100, 0.5);
}

// A denominator of 0 is refused by the block alone; the unchanged number of writes shows that
// nothing reached the drive.
TEST_F(Gear, InputsAreCheckedBeforeTheDriveIsTouched) {
  make_all_ready();
  const std::size_t before = writes.size();
  auto& gear = gear_in(virtual_axis, 1, 0);
  EXPECT_EQ(execute(gear), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(writes.size(), before);
}

TEST_F(Gear, GearOutWithoutAGearCouplingIsRefused) {
  make_all_ready();
  EXPECT_EQ(execute(MC_GearOut, {.Slave = &axis}), Outcome::failed(ErrorCode::MovementNotAllowed));
}

struct GearInPos : Gear {
  // Synchronising begins when the master is at 5000 - 3000 = 2000. While the master covers the
  // remaining 3000 units, the slave travels from 0 to 2000 and has to arrive there with the
  // master's speed. The tests choose the master's start relative to these two positions, 2000 and
  // 5000.
  MC_GearInPos_typ& gear_in_pos() {
    return add(MC_GearInPos, {.Master = &remote,
                              .Slave = &axis,
                              .RatioNumerator = 1,
                              .RatioDenominator = 1,
                              .MasterSyncPosition = 5000,
                              .SlaveSyncPosition = 2000,
                              .MasterStartDistance = 3000,
                              .Velocity = 2000,
                              .Acceleration = 5000});
  }

  /// Moves the master to `position` and starts it from there at 1000 units/s.
  void start_master_at(float position) {
    // Position 0 is where the master stands after `make_all_ready`, so it needs no move; call this
    // before anything else has moved the remote axis.
    if (position != 0) {
      EXPECT_EQ(execute(MC_MoveAbsolute, {.Axis = &remote,
                                          .Position = position,
                                          .Velocity = 1e5f,
                                          .Acceleration = 1e6f,
                                          .Deceleration = 1e6f}),
                Outcome::done());
    }
    // The master is already moving when the caller goes on, so it is slightly past `position` by
    // the time a block gets its edge.
    run_master(remote, 1000);
  }

  /// An `MC_GearInPos` that has brought the slave into sync with the master started from 0.
  MC_GearInPos_typ& synced() {
    make_all_ready();
    start_master_at(0);
    auto& gear = gear_in_pos();
    trigger(gear);
    EXPECT_TRUE(run_until([&] { return gear.InSync || gear.Error; })) << Outcome::of(gear);
    return gear;
  }
};

// The states that set a coupling up check the inputs first: a changed `Slave` is reported, and
// neither a new edge nor an ErrorStop in the same call comes before it.
struct GearProgramState : GearInPos, testing::WithParamInterface<ProgramStateCase> {
  template <class Fb>
  void expect_changed_slave_reported(Fb& block) {
    // Both blocks go through this helper with the same two numbers, so the numbering of these
    // states has to stay equal in both.
    constexpr std::uint8_t read = 6, program = 12;
    // The shared helper does not know the rig and gets the means to run cycles as callbacks. The
    // virtual axis serves as the wrong slave.
    change_slave_in_program_state(
        block, *axis.nc_object->mc_obj, virtual_axis, GetParam(), read, program,
        [&](const std::function<bool()>& until) { return run_until(until); },
        [&] { run_cycles(); });
    EXPECT_EQ(Outcome::of(block), Outcome::failed(ErrorCode::AxisChanged));
    // This can tell something only because the virtual axis has had no command so far; the tests
    // must not run it as a master first.
    EXPECT_EQ(virtual_axis.nc_object->mc_obj->last.fb, FbId::None) << "the other is not claimed";
  }
};

TEST_P(GearProgramState, OfMC_GearInReportsAChangedSlave) {
  make_all_ready();
  expect_changed_slave_reported(gear_in(remote, 1, 1));
}

TEST_P(GearProgramState, OfMC_GearInPosReportsAChangedSlave) {
  make_all_ready();
  expect_changed_slave_reported(gear_in_pos());
}

INSTANTIATE_TEST_SUITE_P(, GearProgramState, testing::ValuesIn(program_state_cases),
                         [](const auto& info) { return std::string{info.param.name}; });

// A new edge while the claim waits for the slave's lock starts anew before the claim: a start
// that its new inputs refuse announces nothing on the slave.
TEST_F(GearInPos, ANewEdgeWhileTheClaimWaitsIsCheckedBeforeTheSlaveIsClaimed) {
  make_all_ready();
  mc::McObj& slave = *axis.nc_object->mc_obj;
  // A copy taken before the block runs, since a claim would replace the record on the slave.
  const mc::Command last = slave.last;
  auto& gear = gear_in_pos();
  ASSERT_TRUE(mc::lockMcObj(slave));  // The claim waits.
  trigger(gear);
  gear.Execute = false;
  run_cycles();
  // Unlocked before the new edge, so that nothing but the input check can keep the block from
  // claiming the slave in the next call.
  mc::unlockMcObj(slave);
  gear.RatioDenominator = 0;
  gear.Execute = true;
  run_cycles();
  EXPECT_EQ(Outcome::of(gear), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(slave.last, last) << "nothing was claimed";
}

// Follows one coupling through its phases: the slave stands until the master is at 2000,
// `StartSync` is set up to the sync positions, and `InSync` replaces it there.
TEST_F(GearInPos, TheSlaveReachesItsSyncPositionWhenTheMasterPassesItsOwn) {
  make_all_ready();
  start_master_at(0);
  auto& gear = gear_in_pos();
  // Zero also stands for not yet taken. That works because the slave is near 2000 when the master
  // reaches 5000.
  double slave_at_sync = 0;
  bool stood_before_start = true;
  bool start_sync_early = false;
  each_cycle([&] {
    const std::int32_t master = remote.monitor.position;
    // Ten units before the start at 2000, which are ten cycles at 1000 units/s. The margin keeps
    // cycles right at the start from counting as early.
    if (master < 1990 && axis.monitor.speed != 0) stood_before_start = false;
    if (master < 1990 && gear.StartSync) start_sync_early = true;
    // Takes the first sample at or after 5000. The master moves one unit a cycle, so the sample is
    // at most about a unit late, within the tolerance of 2 below.
    if (master >= 5000 && slave_at_sync == 0) slave_at_sync = axis.monitor.position;
  });
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.StartSync || gear.Error; })) << Outcome::of(gear);
  EXPECT_NEAR(remote.monitor.position, 2000, 5);
  ASSERT_TRUE(run_until([&] { return gear.InSync || gear.Error; })) << Outcome::of(gear);
  EXPECT_FALSE(gear.StartSync);
  EXPECT_TRUE(stood_before_start);
  EXPECT_FALSE(start_sync_early);
  EXPECT_NEAR(slave_at_sync, 2000, 2);
  EXPECT_NEAR(remote.monitor.position, 5000, 5);
  EXPECT_NEAR(slave_travel(remote, 1000), 1000, 1);
  EXPECT_EQ(execute(MC_GearOut, {.Slave = &axis}), Outcome::done());
  EXPECT_EQ(await(gear), Outcome::aborted());
}

TEST_F(GearInPos, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheCouplingInSync) {
  auto& gear = synced();
  ASSERT_TRUE(gear.InSync) << Outcome::of(gear);
  expect_aborted_by_a_stop_before_an_error_stop(gear);
}

// The same in sync: the new start refuses a master that has passed its sync position.
struct GearInPosNewEdge : GearInPos, testing::WithParamInterface<NewEdgeCase> {};

TEST_P(GearInPosNewEdge, ComesBeforeTheOwnerOfTheSlave) {
  auto& gear = synced();
  ASSERT_TRUE(gear.InSync) << Outcome::of(gear);
  expect_new_edge_first(gear, GetParam(), &MC_GearInPos_typ::InSync);
}

// In sync the master is beyond 5000, so the new start fails on the sync position and a foreign
// owner keeps the slave. Where the slave was still the block's own and fell into ErrorStop, that
// error is reported instead and no owner is left.
INSTANTIATE_TEST_SUITE_P(
    , GearInPosNewEdge,
    testing::Values(NewEdgeCase{"TakenByAMove", taken_by_a_move,
                                ErrorCode::MasterSyncPositionUnreachable, FbId::MoveVelocity},
                    NewEdgeCase{"OwnInErrorStop", falls_into_error_stop,
                                ErrorCode::SynchronizedMovementNotPossible, FbId::None},
                    NewEdgeCase{"TakenIntoErrorStop", stopped_into_error_stop,
                                ErrorCode::MasterSyncPositionUnreachable, FbId::Stop}),
    [](const auto& info) { return std::string{info.param.name}; });

// At 3000 the master is past the start of synchronising at 2000 but not yet at 5000. The block
// reports the error at once and stops the slave afterwards, so the stop has to go on even when
// `Execute` falls in between.
TEST_F(GearInPos, AMasterWithinTheStartDistanceFailsAndHasTheSlaveStoppedEvenWithoutExecute) {
  make_all_ready();
  start_master_at(3000);
  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  auto& gear = gear_in_pos();
  trigger(gear);
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::MasterSyncPositionUnreachable));
  EXPECT_FALSE(gear.Busy);
  gear.Execute = false;
  const mc::McObj& slave = *axis.nc_object->mc_obj;
  // The owner is cleared when the stop has ended; checking the state earlier could find the slave
  // still being stopped.
  ASSERT_TRUE(run_until([&] { return slave.owner.fb == FbId::None; })) << "the stop has ended";
  EXPECT_EQ(axis.monitor.speed, 0);
  // Gives the status block and the gear block calls in which they see the end of the stop and the
  // falling `Execute`.
  run_cycles(2);
  EXPECT_TRUE(status.StandStill);
  EXPECT_EQ(Outcome::of(gear), Outcome::none());
}

TEST_F(GearInPos, AParIdMasterWithinTheStartDistanceHasTheSlaveStoppedToo) {
  make_all_ready();
  // `start_master_at` moves the remote axis, but a master named by ParID without an axis is read
  // on the slave's drive, so the virtual axis is brought to 3000 here by hand.
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Axis = &virtual_axis,
                                      .Position = 3000,
                                      .Velocity = 1e5f,
                                      .Acceleration = 1e6f,
                                      .Deceleration = 1e6f}),
            Outcome::done());
  run_master(virtual_axis, 1000);
  auto& gear = gear_in_pos();
  gear.Master = {};
  gear.MasterParID = ParId::VirtualPosition;  // On the slave's drive.
  trigger(gear);
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::MasterSyncPositionUnreachable));
  const mc::McObj& slave = *axis.nc_object->mc_obj;
  ASSERT_TRUE(run_until([&] { return slave.owner.fb == FbId::None; })) << "the stop has ended";
  // At 1000 units/s the master needs about 2 s from 3000 to 5000. Still being short of 5000 shows
  // that the stop did not wait for the sync position.
  EXPECT_LT(virtual_axis.monitor.position, 5000) << "stopped before the sync position";
  EXPECT_EQ(axis.monitor.speed, 0);
}

TEST_F(GearInPos, AMasterPastTheSyncPositionIsRefusedBeforeAnythingIsSent) {
  make_all_ready();
  start_master_at(6000);
  const std::size_t before = writes.size();
  auto& gear = gear_in_pos();
  trigger(gear);
  // Read right after the edge, without waiting: a master beyond 5000 is refused in the block's
  // first call, unlike one within the start distance.
  EXPECT_EQ(Outcome::of(gear), Outcome::failed(ErrorCode::MasterSyncPositionUnreachable));
  EXPECT_EQ(writes.size(), before);
}

TEST_F(GearInPos, PositionsThatAreNoNumberOrBeyondTheRangeAreRefused) {
  make_all_ready();
  // NaN compares false with every limit, so a plain range check can let it through. 3e9 is an
  // ordinary float but exceeds 2147483647, the largest 32-bit signed position.
  for (const float position : {std::numeric_limits<float>::quiet_NaN(), 3e9f}) {
    auto& gear = gear_in_pos();
    gear.MasterSyncPosition = position;
    EXPECT_EQ(execute(gear), Outcome::failed(ErrorCode::InvalidInput)) << position;
  }
}

struct QxGearIn : Gear {
  MC_QX_GearIn_typ& qx_gear_in(std::uint8_t options) {
    return add(MC_QX_GearIn, {.Master = &virtual_axis,
                              .Slave = &axis,
                              .RatioNumerator = 1,
                              .RatioDenominator = 2,
                              .Acceleration = 5000,
                              .Deceleration = 2000,
                              .Options = options});
  }

  void couple(MC_QX_GearIn_typ& gear) {
    // Set directly and left set: this block couples for as long as `Execute` is high, and a
    // falling `Execute` releases the slave.
    gear.Execute = true;
    // A failed assertion leaves only this helper, and the calling test goes on with a block that
    // is not coupled.
    ASSERT_TRUE(run_until([&] { return gear.Active || gear.Error; })) << Outcome::of(gear);
    ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  }

  // True while the block still shows anything at all; after `Execute` has fallen, the release is
  // over when this turns false.
  static bool any_output(const MC_QX_GearIn_typ& gear) {
    return gear.Active || gear.Busy || gear.CommandAborted || gear.Error || gear.UpdateDone ||
           gear.InGear;
  }
};

// A state of 0 after the release means that the automat's state is not checked for that case.
struct ReleaseCase {
  const char* name;
  std::uint8_t options;
  std::uint8_t automat_state_after;
};

struct QxGearInRelease : QxGearIn, testing::WithParamInterface<ReleaseCase> {};

TEST_P(QxGearInRelease, AFallingExecuteBringsTheSlaveToRestWithTheDeceleration) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& status = add(MC_ReadStatus, {.Axis = &axis, .Enable = true});
  auto& gear = qx_gear_in(GetParam().options);
  couple(gear);
  run_for(100ms);
  EXPECT_NEAR(axis.monitor.speed, 500, 1);
  gear.Execute = false;
  // Taken from the simulated controller's clock, so the measured time does not depend on how fast
  // the test runs.
  const host::Duration released = plc().now();
  ASSERT_TRUE(run_until([&] { return axis.monitor.speed == 0; }));
  const double seconds = std::chrono::duration<double>(plc().now() - released).count();
  // From 500 units/s with 2000 units/s² the slave needs 0.25 s. The 5000 units/s² of
  // `Acceleration` would give 0.1 s, so the result also tells which of the two inputs is used.
  EXPECT_NEAR(seconds, 0.25, 0.03);
  ASSERT_TRUE(run_until([&] { return !any_output(gear); })) << Outcome::of(gear);
  run_cycles(2);
  EXPECT_TRUE(status.StandStill);
  if (GetParam().automat_state_after != 0) {
    EXPECT_EQ(actual_state(), GetParam().automat_state_after);
  }
}

INSTANTIATE_TEST_SUITE_P(, QxGearInRelease,
                         testing::Values(ReleaseCase{"ThroughTheAutomat", 4, 255},
                                         ReleaseCase{"ByAHalt", 0, 0}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST_F(QxGearIn, AChangedMasterReleasesTheSlaveBeforeTheBlockFails) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(0);
  couple(gear);
  bool moving_at_error = false;
  // Watches for a cycle in which the error is already shown while the slave still moves; the block
  // has to release the slave first.
  each_cycle([&] {
    if (gear.Error && !moving_at_error)
      moving_at_error = axis.movement.state != MovementState::None;
  });
  gear.Master = &remote;
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::AxisChanged));
  EXPECT_FALSE(moving_at_error);
  EXPECT_EQ(axis.monitor.speed, 0);
}

TEST_F(QxGearIn, AnUpdateWithOptionTwoSwitchesToTheNewRatioWithoutACompensation) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(2);
  couple(gear);
  gear.RatioDenominator = 4;
  gear.Update = true;
  ASSERT_TRUE(run_until([&] { return gear.UpdateDone || gear.Error; })) << Outcome::of(gear);
  // A ramp from 500 to 250 units/s would take 50 ms even at 5000 units/s². Being at 250 after five
  // cycles therefore shows that the ratio was switched directly.
  run_cycles(5);
  EXPECT_NEAR(axis.monitor.speed, 250, 1);
  EXPECT_TRUE(gear.Active);
}

TEST_F(QxGearIn, AnotherCommandThatTookTheSlaveBeforeItsErrorStopAbortsTheCoupling) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(0);
  couple(gear);
  expect_aborted_by_a_stop_before_an_error_stop(gear);
}

TEST_F(QxGearIn, AnUpdateThatChangesNothingSendsNothingAndIsDoneAtOnce) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(0);
  gear.MasterMaxVelocity = 1000;  // One drive unit a cycle: the factors are the inputs.
  couple(gear);
  const ListActions lists{axis};
  gear.Update = true;
  // The short limit is part of the check: an update that went to the drive and back could hide
  // behind the usual waiting time.
  ASSERT_TRUE(run_until([&] { return gear.UpdateDone || gear.Error; }, 10ms)) << Outcome::of(gear);
  EXPECT_THAT(ListActions::seen, testing::IsEmpty());
  EXPECT_TRUE(gear.InGear);
}

TEST_F(QxGearIn, AnUpdateOfScaledFactorsIsSignalledEvenWithTheSameInputs) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(0);  // Scaled for the master's speed limit.
  couple(gear);
  // Makes sure the factors really are scaled; with unscaled ones the update would send nothing and
  // the test would miss its case.
  ASSERT_NE(gear.MasterFactor, gear.RatioDenominator);
  // An index and not an iterator, because the record grows during the update and may move in
  // memory.
  const std::size_t before = writes.size();
  gear.Update = true;
  ASSERT_TRUE(run_until([&] { return gear.UpdateDone || gear.Error; })) << Outcome::of(gear);
  const std::vector<DriveWrite> update(writes.begin() + static_cast<std::ptrdiff_t>(before),
                                       writes.end());
  // One signal to the automat and nothing else: the unchanged factors are not written again.
  EXPECT_THAT(update, testing::ElementsAre(DriveWrite{ParId::AutomatSetSignal, 1}));
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  EXPECT_NEAR(axis.monitor.speed, 500, 1);
}

TEST_F(QxGearIn, AMasterRunningBackwardsIsRefusedAtTheStart) {
  make_all_ready();
  run_master(virtual_axis, 1000, Direction::Negative);
  // Counted after the master has been started, so any later write would have to come from the
  // refused block.
  const std::size_t before = writes.size();
  auto& gear = qx_gear_in(0);
  gear.Execute = true;
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::MasterVelocityInvalid));
  EXPECT_EQ(writes.size(), before);
  EXPECT_EQ(axis.monitor.speed, 0);
}

TEST_F(QxGearIn, AnUpdateOfTheRampsAloneKeepsTheSlaveInGear) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = qx_gear_in(0);
  gear.MasterMaxVelocity = 1000;  // The factors are the inputs.
  couple(gear);
  bool left_gear = false;
  // Registered once the slave is in gear, since `InGear` is naturally low before and would count
  // as having left it.
  each_cycle([&] { left_gear |= !gear.InGear; });
  gear.Acceleration = 4000;
  gear.Update = true;
  ASSERT_TRUE(run_until([&] { return gear.UpdateDone || gear.Error; })) << Outcome::of(gear);
  // Searched from the end to find the latest value; an earlier write from the start would hold
  // 5000.
  const auto ramp = std::ranges::find(writes.rbegin(), writes.rend(),
                                      ParId::AutomatMaxSlaveAcceleration1, &DriveWrite::par_id);
  ASSERT_NE(ramp, writes.rend());
  EXPECT_EQ(ramp->real(), 4000);
  EXPECT_FALSE(left_gear);
}

TEST_F(QxGearIn, InputsOutOfRangeAreRefused) {
  make_all_ready();
  for (const float jolt_time : {10.5f, std::numeric_limits<float>::quiet_NaN()}) {
    auto& gear = qx_gear_in(0);
    gear.JoltTime = jolt_time;
    gear.Execute = true;
    EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::InvalidInput)) << jolt_time;
    // Lets the failed block go before the next one is added for the same slave.
    gear.Execute = false;
    run_cycles(2);
  }
  auto& options = qx_gear_in(8);
  options.Execute = true;
  EXPECT_EQ(await(options), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(QxGearIn, ASlaveInAGearCouplingIsNotTakenOver) {
  make_all_ready();
  run_master(virtual_axis, 1000);
  auto& gear = geared(virtual_axis, 1, 2);
  auto& qx = qx_gear_in(0);
  qx.Execute = true;
  // The refusal leaves the running coupling alone, so `MC_GearIn` still reports `InGear`
  // afterwards.
  EXPECT_EQ(await(qx), Outcome::failed(ErrorCode::NotInThisState));
  EXPECT_TRUE(gear.InGear);
}

/// Ten drive units to the unit on every axis.
struct ScaledGear : Gear {
  ScaledGear() : Gear(10) {}

  /// Checks the slave's coupling master record once a program has gone out.
  void expect_recorded(const KVX10AXIS_typ& master, ParId given, ParId on_slave, float speed) {
    // A reference, so the wait below sees the record being filled. The axis in it is empty until a
    // program has gone out, hence the wait.
    const mc::CouplingMaster& record = axis.nc_object->mc_obj->coupling_master;
    ASSERT_TRUE(run_until([&] { return record.axis != nullptr; }));
    EXPECT_EQ(record.axis, master.nc_object->mc_obj);
    EXPECT_EQ(record.given, given);
    EXPECT_EQ(record.last_written, on_slave);
    EXPECT_EQ(record.max_master_speed, speed);
  }
};

TEST_F(ScaledGear, MC_GearInRecordsItsMasterAndItsMaximumMasterVelocityInDriveUnits) {
  make_all_ready();
  auto& gear = gear_in(virtual_axis, 1, 2);
  // 30 units/s at ten drive units to the unit are 300 drive units/s in the record.
  gear.MasterMaxVelocity = 30;
  trigger(gear);
  expect_recorded(virtual_axis, ParId::None, ParId::VirtualPosition, 300);
}

TEST_F(ScaledGear, AParIdMasterIsRecordedNotBelowTheSpeedOfAStandingAxis) {
  make_all_ready();
  auto& gear = add(MC_GearIn, {.Slave = &axis,
                               .RatioNumerator = 1,
                               .RatioDenominator = 1,
                               .MasterParID = ParId::VirtualPosition,
                               .MasterMaxVelocity = 0.2f});
  trigger(gear);
  expect_recorded(axis, ParId::VirtualPosition, ParId::VirtualPosition, 0.5f);
}

TEST_F(ScaledGear, MC_GearInPosRecordsItsMaximumMasterVelocityInDriveUnits) {
  make_all_ready();
  auto& gear = add(MC_GearInPos, {.Master = &virtual_axis,
                                  .Slave = &axis,
                                  .RatioNumerator = 1,
                                  .RatioDenominator = 1,
                                  .MasterSyncPosition = 50000,
                                  .SlaveSyncPosition = 100,
                                  .MasterStartDistance = 1000,
                                  .Velocity = 200,
                                  .Acceleration = 500,
                                  .MasterMaxVelocity = 30});
  trigger(gear);
  expect_recorded(virtual_axis, ParId::None, ParId::VirtualPosition, 300);
}

// The factors are scaled for the fast master, but the ratio has to stay 1:2: the slave still ends
// up at 500 units/s. The recorded limit is 1000 * 10 = 10000 drive units/s.
TEST_F(ScaledGear, MC_QX_GearInScalesTheRatioForAMasterFasterThanOneDriveUnitACycle) {
  make_all_ready();
  run_master(virtual_axis, 1000);  // 10 drive units a cycle.
  auto& gear = add(MC_QX_GearIn, {.Master = &virtual_axis,
                                  .Slave = &axis,
                                  .RatioNumerator = 1,
                                  .RatioDenominator = 2,
                                  .Acceleration = 5000,
                                  .Deceleration = 5000,
                                  .MasterMaxVelocity = 1000});
  gear.Execute = true;
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  expect_recorded(virtual_axis, ParId::None, ParId::VirtualPosition, 10000);
  run_for(200ms);
  EXPECT_FALSE(gear.Error) << Outcome::of(gear);
  EXPECT_NEAR(speed(), 500, 1);
}

// Runs the slave on an emulated drive, whose log of requests lets the tests check the order of
// writes and make single writes fail.
struct GearOnPowerlink : AxisRig {
  GearOnPowerlink() {
    use_emulated_drive();
    use_virtual_axis();
  }

  /// Runs the virtual axis at 100 units/s.
  void run_master() {
    auto& master =
        add(MC_MoveVelocity,
            {.Axis = &virtual_axis, .Velocity = 100, .Acceleration = 1e5f, .Deceleration = 1e5f});
    trigger(master);
    ASSERT_TRUE(run_until([&] { return master.InVelocity; }));
  }

  // Position of the first write of a parameter in the drive's log, or -1 if it was not written.
  std::ptrdiff_t first_write(ParId par_id) {
    const auto ids = drive().written_par_ids();
    const auto found = std::ranges::find(ids, par_id);
    return found == ids.end() ? -1 : found - ids.begin();
  }
};

TEST_F(GearOnPowerlink, ASlaveInTorqueModeLeavesItBeforeTheAutomatStarts) {
  make_ready();
  auto& torque = add(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 50});
  trigger(torque);
  ASSERT_TRUE(run_until([&] { return torque.InTorque; }));
  // Starting the torque control wrote `TorqueCommand` as well; clearing the log leaves the writes
  // of the coupling.
  drive().requests.clear();
  auto& gear = add(MC_GearIn, {.Master = &virtual_axis,
                               .Slave = &axis,
                               .RatioNumerator = 1,
                               .RatioDenominator = 1,
                               .Acceleration = 5000,
                               .Deceleration = 5000});
  trigger(gear);
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  const auto torque_off = drive().writes_of(ParId::TorqueCommand);
  ASSERT_FALSE(torque_off.empty());
  EXPECT_EQ(torque_off.front().value<std::uint16_t>(), 259);
  // Needed for the comparison below, because a missing write gives -1 and would count as earlier
  // than anything.
  EXPECT_GE(first_write(ParId::TorqueCommand), 0);
  EXPECT_LT(first_write(ParId::TorqueCommand), first_write(ParId::AutomatCommand));
  EXPECT_EQ(drive().writes_of(ParId::AutomatCommand).back().value<std::uint16_t>(), 260);
}

/// The slave coupled 1:2 to the virtual axis, which runs at 100 units/s.
struct ChangedGearOnPowerlink : GearOnPowerlink {
  // A pointer because the block is created in `SetUp`, after the fixture has been constructed; a
  // reference member would have to be bound earlier.
  MC_GearIn_typ* gear = nullptr;

  void SetUp() override {
    make_ready();
    run_master();
    gear = &add(MC_GearIn, {.Master = &virtual_axis,
                            .Slave = &axis,
                            .RatioNumerator = 1,
                            .RatioDenominator = 2,
                            .Acceleration = 500});
    trigger(*gear);
    ASSERT_TRUE(run_until([&] { return gear->InGear || gear->Error; })) << Outcome::of(*gear);
  }

  /// The slave's speed once the coupling has settled [units/s].
  double settled_speed() {
    // Going from 50 to 25 units/s at 500 units/s² takes 50 ms, so 300 ms leave ample time before
    // the speed is read.
    run_for(300ms);
    return speed();
  }
};

TEST_F(ChangedGearOnPowerlink, AFailedChangeIsReportedAtOnceWhileTheSlaveMovesOnAndCanBeRepeated) {
  // The refusal hits the first change and not its repetition, which then succeeds with the same
  // inputs.
  drive().refuse(ParId::AutomatSlaveFactor, ErrorCode::ParameterOutOfRange, 0, 1);
  gear->RatioDenominator = 4;
  trigger(*gear);
  EXPECT_EQ(await(*gear, 100ms), Outcome::failed(ErrorCode::InvalidInput));
  // The old ratio still holds after the failure: half of 100 units/s.
  EXPECT_NEAR(settled_speed(), 50, 0.5);
  // Repeats the change with unchanged inputs. The block must not take the failed ratio for the
  // running one, or it would find nothing to send and stay at 50 units/s.
  trigger(*gear);
  ASSERT_TRUE(run_until([&] { return gear->InGear || gear->Error; })) << Outcome::of(*gear);
  EXPECT_NEAR(settled_speed(), 25, 0.5);
}

TEST_F(ChangedGearOnPowerlink, AfterAChangeCancelledByAStopTheNextCouplingRunsAtItsOwnRatio) {
  gear->RatioDenominator = 4;
  trigger(*gear);
  auto& stop = add(MC_Stop, {.Axis = &axis, .Deceleration = 1000});
  // The stop takes the slave while the change to 1:4 is under way, so parts of that change may
  // already be in the drive.
  trigger(stop);
  EXPECT_EQ(await(*gear), Outcome::aborted());
  EXPECT_EQ(await(stop), Outcome::done());
  // `MC_Stop` holds the axis while its `Execute` is high, so the next coupling can start only
  // after it has fallen.
  stop.Execute = false;
  run_cycles(2);
  drive().requests.clear();
  gear->RatioDenominator = 3;
  trigger(*gear);
  ASSERT_TRUE(run_until([&] { return gear->InGear || gear->Error; })) << Outcome::of(*gear);
  EXPECT_FALSE(drive().writes_of(ParId::AutomatReset).empty()) << "the automat is reset first";
  // A third of 100 units/s. Remains of the cancelled change would show as 25 and those of the
  // first coupling as 50.
  EXPECT_NEAR(settled_speed(), 100.0 / 3, 0.5);
}

TEST_F(GearOnPowerlink, AFailedReleaseThroughTheAutomatHaltsTheSlaveBeforeTheBlockFails) {
  make_ready();
  run_master();
  auto& gear = add(MC_QX_GearIn, {.Master = &virtual_axis,
                                  .Slave = &axis,
                                  .RatioNumerator = 1,
                                  .RatioDenominator = 2,
                                  .Acceleration = 500,
                                  .Deceleration = 500,
                                  .Options = to_underlying(QxGearOption::DecoupleByAutomat)});
  gear.Execute = true;
  ASSERT_TRUE(run_until([&] { return gear.InGear || gear.Error; })) << Outcome::of(gear);
  // Set after coupling and before `Execute` falls, so that it is the signal for the release that
  // fails. The block then has to halt the slave by other means before it reports the drive's
  // error.
  drive().refuse(ParId::AutomatSetSignal, ErrorCode::ParameterOutOfRange, 0, 1);
  bool moving_at_error = false;
  each_cycle([&] {
    if (gear.Error && !moving_at_error)
      moving_at_error = axis.movement.state != MovementState::None;
  });
  gear.Execute = false;
  EXPECT_EQ(await(gear), Outcome::failed(ErrorCode::DriveError));
  EXPECT_FALSE(moving_at_error);
  EXPECT_EQ(axis.monitor.speed, 0);
}

}  // namespace
}  // namespace kvx10::test
