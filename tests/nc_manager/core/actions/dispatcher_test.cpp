// What the action dispatcher and the allocation entry answer at once.

#include <gmock/gmock.h>

#include <kvx10/host/modules.hpp>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

using testing::Pair;

struct Dispatcher : ManagerTest {
  // Keeps the status and drops the allocated pointer, for tests that ask only whether a request is
  // accepted.
  NcStatus allocation(NcallocRequest request) {
    void* result = nullptr;
    return ncalloc(request, result);
  }
};

TEST_F(Dispatcher, AnAxisTakesCommandsOnlyOnceItsDriveRuns) {
  power_on();
  plc().run_cycles(1);
  // One cycle must not be enough to bring the drive up, or the NotReady below would test nothing.
  ASSERT_NE(ax1.network.phase, NetPhase::Running);
  EXPECT_EQ(send(ax1, actions::global_init), NcStatus::NotReady);
  ASSERT_TRUE(plc().run_until_axes_ready());
  // A running axis that is busy asks to be called again.
  EXPECT_EQ(send(ax1, actions::global_init), NcStatus::Ok);
  // The first command has been accepted but no cycle has run since, so it still occupies the axis.
  EXPECT_EQ(send(ax1, actions::global_init), NcStatus::Busy);
  EXPECT_TRUE(until([&] { return ax1.initialised != 0; }));
}

TEST_F(Dispatcher, ARestartIsAcknowledgedOnlyOnARunningNetwork) {
  power_on();
  plc().run_cycles(1);
  // Unlike a global init in this phase, which gets NotReady, the acknowledge is refused and also
  // leaves an error on the axis.
  EXPECT_EQ(send(ax1, actions::acknowledge_restart), NcStatus::Refused);
  EXPECT_EQ(take_error_numbers(ax1), std::vector{ErrorCode::RestartAcknowledgeNotAllowed});

  ASSERT_TRUE(plc().run_until_axes_ready());
  // The start of the network sets this flag, and it stays set until the acknowledge clears it.
  EXPECT_EQ(ax1.network.system_started, 1);
  EXPECT_EQ(send(ax1, actions::acknowledge_restart), NcStatus::Ok);
  EXPECT_EQ(ax1.network.system_started, 0);
}

TEST_F(Dispatcher, TheTextOfAMessageWaitsForTheOneBefore) {
  start();
  const ErrorRecord record{{}, ErrorCode::CyclicReadTimeout, 20000};
  // Puts a message on the axis, so that there is one to fetch the text of. The entry types are
  // pointers, while allocate() takes the type pointed to.
  allocate<std::remove_pointer_t<EnterErrorEntry>>(ncalloc_requests::enter_error)(&nc_list(), &ax1,
                                                                                  &record);
  // With 80 columns this is room for three lines.
  char buffer[240];
  ax1.message.text.columns = 80;
  ax1.message.text.buffer = buffer;
  ax1.message.text.buffer_length = sizeof buffer;
  ax1.message.text.lines = 1;
  EXPECT_EQ(send(ax1, actions::error_text), NcStatus::Ok);
  EXPECT_EQ(send(ax1, actions::error_text), NcStatus::Busy);
  // A line count other than 0 is taken as the end of the job, and the next request is accepted
  // right after it.
  EXPECT_TRUE(until([&] { return ax1.message.text.lines != 0; }));
  EXPECT_EQ(send(ax1, actions::error_text), NcStatus::Ok);
}

