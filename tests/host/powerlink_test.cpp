#include <kvx10/platform/io_scheduler.hpp>

#include "host/bus_master.hpp"

namespace kvx10::host {
namespace {

using namespace platform;
using testing::ElementsAre;

using Powerlink = BusMaster;

TEST_F(Powerlink, InterfacesAndNodesTellTheirParametersAndStates) {
  BusDescription& second = machine.powerlink("Second");
  second.cycle = 400us;
  second.prescale = 4;
  second.drive(2).multiplexed = true;
  second.drive(3).plugged_in = false;
  second.drive(4).configured = false;
  start();

  PlDeviceToBusNumber number{"Second"};
  PlInterfaceParameters parameters;
  PlMultiplexPrescale prescale;
  PlStationFlags flags;
  pl_action(action, {}, number);
  pl_action(action, ident("PL2"), parameters);
  pl_action(action, ident("PL2"), prescale);
  pl_action(action, ident("Second.ST2"), flags);
  EXPECT_THAT((std::vector{number.bus_number, parameters.cycle_us, prescale.value, flags.value}),
              ElementsAre(2, 400, 4, 0x20));

  using enum PlState;
  EXPECT_THAT((std::vector{state(ident("PL2")), state(ident("PL2/2")), state(ident("PL2/3")),
                           state(ident("PL2/4")), state({}), state(PlIdent{999})}),
              ElementsAre(Operational, AcyclicOnly, Absent, NotConfigured, WrongIdent, WrongIdent));

  plc->fail_action(PlMultiplexPrescale::code, {.status = status::action_not_supported});
  EXPECT_EQ(pl_action(action, ident("PL2"), prescale), status::action_not_supported);
}

TEST_F(Powerlink, MappingsAndDataPointsAreReported) {
  described.safety = SafetyModule::Shared;
  bus.broadcast_block_size = 96;
  bus.drive(2).korvex_id = 12;
  bus.drive(2).with_basic_mapping().mapping[2].monitor = {};
  start();

  const auto pdo = [&](const char* station, std::uint16_t object, std::uint8_t sub_index) {
    PlPdoInfo info{station, object, sub_index};
    const Status result = pl_action(action, {}, info);
    return std::vector<int>{result, info.bit_offset / 8, info.bit_length / 8};
  };
  EXPECT_THAT(pdo("If1.ST2", 0x2021, 2), ElementsAre(0, 44, 20));
  EXPECT_THAT(pdo("If1.ST2", 0x2032, 7), ElementsAre(0, 220, 8));
  EXPECT_EQ(pdo("If1.ST2", 0x2032, 3)[0], status::object_not_mapped);
  EXPECT_EQ(pdo("If1.ST1", 0x2020, 1)[0], status::no_pdo_mapping);
  EXPECT_EQ(pdo("If1.ST9", 0x2020, 1)[0], status::station_not_active);

  const auto point = [&](const char* owner, const char* variable) {
    PlDataPointInfo info{owner, variable};
    EXPECT_EQ(pl_action(action, {}, info), 0) << variable;
    return std::vector<int>{static_cast<int>(info.kind), info.node, info.bit_length};
  };
  EXPECT_THAT(point("If1", "KVX10_MC_BROADCAST"), ElementsAre(2, 240, 768));
  EXPECT_THAT(point("If1.ST1.TutaMOTION1", "TutaOUT"), ElementsAre(2, 1, 152));
  EXPECT_THAT(point("If1.ST1.TutaMOTION1", "TutaIN"), ElementsAre(1, 1, 264));
}

TEST_F(Powerlink, ADataPointThatNamesNothingIsRefused) {
  start();
  std::uint64_t data = 0;
  PlDataPoint point{};
  for (const char* name : {"%IBPL1.2.0:SINT[4]", "%IBPL2.1.0:SINT[4]", "%IBPL1.1.1497:SINT[4]",
                           "%QBPL1.1.0:SINT[0]", "%XBPL1.1.0:SINT[4]", "%IDPL1.1.TIME", ""}) {
    EXPECT_NE(create_point(name, &data, 1, point), 0) << name;
  }
  EXPECT_NE(create_point("%ID.SYSTIME", &data, 2, point), 0);
}

TEST_F(Powerlink, TheNetTimeMovesOnlyWhenTheNodesFrameArrives) {
  bus.prescale = 3;
  described.multiplexed = true;
  described.boot_state = BootState::OperatingSystem;
  start();
  std::uint32_t system_time = 0;
  std::uint32_t net_time = 0;
  bind("%ID.SYSTIME", &system_time);
  bind("%IDPL1.1.NETTIME", &net_time);
  plc->run_cycles(6);
  EXPECT_EQ(system_time, 6000U);
  EXPECT_EQ(net_time, 4000U);
  drive().faults.lost_cyclic_frames = 1;
  plc->run_cycles(3);
  EXPECT_EQ(net_time, 4000U);
  plc->run_cycles();
  EXPECT_EQ(net_time, 10'000U);
}

TEST_F(Powerlink, OutputsLeaveAfterTheirClassAndShowInTheImages) {
  start_running();
  CycParSlot echo;
  bind("%RBPL1.1.0:SINT[12]", &echo);
  plc->add_program(TaskClass{1}, [&] { to_drive.request = {ParId::BootState, {}, {}, 0, 1}; });
  plc->run_cycles(2);
  EXPECT_EQ(echo.counter, 1);
  EXPECT_EQ(from_drive.response.counter, 1);

  Bound<symbols::plGetNodeInfo> node_info;
  Bound<symbols::imgConsumerAlloc> allocate;
  Bound<symbols::imgConsumerAct> update;
  node_info.bind();
  allocate.bind();
  update.bind();
  PlNodeInfo info;
  ASSERT_EQ(node_info("If1.ST1", info), 0);
  ImageConsumer* consumer = allocate("images");
  update(consumer);
  EXPECT_EQ(info.output[11], 1);
  EXPECT_EQ(consumer->images[info.image_index][info.input_offset + 2], 32);
}

TEST_F(Powerlink, AnswersQueueAndAnAbsentNodeGivesNone) {
  start();
  post(own_channel, RequestKind::Read, ParId::BootState);
  post(own_channel, RequestKind::Read, ParId{1599});
  plc->run_cycles(5);
  EXPECT_EQ(collect().value().as<BootState>(), BootState::BootLoader);
  EXPECT_EQ(collect().value().error, ErrorCode::InvalidParId);

  drive().unplug();
  post(own_channel, RequestKind::Read, ParId::BootState);
  EXPECT_FALSE(collect());
  drive().plug_in();
  EXPECT_FALSE(collect());
  EXPECT_EQ(plc->bus().traffic.size(), 3U);
}

}  // namespace
}  // namespace kvx10::host
