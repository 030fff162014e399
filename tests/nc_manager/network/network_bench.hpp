// Two axes on emulated drives, with an NC cycle and a bus cycle of 1 ms.
#pragma once

#include <gmock/gmock.h>

#include "support/manager_bench.hpp"

namespace kvx10::test {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

/// Matches an error record, whichever parameter it names.
inline auto Error(ErrorCode number, testing::Matcher<std::uint32_t> info = testing::_) {
  return testing::AllOf(testing::Field("number", &ErrorRecord::number, number),
                        testing::Field("info", &ErrorRecord::info, std::move(info)));
}

class NetworkTest : public ManagerTest {
 protected:
  KVX10AXIS_typ ax3{};

  NetworkTest() {
    machine.cycle = 1ms;
    use_emulated_drives();
  }

  host::BusDescription& bus() { return machine.powerlink(); }

  /// Runs until the basis initialisation has ended, with whatever outcome for each drive.
  void finish_basis_init() {
    EXPECT_TRUE(until([] { return network().initialised != 0; }, 200s)) << plc().log_text();
    plc().run_cycles(2);
  }

  void boot() {
    power_on();
    finish_basis_init();
  }

  static bool is_running(const KVX10AXIS_typ& axis) {
    return axis.network.phase == NetPhase::Running && axis.network.initialised != 0;
  }

  [[nodiscard]] bool comes_up(const KVX10AXIS_typ& axis, host::Duration timeout = 10s) {
    return until([&] { return is_running(axis); }, timeout);
  }

  /// Hands `request` to the manager with an action, and runs until it is done or has failed.
  template <class Request>
  bool submit(KVX10AXIS_typ& axis, NcAction action, Request& request) {
    begin(axis, action, request);
    EXPECT_TRUE(until([&] { return request.done || request.error; }));
    return request.done;
  }

  template <class Request>
  void begin(KVX10AXIS_typ& axis, NcAction action, Request& request) {
    axis.service.data = &request;
    NcStatus status{};
    EXPECT_TRUE(until([&] { return (status = send(axis, action)) != NcStatus::Busy; }));
    EXPECT_EQ(status, NcStatus::Ok);
  }
};

}  // namespace kvx10::test