TEST_F(Dispatcher, ObjectsAreFoundByTheirPlace) {
  start();
  // The interface word stays the same in these requests, so a different answer comes from the
  // node, the type or the channel. The channel travels in the code field.
  const auto software = [](std::uint16_t node, std::uint16_t type, std::uint16_t channel) {
    return NcallocRequest{0x8081, node, type, channel};
  };
  // A missing node or type is NotFound, while a missing channel on a node that exists has its own
  // status: node 3 gives NotFound, channel 2 of node 1 gives ChannelNotPresent.
  const std::pair<NcallocRequest, NcStatus> cases[] = {
      {software(1, 1, 1), NcStatus::Ok},
      {software(3, 1, 1), NcStatus::NotFound},
      {software(1, 1, 2), NcStatus::ChannelNotPresent},
      {software(1, 4, 1), NcStatus::NotFound},  // No virtual axis is deployed there.
      {{0x8001, 1, 1, 1}, NcStatus::NotFound},  // Not on POWERLINK.
      {ncalloc_requests::service(0xFFF9), NcStatus::NotFound},
      {{0x8000, 2, 11, 1}, NcStatus::NotFound},
      {ncalloc_requests::parameter_trace, NcStatus::Ok},
      {ncalloc_requests::network_trace, NcStatus::Ok},
      // An axis of this manager is deployed, so the diagnostics serve.
      {ncalloc_requests::diagnostics_parameter_trace, NcStatus::Ok},
      {ncalloc_requests::diagnostics, NcStatus::Ok},
  };
  for (const auto& [request, status] : cases) {
    EXPECT_EQ(allocation(request), status) << request.interface_word << ' ' << request.node_word
                                           << ' ' << request.type << ' ' << request.code;
  }
}

TEST_F(Dispatcher, CyclicUserDataOfASoftwareDriveNeedItsTaskClass) {
  start();
  const auto user_data = [](std::uint16_t code) {
    return NcallocRequest{0x8081, 1, to_underlying(DriveDataType::FromDriveNow), code};
  };
  // Each other code differs from 0x1105 in one hexadecimal digit, so the status can be put down to
  // that digit. For example, 0x1205 gives WrongTaskClass, 0x1100 gives WrongLength and 0x2105
  // gives ChannelNotPresent.
  const std::pair<std::uint16_t, NcStatus> cases[] = {
      {0x1105, NcStatus::Ok},
      {0x0105, NcStatus::Ok},
      {0x1205, NcStatus::WrongTaskClass},
      {0x1405, NcStatus::WrongTaskClass},
      {0x1100, NcStatus::WrongLength},
      {0x2105, NcStatus::ChannelNotPresent},
      {0x4105, NcStatus::NotFound},
  };
  for (const auto& [code, status] : cases) {
    EXPECT_EQ(allocation(user_data(code)), status) << std::hex << code;
  }
  // Module data are accepted with code 0, though user data are refused when the low byte is 0.
  EXPECT_EQ(allocation({0x8081, 1, to_underlying(DriveDataType::ModuleData), 0}), NcStatus::Ok);
}

TEST_F(Dispatcher, TheHardwareInformationIsEightBytes) {
  start();
  auto* entry = allocate<std::remove_pointer_t<HardwareInfoEntry>>(ncalloc_requests::hardware_info);
  ASSERT_NE(entry, nullptr);
  std::array<std::uint8_t, 8> output{};
  // Each refused call differs from the valid one at the end in a single argument: the size, the
  // last number or the handle.
  EXPECT_EQ(entry(&ax1, output.data(), 7, 1), NcStatus::InvalidSize);
  EXPECT_EQ(entry(&ax1, output.data(), 8, 2), NcStatus::InvalidRequest);
  EXPECT_EQ(entry(nullptr, output.data(), 8, 1), NcStatus::InvalidHandle);
  EXPECT_EQ(entry(&ax1, output.data(), 8, 1), NcStatus::Ok);
  // Bytes 6 and 7 are read as a little-endian word. 128 << 8 is 0x8000, so byte 6 is 0 and byte 7
  // is 128.
  EXPECT_EQ(load_le<std::uint16_t>(Bytes{output}, 6), 128 << 8);
}

TEST_F(Dispatcher, TheTwoTraceStructuresSayWhatTheyAre) {
  power_on();
  // Both references point at the manager's live structures, so the later checks see the network
  // come up without a new allocation.
  const auto& parameters = *allocate<ParTraceGlobal>(ncalloc_requests::parameter_trace);
  const NetTraceGlobal& net = network();
  EXPECT_EQ(parameters.header.size, 1100);
  EXPECT_EQ(net.header.size, 224);
  // The mask leaves out the lowest hexadecimal digit, so 0x3140 to 0x314F all pass.
  EXPECT_EQ(parameters.header.manager_version & 0xFFF0, 0x3140);
  EXPECT_EQ(net.header.manager_version & 0xFFF0, 0x3140);
  // No drive runs yet.
  EXPECT_EQ(net.initialised, 0);
  EXPECT_EQ(net.trace_on, 1);

  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_TRUE(until([&] { return net.initialised != 0; }));
  EXPECT_EQ(net.phase, NetPhase::Running);
}

