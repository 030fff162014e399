#include <numeric>

#include "../network_bench.hpp"
#include "core/records/settings.hpp"

namespace kvx10::test {
namespace {

using host::TaskClass;
using nc::ManagerFlag;

constexpr ParId value_par = ParId::UserInteger1;

/// A bus ten times as fast as the NC task, and a list that writes the values 1 to 20.
struct NetCyc : NetworkTest {
  std::array<std::int32_t, 20> shadows{};
  std::array<ParListEntry, 20> entries{};
  ParList list{
      .length = sizeof entries, .entries = entries.data(), .format = ParListFormat::Shadowed};

  NetCyc() {
    machine.cycle = 4ms;
    machine.platform.tick = bus().cycle = 400us;
    machine.manager.control_flags = to_underlying(ManagerFlag::ForceNetCyc);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {.par_id = value_par, .shadow = &shadows[i], .shadow_length = 4};
      store_le<std::int32_t>(entries[i].value, 0, i + 1);
    }
  }

  void expect_all_written_once() {
    std::vector<std::int32_t> expected(entries.size());
    std::iota(expected.begin(), expected.end(), 1);
    std::vector<std::int32_t> written;
    for (const auto& each : drive().writes_of(value_par)) written.push_back(each.value<int>());
    EXPECT_EQ(written, expected);
    EXPECT_THAT(shadows, testing::ElementsAreArray(expected));
    EXPECT_EQ(list.transferred, entries.size());
  }

  host::Duration time_to_write() {
    start();
    const host::Duration before = plc().now();
    EXPECT_TRUE(submit(ax1, actions::write_list, list));
    expect_all_written_once();
    return plc().now() - before;
  }

  host::Duration gap_between_requests() {
    const auto writes = drive().writes_of(value_par);
    return writes.at(2).time - writes.at(1).time;
  }
};

TEST_F(NetCyc, WritesAListInLessThanHalfTheTime) {
  const host::Duration with = time_to_write();
  EXPECT_TRUE(plc().logged("If1: NetCyc handled by Kvx10NetCycSIOS"));
  EXPECT_EQ(gap_between_requests(), 800us);

  machine.manager.control_flags = 0;
  EXPECT_LT(2 * with, time_to_write());
}

TEST_F(NetCyc, RunsInTheTaskAfterWhichTheOutputsLeave) {
  machine.nc_task_class = TaskClass{2};
  machine.add_task_class(TaskClass{1}, 800us);
  bus().output_task_class = TaskClass{1};
  time_to_write();
  EXPECT_TRUE(plc().logged("If1: NetCyc handled by Kvx10McCycTC1"));
  EXPECT_EQ(gap_between_requests(), 800us);

  bus().output_task_class = {};
  bus().cycle = machine.cycle;
  time_to_write();
  EXPECT_TRUE(plc().logged("If1: NetCyc handled by Kvx10CyclicTC2"));

  bus().output_task_class = TaskClass{3};
  boot();
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::OutputTaskClassTooHigh, 2)));
}

TEST_F(NetCyc, CyclesThatDoNotFitLeaveTheListToTheNcTask) {
  machine.platform.tick = 200us;
  bus().cycle = 600us;
  bus().output_task_class = TaskClass{1};
  time_to_write();
  EXPECT_TRUE(plc().logged("If1: NetCyc_Cycle/PLK_MUX_Cycle NOT OK"));
}

TEST_F(NetCyc, KeepsManyRequestsInFlightAtFactor1) {
  machine.manager.control_flags |= 1U << 24;
  start();
  drive().faults.cyclic_answer_delay = 25;
  EXPECT_TRUE(submit(ax1, actions::write_list, list));
  expect_all_written_once();
  EXPECT_EQ(gap_between_requests(), 400us);
}

TEST_F(NetCyc, ARefusalEndsTheListAndEveryShadowTellsTheTruth) {
  entries[4].par_id = ParId::UserInteger2;
  start();
  drive().faults.cyclic_answer_delay = 6;
  drive().refuse(ParId::UserInteger2, ErrorCode::InvalidParId);
  EXPECT_FALSE(submit(ax1, actions::write_list, list));

  EXPECT_THAT(take_errors(ax1),
              ElementsAre(ErrorRecord{ParId::UserInteger2, ErrorCode::InvalidParId}));
  const auto taken = drive().writes_of(value_par).size();
  EXPECT_GT(taken, 4U);
  EXPECT_LT(taken, 19U);
  EXPECT_EQ(shadows.size() - std::ranges::count(shadows, 0), taken);
  EXPECT_EQ(shadows[4], 0);
}

TEST_F(NetCyc, NoticesALostAnswerAndSilence) {
  start();
  drive().faults.answers[value_par] = {.after = 5, .times = 1};
  EXPECT_FALSE(submit(ax1, actions::write_list, list));
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::NetCycCounterMismatch));

  drive().ignore(value_par);
  EXPECT_FALSE(submit(ax1, actions::write_list, list));
  // Seven NC cycles of ten ticks each.
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::NetCycResponseTimeout, 70 * 400)));
}

TEST_F(NetCyc, LetsAStopPassAndThenGoesOn) {
  start();
  begin(ax1, actions::write_list, list);
  ASSERT_TRUE(until([&] { return shadows[2] != 0; }));
  ASSERT_EQ(send(ax1, actions::stop), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return list.ended(); }));

  expect_all_written_once();
  EXPECT_LT(drive().writes_of(ParId::Stop).at(0).time, drive().writes_of(value_par).back().time);
}

TEST_F(NetCyc, WithoutItsTaskTheDrivesFail) {
  power_on();
  plc().fail_call("_imgConsumerAlloc");
  finish_basis_init();
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::CyclicDataTaskFailed));
  EXPECT_TRUE(plc().logged("Kvx10NetCycSIOS: Install error"));
}

TEST_F(NetCyc, SendsNothingMoreOfAListToADriveThatWasLost) {
  start();
  begin(ax1, actions::write_list, list);
  ASSERT_TRUE(until([&] { return shadows[2] != 0; }));
  drive().power_cycle();
  drive().requests.clear();
  ASSERT_TRUE(until([&] { return !is_running(ax1); }));
  ASSERT_TRUE(comes_up(ax1));
  EXPECT_FALSE(list.done);

  EXPECT_TRUE(submit(ax1, actions::write_list, list));
  expect_all_written_once();
}

}  // namespace
}  // namespace kvx10::test
