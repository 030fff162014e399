// How the library brings the axes of a whole controller up, and what it does when a drive is lost.

#include <algorithm>
#include <initializer_list>

#include <gmock/gmock.h>

#include "support/bare_axes.hpp"
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::IsSubsetOf;

/// The writes to these ParIDs, in their order.
std::vector<DriveWrite> only(const std::vector<DriveWrite>& writes,
                             std::initializer_list<ParId> par_ids) {
  // Dropping the other writes but keeping the order lets ElementsAre check a sequence without
  // knowing what else is written in between.
  std::vector<DriveWrite> kept;
  std::ranges::copy_if(writes, std::back_inserter(kept), [&](const DriveWrite& write) {
    return std::ranges::find(par_ids, write.par_id) != par_ids.end();
  });
  return kept;
}

struct AxisStart : AxisRig {};

/// What the NC manager's network trace holds.
struct NetworkTrace : ManagerTest {
  using ManagerTest::trace_records;
};

/// The PLCopen states that the manager has traced for an object of the axis's channel.
std::vector<PlcopenState> traced_states(NcObjectType type) {
  std::vector<PlcopenState> states;
  for (const NetTraceRecord& record : NetworkTrace::trace_records()) {
    // A record's data starts with a 16-bit little-endian code for its kind; in a state record the
    // byte after it, data[2], is the state.
    const bool is_state =
        load_le<std::uint16_t>(record.data, 0) == to_underlying(TraceInfo::PlcopenState);
    // The axis and its virtual axis are told apart by the object type alone.
    if (is_state && record.object_type == to_underlying(type)) {
      states.push_back(PlcopenState{record.data[2]});
    }
  }
  return states;
}

TEST_F(AxisStart, TheDriveLearnsTheSelectorThenEachAxisItsPeriodAndSoftwareEnds) {
  described.with_period(3600, 10);
  use_virtual_axis();
  run_cycles(10);

  EXPECT_THAT(only(writes, {ParId::ToDriveIndex, ParId::ToDriveParId}),
              ElementsAre(DriveWrite{ParId::ToDriveIndex, 0},
                          DriveWrite{ParId::ToDriveParId, to_underlying(ParId::FromDriveRecord)}));
  // ElementsAre demands exactly these writes in this order, so a repeated or late write of the
  // period fails the test too.
  EXPECT_THAT(only(writes, {ParId{798}, ParId::PositionPeriod, ParId{128}}),
              ElementsAre(DriveWrite{ParId{798}, 2}, DriveWrite{ParId::PositionPeriod, 3600},
                          DriveWrite{ParId{128}, 1}));
  // VirtualPositionPeriod is in the filter but not among the expected writes: with_period here
  // leads to no period for the virtual axis.
  EXPECT_THAT(only(writes, {ParId{1079}, ParId::VirtualPositionPeriod, ParId{799}}),
              ElementsAre(DriveWrite{ParId{1079}, 2}, DriveWrite{ParId{799}, 1}));

  EXPECT_EQ(axis.network.system_started, 0);
  // Nobody has switched the controller on, so the axis stays Disabled, while the virtual axis
  // reaches StandStill without any power block.
  EXPECT_EQ(axis.plcopen_state, PlcopenState::Disabled);
  EXPECT_EQ(virtual_axis.plcopen_state, PlcopenState::StandStill);
}

// The manager shows the library's state in the structure in every cycle, and traces it only when it
// has changed.
TEST_F(AxisStart, TheManagerTracesEachNewStateOfTheLibraryOnce) {
  use_virtual_axis();
  power_on();
  // The extra cycles give a state that is traced more than once the chance to show up as a
  // duplicate in the lists below.
  run_cycles(20);
  power->Enable = false;
  ASSERT_TRUE(run_until([&] { return axis.plcopen_state == PlcopenState::Disabled; }));
  run_cycles(20);
  EXPECT_THAT(
      traced_states(NcObjectType::Axis),
      ElementsAre(PlcopenState::Disabled, PlcopenState::StandStill, PlcopenState::Disabled));
  EXPECT_THAT(traced_states(NcObjectType::VirtualAxis), ElementsAre(PlcopenState::StandStill));
}

TEST_F(AxisStart, AfterTheGroupsOfTheAxisStructure) {
  use_virtual_axis();
  run_cycles(10);
  // Gives the index of the first write of a ParID. One that was not written counts as
  // writes.size(), behind all the writes.
  const auto first_of = [&](ParId par_id) {
    return std::ranges::find(writes, par_id, &DriveWrite::par_id) - writes.begin();
  };
  EXPECT_LT(first_of(ParId::MaxPositiveSpeed), first_of(ParId{798}));
  EXPECT_LT(first_of(ParId::VirtualJoltTime), first_of(ParId{1079}));
}

// A ParID whose write the drive refuses during the axis's start, and the error that the blocks on
// that axis then report.
struct Refusal {
  ParId par_id;
  ErrorCode error;
};

struct AxisStartRefused : AxisStart, testing::WithParamInterface<Refusal> {};

