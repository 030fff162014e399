/*
 * Breaks the bus, the stack or the drive mapping and checks which axes still come up and which
 * error records they leave. What belongs to the machine, such as axes, buses, cycle times and
 * mappings, is described before the start. Failing calls and forced bus states are set on the PLC
 * after power_on, and the initialisation then runs into them. Tests that need a fault in place
 * before the first library call start the platform alone, plant the fault and then call
 * start_libraries.
 */
#include "../network_bench.hpp"
#include "core/records/settings.hpp"

namespace kvx10::test {
namespace {

using platform::PlActionCode;
using platform::PlState;

struct Powerlink : NetworkTest {
  Powerlink() { machine.manager.automatic_init = false; }

  /// The second axis is on a bus of its own.
  void split_buses() {
    machine.axis("Ax2").on_powerlink(2, "If2");
    machine.powerlink("If1");
    machine.powerlink("If2");
  }

  // Lets the initialisation end with whatever outcome and then compares the axes. ElementsAre
  // accepts exactly one record on ax1, so a follow-up error would fail here too. ax2 has to be
  // running, which needs split_buses to have been called first, since a fault on a shared bus
  // would reach both axes.
  void expect_only_first_to_fail(ErrorCode error) {
    finish_basis_init();
    EXPECT_THAT(take_error_numbers(ax1), ElementsAre(error));
    EXPECT_EQ(ax1.network.phase, NetPhase::NotInitialised);
    EXPECT_TRUE(is_running(ax2));
  }
};

// Each failing call has its own error number, and with the axes on separate buses the damage has
// to stay with ax1.
TEST_F(Powerlink, AFailingCallCostsOnlyTheDrivesThatNeedIt) {
  const std::pair<PlActionCode, ErrorCode> actions[] = {
      {PlActionCode::DeviceToBusNumber, ErrorCode::PlkBusNumberFailed},
      {PlActionCode::GetIdent, ErrorCode::PlkGetIdentFailed},
      {PlActionCode::GetInterfaceParameters, ErrorCode::PlkInterfaceParametersFailed},
      {PlActionCode::GetMultiplexPrescale, ErrorCode::PlkMuxPrescaleFailed},
      {PlActionCode::GetProtocolVersion, ErrorCode::PlkProtocolVersionFailed},
      {PlActionCode::GetStationFlags, ErrorCode::PlkStationFlagFailed},
  };
  split_buses();
  for (const auto& [code, error] : actions) {
    power_on();
    // The fault goes in between the start and the cycles that expect_only_first_to_fail runs, so
    // the initialisation meets it in this round.
    plc().fail_action(code);
    expect_only_first_to_fail(error);
    EXPECT_TRUE(plc().logged("(see info)"));
  }
  // These two are library functions found by their symbol name and not action codes, hence
  // fail_call. The log text is checked for the failing actions alone.
  for (const auto& [function, error] : {std::pair{"plAcycOpen", ErrorCode::PlkAcycOpenFailed},
                                        std::pair{"plCECreate", ErrorCode::PlkDataPointFailed}}) {
    power_on();
    plc().fail_call(function);
    expect_only_first_to_fail(error);
  }
}

TEST_F(Powerlink, AnInterfaceThatIsNotReadyFails) {
  // Absent is the state that ends in a timeout; the other three are reported with an error of
  // their own.
  const std::pair<PlState, ErrorCode> cases[] = {
      {PlState::NotConfigured, ErrorCode::PlkInterfaceMissing},
      {PlState::Fatal, ErrorCode::PlkInterfaceFatal},
      {PlState::WrongIdent, ErrorCode::PlkWrongIdent},
      {PlState::Absent, ErrorCode::PlkInterfaceTimeout},
  };
  split_buses();
  for (const auto& [state, error] : cases) {
    power_on();
    plc().bus().forced_state = state;
    expect_only_first_to_fail(error);
  }
}

// Starting must not run into the timeout that Absent ends in. The state is held for 30 s, and once
// it is released ax1 has the 10 s of comes_up to reach Running.
TEST_F(Powerlink, AnInterfaceThatIsStartingIsWaitedForWithoutLimit) {
  power_on();
  plc().bus().forced_state = PlState::Starting;
  plc().run_for(30s);
  plc().bus().forced_state.reset();
  EXPECT_TRUE(comes_up(ax1));
}

// In the first test a failing GetMultiplexPrescale or GetProtocolVersion costs the drive its
// start. Here the same actions answer action_not_supported, which has to be taken as a missing
// feature: it is logged and the axes still become ready.
TEST_F(Powerlink, AnOlderStackIsGoodEnough) {
  // The fault lasts forever, so asking again cannot get round it.
  const host::CallFault unsupported{.times = host::forever,
                                    .status = platform::status::action_not_supported};
  bus().protocol_version = 1;
  // The libraries are not running yet, so the faults below are in place before their first call.
  power_on(host::Start::PlatformOnly);
  for (const auto code : {PlActionCode::GetMultiplexPrescale, PlActionCode::GetProtocolVersion,
                          PlActionCode::GetPdoInfo, PlActionCode::GetTaskClassInfo}) {
    plc().fail_action(code, unsupported);
  }
  plc().hide_symbol("plGetNodeInfo");
  // The first open succeeds and the second one fails, which may cost the broadcast channel but not
  // the axes.
  plc().fail_call("plAcycOpen", {.nth = 2});
  plc().start_libraries();
  EXPECT_TRUE(plc().run_until_axes_ready());
  EXPECT_TRUE(plc().logged("'Multiplexed' not implemented"));
  EXPECT_TRUE(plc().logged("'AcycBroadcast' not implemented"));
}

TEST_F(Powerlink,
       AStackWithoutStationFlagsOrObjectDictionaryLeavesStationsUnmultiplexedAndTheMappingBasic) {
  const host::CallFault unsupported{.times = host::forever,
                                    .status = platform::status::action_not_supported};
  // Both tests that look for mapping lines in the log turn on the text dump beforehand.
  machine.manager.control_flags = to_underlying(nc::ManagerFlag::TextDump);
  power_on(host::Start::PlatformOnly);
  for (const auto code : {PlActionCode::GetStationFlags, PlActionCode::GetPdoInfo}) {
    plc().fail_action(code, unsupported);
  }
  plc().start_libraries();
  EXPECT_TRUE(plc().run_until_axes_ready());
  EXPECT_TRUE(plc().logged("Powerlink Library Info (Node):"));
  EXPECT_TRUE(plc().logged("Node:1, PDO mapping function not implemented"));
  // A write that arrives in channel 0 of the drive shows that parameter access works with the
  // basic mapping.
  write<std::int32_t>(ax1, ParId::UserInteger1, 3);
  EXPECT_EQ(drive().read<std::int32_t>(ParId::UserInteger1, 0), 3);
}

// The NC cycle is 4 bus cycles of 400 us, and with a prescale of 4 a multiplexed station has its
// turn once in 1600 us, while station 2 is served in every bus cycle. Station 1 therefore gets the
// longer limits: 11 * 1600 = 17600 us for an answer and (3 + 1) * 1600 = 6400 us for cyclic data,
// against 12800 us and 3200 us for station 2.
TEST_F(Powerlink, TimeoutsFollowHowOftenAStationIsServed) {
  machine.cycle = 1600us;
  bus().cycle = 400us;
  bus().prescale = 4;
  bus().drive(1).multiplexed = true;
  start();
  const struct {
    KVX10AXIS_typ& axis;
    unsigned node, answer_cycles, missed_cycles;
  } stations[] = {{ax1, 1, 11, 3}, {ax2, 2, 8, 1}};
  for (const auto& station : stations) {
    // The drive drops this one request while its cyclic data goes on, so the write timeout is
    // entered first and on its own.
    drive(station.node).ignore(ParId::StopEventMinTime);
    std::int32_t value = 0;
    station.axis.service.data = &value;
    station.axis.service.par_id = ParId::StopEventMinTime;
    execute(station.axis, actions::write_par_id);
    // Now the cyclic data stops as well. Ten cycles are more than the four or two after which it
    // counts as lost.
    drive(station.node).unplug();
    plc().run_cycles(10);
    EXPECT_THAT(
        take_errors(station.axis),
        ElementsAre(Error(ErrorCode::CyclicWriteTimeout, station.answer_cycles * 1600),
                    Error(ErrorCode::CyclicDataTimeout, (station.missed_cycles + 1) * 1600)));
  }
}

TEST_F(Powerlink, AMappingMayMoveShortenAndLengthenTheEntries) {
  host::DriveDescription& description = bus().drive(1);
  description.korvex_id = 12;
  // The entries follow each other without a gap. From the drive come the status at 0, the monitor
  // at 4, the data from 20 to 60, the two responses at 60 and 72 and the status of the third
  // channel at 84. The second channel is left empty, and the third has no cyclic data or monitor.
  description.mapping = {{.request = {40, 12},
                          .data_to_drive = {0, 40},
                          .response = {60, 12},
                          .status = {0, 4},
                          .monitor = {4, 16},
                          .data_from_drive = {20, 40}},
                         {},
                         {.request = {52, 12}, .response = {72, 12}, .status = {84, 4}}};
  machine.add_axis("Ax3", ax3).on_powerlink(1).on_channel(3);
  KVX10AXIS_typ unmapped{};
  machine.add_axis("Ax4", unmapped).on_powerlink(1).on_channel(2);
  machine.manager.control_flags = to_underlying(nc::ManagerFlag::TextDump);
  boot();

  write<std::int32_t>(ax3, ParId::UserInteger1, 3);
  EXPECT_EQ(drive().read<std::int32_t>(ParId::UserInteger1, 2), 3);
  // Ax4 sits on the empty second channel and fails alone; Ax3 on the same node has just taken a
  // write.
  EXPECT_THAT(take_error_numbers(unmapped), ElementsAre(ErrorCode::ChannelMappingEmpty));
  EXPECT_TRUE(plc().logged("Node:1, Par:0x2020,0x0001 Offs:40(320) Len:12(96)"));
  EXPECT_TRUE(plc().logged("Node:2, No PDO mapping defined"));

  // Only the status counts here, so the buffer address is dropped. With this mapping 20 bytes are
  // the most that can be had.
  const auto user_data = [](std::uint16_t length) {
    void* buffer = nullptr;
    return ncalloc({interface_word(InterfaceKind::Powerlink), 1,
                    to_underlying(DriveDataType::FromDriveNow), length},
                   buffer);
  };
  EXPECT_EQ(user_data(21), NcStatus::WrongLength);
  EXPECT_EQ(user_data(20), NcStatus::Ok);
  // The axis structure of Ax4 is a local variable and is gone before the fixture's machine, so the
  // libraries have to stop using it here.
  plc().stop_libraries();
}

// The status is set for channel index 1, which is Ax3 on channel 2. ax1 on the same drive has to
// keep reading ten zero bytes, with either kind of safety module.
TEST_F(Powerlink, EachChannelGetsItsOwnSafetyData) {
  constexpr std::uint16_t block_address = 1;
  constexpr std::size_t input_data = 76;
  machine.add_axis("Ax3", ax3).on_powerlink(1).on_channel(2);
  bus().drive(1).korvex_id = 5;
  for (const auto module : {host::SafetyModule::Shared, host::SafetyModule::PerChannel}) {
    bus().drive(1).safety = module;
    start();
    const host::Buffer status{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    drive().set_safety_status(status, 1);
    plc().run_cycles(3);

    const auto inputs_of = [](KVX10AXIS_typ& axis) {
      Ptr32<const std::uint8_t> block;
      NcObj* object = axis.nc_object.get();
      // This request hands out the address of the block and not a copy, so the size passed is the
      // 4 bytes of the pointer.
      EXPECT_EQ(object->entries->safety_status(object, block_address, &block, 4), NcStatus::Ok);
      return host::to_buffer({block.get() + input_data, 10});
    };
    EXPECT_EQ(inputs_of(ax3), status);
    EXPECT_EQ(inputs_of(ax1), host::Buffer(10));

    // The record says which of the two it came from.
    const auto answer = [&](std::uint16_t request, std::size_t size) {
      host::Buffer output(size);
      NcObj* object = ax3.nc_object.get();
      return object->entries->safety_status(object, request, output.data(), size);
    };
    // Each kind of module answers its own record and refuses the other with WrongRecordFormat. The
    // sizes fit in both calls, so the refusal is due to the format.
    const bool shared = module == host::SafetyModule::Shared;
    EXPECT_EQ(answer(/*shared inputs*/ 5, 44), shared ? NcStatus::Ok : NcStatus::WrongRecordFormat);
    EXPECT_EQ(answer(/*inputs*/ 3, 40), shared ? NcStatus::WrongRecordFormat : NcStatus::Ok);
  }
}

}  // namespace
}  // namespace kvx10::test
