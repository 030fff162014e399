// What keeps the manager from starting, and what it starts with all the same.

#include <gmock/gmock.h>

#include <kvx10/host/modules.hpp>
#include <kvx10/platform/kernel.hpp>

#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

struct Phase0 : ManagerTest {
  // Asks for the first axis and drops the pointer, because the status alone tells whether the
  // manager is there.
  [[nodiscard]] NcStatus axis_allocation() {
    void* found = nullptr;
    return ncalloc({0x8081, 1, 1, 1}, found);
  }
};

TEST_F(Phase0, TheRuntimeMustBeV282OrLater) {
  // The letter does not decide: "A283" starts although A sorts before V, and "V281" does not. The
  // flag says whether the manager starts.
  const std::pair<std::array<char, 4>, bool> versions[] = {
      {{'V', '2', '8', '1'}, false}, {{'V', '2', '8', '2'}, true}, {{'v', '2', '8', '2'}, true},
      {{'W', '2', '8', '2'}, true},  {{'A', '2', '8', '3'}, true},
  };
  for (const auto& [version, starts] : versions) {
    machine.platform.runtime_version = version;
    power_on();
    plc().run_cycles(1);
    EXPECT_EQ(plc().logged("KVX10MAN: TK4 YR < V2.82") == nullptr, starts) << version.data();
    EXPECT_EQ(axis_allocation() == NcStatus::NoManager, !starts) << version.data();
  }
}

TEST_F(Phase0, TheMotionFrameworksDriverKeepsItFromStarting) {
  machine.add_module(host::make_library_module("WmcKvxDrv", 0x1000));
  power_on();
  plc().run_cycles(1);
  // The log must hold both the reason and the entry 10530 of the aborted start.
  EXPECT_TRUE(plc().logged(R"("kvx10man" and "WmcKvxDrv" exist on target)"));
  EXPECT_TRUE(plc().logged(10530));
  EXPECT_EQ(axis_allocation(), NcStatus::NoManager);
}

TEST_F(Phase0, ASuppressedStartDoesNothing) {
  machine.platform.start_suppressed = true;
  power_on();
  plc().run_for(100ms);
  EXPECT_EQ(axis_allocation(), NcStatus::NoManager);
  // The structure of the axis is left as it was, so its size is still 0.
  EXPECT_EQ(ax1.size, 0);
}

TEST_F(Phase0, AMessageFifoOfItsNameIsAStartUpErrorOfEveryAxis) {
  // The platform comes up without the libraries, so that the test can take the FIFO's name before
  // the manager tries to create it.
  power_on(host::Start::PlatformOnly);
  platform::FifoId other{};
  ASSERT_EQ(platform::RtkCreateFifo("Kvx10MsgFifo", 160, other), platform::status::ok);
  plc().start_libraries();
  plc().run_for(100ms);
  EXPECT_EQ(axis_allocation(), NcStatus::StartupError);
  void* trace = nullptr;
  EXPECT_EQ(ncalloc(ncalloc_requests::parameter_trace, trace), NcStatus::StartupError);
  // The pointer is handed out in spite of the error status, so a caller cannot take a non-null
  // result for success.
  EXPECT_NE(trace, nullptr);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode::MessageFifoExists));
  EXPECT_EQ(take_errors(ax2), only(ErrorCode::MessageFifoExists));
  EXPECT_NE(ax1.network.phase, NetPhase::Running);
}

TEST_F(Phase0, TheIdleTaskRunsAtPriority10OrLower) {
  // A null warning means that neither text may appear. 0 passes without one although it is below
  // 10, and 220 is the highest value taken as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"0", nullptr},
      {"5", "PrioNcIdleTask < 10 => 10"},
      {"220", nullptr},
      {"221", "PrioNcIdleTask > 220 => 10"},
  };
  for (const auto& [priority, warning] : cases) {
    machine.manager.attributes = {{"PrioNcIdleTask", priority}};
    start();
    // Both texts are looked for in each case, so a warning for the wrong limit fails as well.
    for (const char* text : {"PrioNcIdleTask < 10 => 10", "PrioNcIdleTask > 220 => 10"}) {
      const bool expected = warning != nullptr && std::string_view{text} == warning;
      EXPECT_EQ(plc().logged(text) != nullptr, expected) << priority << ' ' << text;
    }
  }
}

}  // namespace
}  // namespace kvx10::test