TEST_F(Dispatcher, ANetworkInitForAllDrivesShowsInTheNetworkTrace) {
  start();
  EXPECT_TRUE(until([] { return network().initialised != 0; }));
  EXPECT_EQ(send(network(), actions::init_network), NcStatus::Ok);
  // The phase and the flag fall back with the call itself. The wait below can therefore not be met
  // by the old value of the flag.
  EXPECT_EQ(network().phase, NetPhase{1});
  EXPECT_EQ(network().initialised, 0);
  EXPECT_TRUE(until([] { return network().initialised != 0; }, 60s));
}

TEST_F(Dispatcher, ANetworkStartedOnRequestWaitsForTheAction) {
  // Has to be set before power_on(), which starts the manager with this configuration.
  machine.manager.network_start = host::NetworkStart::OnRequest;
  power_on();
  plc().run_for(1s);
  EXPECT_EQ(ax1.network.phase, NetPhase::NotInitialised);
  // The same action gets a different answer from each object: the axis is not ready for it, while
  // the network structure accepts it and starts the drives.
  EXPECT_EQ(send(ax1, actions::init_network), NcStatus::NotReady);
  EXPECT_EQ(send(network(), actions::init_network), NcStatus::Ok);
  EXPECT_TRUE(plc().run_until_axes_ready());
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(Dispatcher, TheTraceStartIndexStaysInsideTheRing) {
  start();
  NetTraceGlobal& net = network();
  // Brings the flag to 0 first, so that the change to 1 below is caused by SetStartIndex.
  EXPECT_EQ(send(net, {Subject::NetworkTrace, Action::ResetStartIndex}), NcStatus::Ok);
  EXPECT_EQ(net.start_index_set, 0);
  EXPECT_EQ(send(net, {Subject::NetworkTrace, Action::SetStartIndex}), NcStatus::Ok);
  EXPECT_EQ(net.start_index_set, 1);
  // A second one leaves the index where it is, and says so all the same.
  EXPECT_EQ(send(net, {Subject::NetworkTrace, Action::SetStartIndex}), NcStatus::Ok);
  EXPECT_EQ(net.start_index_set, 1);
  EXPECT_EQ(send(net, actions::network_trace_off), NcStatus::Ok);
  EXPECT_EQ(net.trace_on, 0);
}

TEST_F(Dispatcher, AHookIsInstalledOncePerTaskClass) {
  start();
  auto* entry =
      allocate<std::remove_pointer_t<StructureActionEntry>>(ncalloc_requests::structure_action);
  ASSERT_NE(entry, nullptr);
  // Static, because the installed hooks keep pointers to these counters and can still be called
  // after the test body has returned.
  static std::array<int, 3> calls{};
  // Captures nothing and reaches its counter through the argument, so one function serves all
  // three requests.
  const auto count = [](std::uint8_t, void* argument) { ++*static_cast<int*>(argument); };
  // The third request names task class 1 again. It must end as Done like the others, but its hook
  // must not be called.
  TaskClassHookRequest requests[] = {{.task_class = 1, .hook = {count, &calls[0]}},
                                     {.task_class = 3, .hook = {count, &calls[1]}},
                                     {.task_class = 1, .hook = {count, &calls[2]}}};
  ErrorRecord error;
  for (TaskClassHookRequest& request : requests) {
    EXPECT_EQ(entry(&nc_list(), &request, &error, actions::install_task_class_hook, FbId{}),
              NcStatus::Ok);
    EXPECT_TRUE(until([&] { return request.status == TaskClassHookRequest::Status::Done; }));
  }
  // The hooks installed first have already run while the later requests were waiting, so counting
  // starts afresh here.
  calls = {};
  plc().run_for(100ms);
  // 50 calls in 100 ms mean a cycle of 2 ms for task class 1, and 10 calls mean 10 ms for task
  // class 3.
  EXPECT_EQ(calls[0], 50);
  EXPECT_EQ(calls[1], 10);
  EXPECT_EQ(calls[2], 0);
  EXPECT_EQ(error, ErrorRecord{});
}

}  // namespace
}  // namespace kvx10::test
