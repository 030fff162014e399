/*
 * Tests how a slave axis is connected to a value that its master's drive sends. A `Link` stands in
 * for the calling block: it keeps keys, request and result between calls, and `MasterSendInit` is
 * called again until it returns no obstacle or an error. The bare-axis tests play the drives'
 * replies by hand and check which channels are taken, shared or freed, while the `AxisRig` tests
 * run the same calls against simulated drives and look at the parameters written. However an
 * attempt ends, its keys have to be zero again.
 */
#include <gmock/gmock.h>

#include "frame/network/receive_data.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

using test::DriveWrite;
using testing::ElementsAre;

/// What a coupling block keeps for `MasterSendInit`.
struct Link {
  // Two keys for the sending side, two for the receiving side; zero means that no lock is held.
  std::array<std::uint8_t, 4> keys{};
  MasterSendRecord request;
  MasterLink result;

  Link(McObj& master, McObj* slave, ParId par_id = ParId::None)
      : request{.fb = FbId::GearIn,
                .master = master,
                .send_keys = SendKeys{keys[0], keys[1]},
                .slave = slave,
                .receive_keys = ReceiveKeys{keys[2], keys[3]},
                .par_id = par_id} {}

  // The result is emptied before each call, so what a test reads comes from the last call alone.
  Obstacle call() { return MasterSendInit(request, result = {}); }
  [[nodiscard]] bool holds_a_lock() const { return keys != decltype(keys){}; }
};

struct MasterSend : BareTest {
  /// Runs it against drives that agree to everything.
  ErrorCode connect(Link& link) {
    // Each round answers for the drives and calls again. All axes get `done`, because the caller
    // need not know whether master or slave is being waited for. Five rounds bound the loop, and
    // the check after it fails if the call still waits or a key is left, on success and on refusal
    // alike.
    Obstacle obstacle = link.call();
    for (int cycle = 0; cycle < 5 && waits(obstacle); ++cycle) {
      for (McObj& each : axes) {
        each.coupling.done = true;
        if (list_is_running(each)) confirm_list(each);
      }
      obstacle = link.call();
    }
    EXPECT_FALSE(waits(obstacle) || link.holds_a_lock());
    return error_of(obstacle);
  }
  // Lets a test pass a temporary. The named parameter is an lvalue, so this calls the overload
  // above and not itself.
  ErrorCode connect(Link&& link) { return connect(link); }
};

TEST_F(MasterSend, ADriveHasThreeSendChannelsAndFiveReceiveEntries) {
  for (const std::uint16_t par_id : {1, 2, 3}) {
    ASSERT_EQ(connect({axes[1], &axis, ParId{par_id}}), ErrorCode::None);
  }
  // The three values before took all send channels of `axes[1]`, but only three of the five
  // receive entries of `axis`.
  EXPECT_EQ(connect({axes[1], &axis, ParId{4}}), ErrorCode::NoSendChannelLeft);
  EXPECT_EQ(FindMasterSendChannel(axes[1], ParId{3}), 3);

  ASSERT_EQ(connect({axes[2], &axis, ParId{1}}), ErrorCode::None);
  Link fifth{axes[2], &axis, ParId{2}};
  ASSERT_EQ(connect(fifth), ErrorCode::None);
  EXPECT_EQ(fifth.result.send_index, 1);
  EXPECT_EQ(fifth.result.slave_par_id, ParId::ReceiveChannel5Position);
  // `axes[2]` has used two send channels and could still send this value; it is the slave whose
  // five entries are full.
  EXPECT_EQ(connect({axes[2], &axis, ParId{3}}), ErrorCode::NoReceiveChannelLeft);

  actions.clear();
  // This connection exists already, so the first call succeeds, finds the second entry (index 1)
  // and sends nothing to a drive.
  Link again{axes[1], &axis, ParId{2}};
  EXPECT_FALSE(again.call());
  EXPECT_EQ(again.result.receive_index, 1);
  EXPECT_TRUE(actions.empty());
}