TEST_P(AxisStartRefused, FailsTheAxisUntilAReset) {
  // The axis needs a period here, or the write of PositionPeriod that one of the cases refuses
  // might not take place.
  described.with_period(3600, units_factor);
  use_emulated_drive();
  switch_controller_on();
  drive().refuse(GetParam().par_id, ErrorCode::ParameterOutOfRange, 0, 1);
  ASSERT_TRUE(run_until([&] { return axis.plcopen_state == PlcopenState::ErrorStop; }, 60s));
  std::int32_t value = 0;
  // The cyclic read serves as a probe: while the init has failed it ends with the error of the
  // init, not with the ParameterOutOfRange that the drive answered.
  const MC_QX_CyclicRead_typ read{
      .ParID = ParId::UserInteger1, .DataAddress = &value, .DataType = ParType::I4};
  EXPECT_EQ(execute(MC_QX_CyclicRead, read), Outcome::failed(GetParam().error));

  // Switching off normally leads to Disabled, so this shows that the power block cannot take the
  // axis out of ErrorStop.
  auto& power = add(MC_Power, {.Enable = true});
  run_cycles(5);
  power.Enable = false;
  run_cycles(5);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ErrorStop) << "switching off is no reset";

  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  const mc::McObj& object = mc::object_of(axis);
  // The reset is done before the init has run through again, so the test waits for Running before
  // it repeats the read.
  EXPECT_TRUE(run_until([&] { return object.init.state == mc::InitState::Running; }, 60s))
      << to_underlying(object.init.state);
  EXPECT_EQ(execute(MC_QX_CyclicRead, read), Outcome::done());
}

INSTANTIATE_TEST_SUITE_P(ByTheDrive, AxisStartRefused,
                         testing::Values(Refusal{ParId{798}, ErrorCode::AxisInitFailed},
                                         Refusal{ParId::PositionPeriod, ErrorCode::AxisInitFailed},
                                         Refusal{ParId{128}, ErrorCode::SwLimitInitFailed}));

TEST_F(AxisStart, ARestartedDriveIsAcknowledgedAndGetsItsCyclicDataAnew) {
  use_emulated_drive();
  std::int32_t value = 0;
  // The block stays enabled through the restart, so that it is the one to notice the loss of its
  // cyclic data.
  auto& read = add(MC_QX_CyclicRead, {.ParID = ParId::UserInteger1,
                                      .DataAddress = &value,
                                      .DataType = ParType::I4,
                                      .Enable = true});
  ASSERT_EQ(await(read), Outcome::done());

  drive().power_cycle();
  ASSERT_TRUE(run_until([&] { return axis.network.system_started != 0; }, 60s));
  EXPECT_EQ(Outcome::of(read), Outcome::failed(ErrorCode::CommunicationLost));
  // The reset has to wait for the network: the axis can only be initialised again once the drive
  // can be reached.
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  const mc::McObj& object = mc::object_of(axis);
  ASSERT_TRUE(run_until([&] { return object.init.state == mc::InitState::Running; }, 60s));
  EXPECT_EQ(axis.network.system_started, 0) << "acknowledged";

  // The value differs from the initial 0, so the check below cannot pass on what the variable held
  // before.
  ASSERT_EQ(drive().write(ParId::UserInteger1, std::int32_t{-77}), ErrorCode::None);
  // One cycle without Enable ends the failed run of the block; enabling it again starts a new one.
  read.Enable = false;
  run_cycles();
  read.Enable = true;
  EXPECT_TRUE(run_until([&] { return read.Valid && value == -77; }))
      << "the block has registered its value again";
}

TEST_F(AxisStart, AtItsExitTheLibraryTakesItsRecordsOutOfTheManagersObjects) {
  use_virtual_axis();
  run_cycles();
  // Makes sure the flag was set at all, since the checks after the stop would otherwise prove
  // nothing.
  ASSERT_TRUE(axis.nc_object->axis_state_shown);
  plc().stop_libraries();
  for (const KVX10AXIS_typ* each : {&axis, &virtual_axis}) {
    const NcObj& object = *each->nc_object;
    EXPECT_FALSE(object.axis_state_shown) << "the manager reads it in every cycle";
    EXPECT_EQ(object.mc_obj, nullptr);
  }
}

// A block that changes the word without the lock can be interrupted between its store to the word
// and its store to the manager's copy, by a cycle that changes the word itself.
TEST_F(AxisStart, TheCycleMendsACopyOfTheStateThatAnInterruptedWriterLeftBehind) {
  power_on();
  run_cycles();
  ASSERT_EQ(axis.plcopen_state, PlcopenState::StandStill);
  // Only the manager's copy is changed; the library's own word still says StandStill. The first
  // cycle therefore shows DiscreteMotion and then mends the copy, and the second shows StandStill
  // again.
  axis.nc_object->axis_state = McAxisState::DiscreteMotion;
  run_cycles(2);  // The manager shows the word before the library's step in each cycle.
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);
}

TEST_F(AxisStart, ALostDriveLeavesTheAxisInErrorStopUntilAReset) {
  use_emulated_drive();
  power_on();
  // With no answer from the drive the read stays busy, so it is still under way when the drive is
  // unplugged.
  drive().ignore(ParId::UserInteger1);
  std::int32_t value = 0;
  auto& read = add(MC_QX_ReadParID, {.ParID = ParId::UserInteger1,
                                     .DataAddress = &value,
                                     .DataType = ParType::I4,
                                     .Execute = true});
  run_cycles(10);
  ASSERT_TRUE(read.Busy);

  drive().unplug();
  EXPECT_EQ(await(read), Outcome::failed(ErrorCode::CommunicationLost));
  run_cycles();
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ErrorStop);

  drive().plug_in();
  ASSERT_TRUE(run_until([&] { return axis.network.initialised != 0; }, 60s));
  // The network is back, so these cycles show that the return of the drive alone does not clear
  // the error.
  run_cycles(100);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::ErrorStop);

  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  // Any state but ErrorStop will do here, as the power block is still enabled and may already have
  // acted.
  EXPECT_TRUE(run_until([&] { return axis.plcopen_state != PlcopenState::ErrorStop; }));
}

}  // namespace
}  // namespace kvx10::test
