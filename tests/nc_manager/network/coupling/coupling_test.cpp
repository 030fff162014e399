#include <kvx10/nc_coupling.hpp>

#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

using host::TaskClass;

constexpr ParId set_position = ParId::SetPosition;

/// The master is `ax1`, the slave `ax2`.
struct Coupling : NetworkTest {
  bool send_position(KVX10AXIS_typ& master, std::uint8_t channel = 1) {
    CouplingRequest request{.sent_par_id = set_position, .send_channel = channel};
    return submit(master, actions::couple_send, request);
  }

  bool receive(KVX10AXIS_typ& slave, KVX10AXIS_typ& master, std::uint8_t send_channel = 1) {
    CouplingRequest request{.sender = &master,
                            .send_channel = send_channel,
                            .receive_channel = 1,
                            .interpolation_mode = CouplingRequest::keep_interpolation_mode};
    if (!submit(slave, actions::couple_receive, request)) return false;
    EXPECT_EQ(request.received_par_id, ParId::ReceiveChannel1Position);
    return true;
  }

  void expect_slave_to_follow() {
    start();
    make_ready(ax1);
    ASSERT_TRUE(send_position(ax1) && receive(ax2, ax1))
        << to_underlying(ax2.message.current.number);
    ax1.basis.target = 5000;
    ASSERT_EQ(execute(ax1, {Subject::AbsoluteMove, Action::Start}), NcStatus::Ok);

    plc().run_for(250ms);
    const auto under_way = read<std::int32_t>(ax2, ParId::ReceiveChannel1Position);
    EXPECT_GT(under_way, 0);
    EXPECT_LT(under_way, 5000);
    plc().run_for(1s);
    EXPECT_EQ(read<std::int32_t>(ax2, ParId::ReceiveChannel1Position), 5000);
    EXPECT_THAT(take_errors(ax2), IsEmpty());
  }

  host::BusDescription& move_slave_to_second_bus(std::uint16_t block_size = 96) {
    machine.axis("Ax2").on_powerlink(2, "If2");
    machine.powerlink("If2").broadcast_block_size = block_size;
    return machine.powerlink("If2");
  }

  host::SoftwareInterfaceDescription& move_to_software_drive(const char* axis, const char* name) {
    machine.axis(axis).on_software_drive(1, name);
    return machine.software_interface(name);
  }

  /// The NC task runs in class 2, and the interface in class 1, twice as fast.
  void use_fast_class(host::SoftwareInterfaceDescription& interface) {
    machine.nc_task_class = TaskClass{2};
    machine.cycle = 2ms;
    machine.add_task_class(TaskClass{1}, 1ms);
    bus().cycle = 1ms;
    interface.task_class = TaskClass{1};
  }

  ErrorCode refusal_of_slave() {
    start();
    EXPECT_FALSE(receive(ax2, ax1));
    return take_error_numbers(ax2).at(0);
  }
};

TEST_F(Coupling, OnOneBusTheSlaveReadsTheMastersFrame) {
  expect_slave_to_follow();
  EXPECT_THAT(drive(2).writes_of(ParId::DataPointBitOffset), IsEmpty());
}

TEST_F(Coupling, AMasterWithItsOwnMappingIsFoundByOffset) {
  bus().drive(1).with_basic_mapping().mapping[0].drive_to_drive[0].offset = 100;
  expect_slave_to_follow();
  EXPECT_EQ(drive(2).writes_of(ParId::DataPointBitOffset).at(0).value<std::uint16_t>(), 800);
}

TEST_F(Coupling, FromAnotherBus) {
  move_slave_to_second_bus();
  expect_slave_to_follow();
}

TEST_F(Coupling, FromAnotherBusWithTimeStamps) {
  host::BusDescription& second = move_slave_to_second_bus();
  second.wide_slots = true;
  second.cycle = 500us;
  for (const auto& [latest_output, kind] : {std::pair{0us, SlotDataKind::StampedEveryCycle},
                                            std::pair{500us, SlotDataKind::StampedOnChange}}) {
    second.max_output_time = latest_output;
    expect_slave_to_follow();
    host::EmulatedDrive& slave = plc().drive(2, "If2");
    EXPECT_EQ(slave.writes_of(ParId::DataPointType).at(0).value<SlotDataKind>(), kind);
    EXPECT_EQ(slave.writes_of(ParId::DataPointCycleTime).at(0).value<std::uint32_t>(), 1000U);
  }
}

TEST_F(Coupling, FromASoftwareDriveToABus) {
  bus().broadcast_block_size = 96;
  host::SoftwareInterfaceDescription& interface = move_to_software_drive("Ax1", "Soft");
  expect_slave_to_follow();
  use_fast_class(interface);
  expect_slave_to_follow();
}

TEST_F(Coupling, FromABusToASoftwareDrive) {
  host::SoftwareInterfaceDescription& interface = move_to_software_drive("Ax2", "Soft");
  expect_slave_to_follow();
  use_fast_class(interface);
  interface.wide_slots = true;
  expect_slave_to_follow();
}