TEST_F(MasterSend, ATakenEntryFreesOnlyASendChannelOfThisAttempt) {
  ASSERT_EQ(connect({axes[2], &axis}), ErrorCode::None);
  ASSERT_EQ(connect({axes[1], &axes[2]}), ErrorCode::None);
  // The first value already goes out on channel 1 for `axes[2]`, so the failed attempt must leave
  // that channel alone. The second needs channel 2, which must be free again once entry 1 of the
  // slave proves taken.
  for (const ParId par_id : {ParId::InputSetPosition, ParId::ActualPosition}) {
    Link link{axes[1], &axis, par_id};
    link.request.receive_number = 1;
    EXPECT_EQ(connect(link), ErrorCode::SlaveChannelInUse);
  }
  EXPECT_EQ(FindMasterSendChannel(axes[1], ParId::InputSetPosition), 1);
  EXPECT_EQ(channels[1].send_channels[1].par_id, ParId::None);
}

TEST_F(MasterSend, OnlyAChannelThatWasNamedCanBeGivenAnotherValue) {
  // Without a slave only the sending side is set up. Number 0 leaves the choice of the channel to
  // the call.
  const auto send_on = [&](std::uint8_t number, std::uint16_t par_id) {
    Link link{axis, nullptr, ParId{par_id}};
    link.request.send_number = number;
    return connect(link);
  };
  ASSERT_EQ(send_on(0, 1), ErrorCode::None);
  // Channel 1 was chosen by the call and not named by the caller, so it keeps its value. Channel 3
  // below was named and may change from 2 to 5.
  EXPECT_EQ(send_on(1, 2), ErrorCode::MasterChannelInUse);
  ASSERT_EQ(send_on(3, 2), ErrorCode::None);
  EXPECT_EQ(send_on(3, 5), ErrorCode::None);
  EXPECT_EQ(send_on(4, 5), ErrorCode::InvalidInput);

  Link receiver{axis, &axes[1]};
  // Without send keys the request only receives: it takes over the value 5 that channel 3 already
  // sends.
  receiver.request.send_keys.reset();
  receiver.request.send_number = 3;
  receiver.request.interpolation_mode = 4;
  ASSERT_EQ(connect(receiver), ErrorCode::None);
  EXPECT_EQ(channels[1].receive_entries[0].par_id, ParId{5});
  EXPECT_EQ(axes[1].coupling.interpolation_mode, 4);
}

TEST_F(MasterSend, TwoAxesThatAreEachOthersMasterDoNotBlockEachOther) {
  Link one{axes[0], &axes[1]}, other{axes[1], &axes[0]};
  std::uint8_t key = 0;
  // Holding this lock from outside makes `one` wait halfway, so that `other` starts while `one` is
  // unfinished. If each kept a lock that the other needs, no number of cycles would connect them.
  ASSERT_TRUE(lockMcObjParArray(axes[1], key));
  ASSERT_TRUE(waits(one.call()));
  unlockMcObjParArray(axes[1], key);
  ASSERT_TRUE(waits(other.call()));

  bool connected = false;
  for (int cycle = 0; cycle < 5 && !connected; ++cycle) {
    axes[0].coupling.done = axes[1].coupling.done = true;
    connected = !one.call();
    // `&=` calls `other` in every cycle, even while `one` still waits; `&&` would skip it.
    connected &= !other.call();
  }
  EXPECT_TRUE(connected);
}

TEST_F(MasterSend, ARefusalOrALaterCommandEndsItWithoutLocks) {
  Link link{axes[1], &axis};
  ASSERT_TRUE(waits(link.call()));
  axes[1].coupling.error = true;
  EXPECT_EQ(error_of(link.call()), ErrorCode::DriveError);
  EXPECT_FALSE(link.holds_a_lock());

  link.request.command = announce_command(axis, FbId::GearIn);
  // The stop takes the axis after the command was announced, so the link has to end as aborted
  // instead of finishing.
  seize_axis(axis, FbId::Stop);
  EXPECT_TRUE(link.call().value().is_abort());
  EXPECT_FALSE(link.holds_a_lock());
}

TEST_F(MasterSend, OnCanTheNetworkSharesThreeChannels) {
  move_to_can();
  ASSERT_EQ(connect({axes[2], &axis}), ErrorCode::None);
  Link link{axes[1], &axis};
  ASSERT_EQ(connect(link), ErrorCode::None);
  EXPECT_THAT(sent_list(axes[1]), ElementsAre(DriveWrite{ParId::SendChannel2Source, 428}));
  EXPECT_EQ(link.result.slave_par_id, ParId::ReceiveChannel2Position);
  EXPECT_EQ(FindMasterSendChannel(axes[1], ParId::InputSetPosition), 2);

  // Receive channel 1 carries the value of `axes[2]`, while this master sends on channel 2.
  link.request.receive_number = 1;
  EXPECT_EQ(connect(link), ErrorCode::SlaveChannelInUse);
}

TEST_F(MasterSend, ARawDataPointIsConfiguredOnce) {
  std::uint8_t list_key = 0, receive_key = 0, index = 0;
  ReceiveDataRecord request{
      FbId::InitReceiveNetworkData, {list_key, receive_key}, 240, 64, 4, 1, 2};
  ASSERT_TRUE(waits(ReceiveNetworkDataInit(axis, request, index)));
  // The last write packs two numbers: 922 in the upper 16 bits and 240 in the lower, 60'424'432 in
  // all.
  EXPECT_THAT(sent_list(axis),
              ElementsAre(DriveWrite{ParId{603}, 1}, DriveWrite{ParId{922}, 64},
                          DriveWrite{ParId{923}, 4}, DriveWrite{ParId{594}, 922 << 16 | 240}));
  confirm_list(axis);
  EXPECT_FALSE(ReceiveNetworkDataInit(axis, request, index));
  EXPECT_FALSE(ReceiveNetworkDataInit(axis, request, index));
  EXPECT_EQ(actions.size(), 1);

  // The same data point with another offset contradicts the stored configuration and is refused,
  // not overwritten.
  request.bit_offset = 96;
  EXPECT_EQ(error_of(ReceiveNetworkDataInit(axis, request, index)), ErrorCode::SlaveChannelInUse);
  EXPECT_EQ(list_key | receive_key, 0);
}

struct MasterSendDrives : test::AxisRig {};

TEST_F(MasterSendDrives, TwoSlavesShareOneSendChannel) {
  KVX10AXIS_typ slaves[2]{};
  machine.add_axis("First", slaves[0]).on_software_drive(2);
  machine.add_axis("Second", slaves[1]).on_software_drive(3);
  use_virtual_axis();
  make_ready(123.4f);
  writes.clear();

  for (KVX10AXIS_typ& slave : slaves) {
    Link link{object_of(axis), &object_of(slave)};
    ASSERT_TRUE(run_until([&] { return !waits(link.call()); }));
    EXPECT_EQ(link.result.slave_par_id, ParId::ReceiveChannel1Position);
  }
  run_cycles(10);
  for (KVX10AXIS_typ& slave : slaves)
    EXPECT_EQ(read_par<std::int32_t>(ParId::ReceiveChannel1Position, &slave), 1234);
  // The slaves' drives are written to as well; only node 1, the master, is of interest. Its source
  // must be written once for both slaves.
  std::erase_if(writes, [](const DriveWrite& write) { return write.node != 1; });
  EXPECT_THAT(writes, ElementsAre(DriveWrite{ParId::SendChannel1Source, 428}));

  // Both axes belong to one drive, so no channel is needed and the first call succeeds.
  Link within_the_drive{object_of(virtual_axis), &object_of(axis)};
  EXPECT_FALSE(within_the_drive.call());
  EXPECT_EQ(within_the_drive.result.slave_par_id, ParId::VirtualPosition);
}

TEST_F(MasterSendDrives, EqualNodeNumbersOnTwoInterfacesAreTwoDrives) {
  KVX10AXIS_typ slave{};
  machine.add_axis("Slave", slave).on_software_drive(1, "If2");
  make_ready();
  // With equal node numbers, a comparison by node alone would take the two for one drive.
  ASSERT_EQ(slave.identity.node, axis.identity.node);
  Link link{object_of(axis), &object_of(slave)};
  ASSERT_TRUE(run_until([&] { return !waits(link.call()); }));
  EXPECT_FALSE(link.result.same_channel);
  EXPECT_EQ(link.result.slave_par_id, ParId::ReceiveChannel1Position);
}

}  // namespace
}  // namespace kvx10::mc