TEST_F(Coupling, BetweenSoftwareDrivesOfOneTaskClass) {
  move_to_software_drive("Ax1", "Soft1");
  machine.axis("Ax2").on_software_drive(2, "Soft1");
  expect_slave_to_follow();
  host::SoftwareInterfaceDescription& second = move_to_software_drive("Ax2", "Soft2");
  expect_slave_to_follow();
  use_fast_class(second);
  EXPECT_EQ(refusal_of_slave(), ErrorCode::CouplingTaskClassesDiffer);
}

TEST_F(Coupling, NeedsABlockAndCyclesThatFit) {
  host::BusDescription& second = move_slave_to_second_bus(0);
  EXPECT_EQ(refusal_of_slave(), ErrorCode::BroadcastPointMissing);

  second.broadcast_block_size = 96;
  second.cycle = 500us;
  EXPECT_EQ(refusal_of_slave(), ErrorCode::CouplingTiming);

  second.wide_slots = true;
  second.max_output_time = 1ms;
  EXPECT_EQ(refusal_of_slave(), ErrorCode::OutputTimeSpread);

  second.wide_slots = false;
  second.cycle = 1ms;
  bus().cycle = 2ms;
  EXPECT_EQ(refusal_of_slave(), ErrorCode::CouplingTiming);
}

TEST_F(Coupling, ReachesOnlyTheFirstSixteenInterfaces) {
  for (int i = 1; i < 16; ++i) machine.software_interface(std::to_string(i)).listed_nodes = {1};
  move_to_software_drive("Ax2", "Soft");
  EXPECT_EQ(refusal_of_slave(), ErrorCode::BroadcastChannelFull);
}

TEST_F(Coupling, RefusesWhatNoDriveCanDo) {
  bus().drive(1).with_basic_mapping().mapping[0].drive_to_drive[2] = {};
  start();
  KVX10AXIS_typ stranger{};
  const struct {
    NcAction action;
    CouplingRequest request;
    ErrorCode error;
  } cases[] = {
      {actions::couple_send, {.send_channel = 1}, ErrorCode::SendParIdZero},
      {actions::couple_send,
       {.sent_par_id = set_position, .send_channel = 4},
       ErrorCode::SendChannelInvalid},
      {actions::couple_send,
       {.sent_par_id = set_position, .send_channel = 3},
       ErrorCode::SendChannelNotMapped},
      {actions::couple_receive,
       {.sender = &ax2, .send_channel = 1, .receive_channel = 6},
       ErrorCode::ReceiveChannelInvalid},
      {actions::couple_receive,
       {.sender = &stranger, .send_channel = 1, .receive_channel = 1},
       ErrorCode::CouplingMasterInvalid},
  };
  for (auto each : cases) {
    EXPECT_FALSE(submit(ax1, each.action, each.request));
    EXPECT_THAT(take_error_numbers(ax1), ElementsAre(each.error));
  }
  ax1.service.data = nullptr;
  execute(ax1, actions::couple_send);
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(ErrorCode::CouplingStructureAddressZero));
}

TEST_F(Coupling, SharesTheBlockWithBroadcastPointsUntilTheyMeet) {
  move_slave_to_second_bus(4 * 8);
  machine.add_axis("Ax3", ax3).on_powerlink(3, "If2");
  start();
  // Two slaves of one value take one slot.
  ASSERT_TRUE(receive(ax2, ax1) && receive(ax3, ax1));

  BroadcastPointRequest general{.bit_length = 100, .task_class = 1};
  BroadcastPointRequest value{.task_class = 1};
  ASSERT_TRUE(submit(ax2, actions::broadcast_point, general));
  ASSERT_TRUE(submit(ax2, actions::broadcast_point_64, value));
  EXPECT_EQ(general.bit_offset - value.bit_offset, 64);
  EXPECT_EQ(value.node, host::BusDescription::managing_node);
  EXPECT_EQ(value.data_kind, SlotDataKind::Plain);

  value.data.get()[0] = 11;
  general.data.get()[11] = 22;
  plc().run_cycles(3);
  EXPECT_EQ(plc().bus("If2").broadcast_block()[8], 11);
  EXPECT_EQ(plc().bus("If2").broadcast_block()[16 + 11], 22);

  EXPECT_TRUE(submit(ax2, actions::broadcast_point_64, value));  // It keeps its place.
  BroadcastPointRequest one_more{.task_class = 1};
  BroadcastPointRequest in_other_class{.task_class = 3};
  EXPECT_FALSE(submit(ax2, actions::broadcast_point_64, one_more));
  EXPECT_FALSE(receive(ax2, ax1, 2));
  EXPECT_FALSE(submit(ax2, actions::broadcast_point_64, in_other_class));
  EXPECT_THAT(take_error_numbers(ax2),
              ElementsAre(ErrorCode::BroadcastChannelFull, ErrorCode::BroadcastChannelFull,
                          ErrorCode::BroadcastTaskClassNotNc));
}

}  // namespace
}  // namespace kvx10::test
