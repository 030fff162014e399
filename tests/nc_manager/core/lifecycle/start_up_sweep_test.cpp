// Each allocation and each object that the platform creates during a start-up fails in turn, one
// per start, once or from then on: the controller must say so in its logger or in an error record,
// or start as it would have, and power off without a leak (the sanitizer build checks that).

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::test {
namespace {

using namespace std::chrono_literals;

/// What a start-up shows once it has ended, or once its time is up.
struct StartUpOutcome {
  bool powered = false;  ///< Both axes.
  bool error_records = false;
  std::set<std::tuple<std::uint16_t, std::uint32_t, std::string>> log;
};

/// A software-drive axis with its virtual axis, and an axis on a POWERLINK drive, which the
/// application powers.
class StartUpSweep : public testing::TestWithParam<const char*> {
 protected:
  StartUpSweep() {
    machine.add_axis("Ax1", ax1).on_software_drive(1);
    machine.add_virtual_axis("VAx1", vax1).on_software_drive(1);
    machine.add_axis("Ax2", ax2).on_powerlink(2);
  }

  /// Fails the nth call of the function `times` times, or with `nth` 0 counts the calls of a
  /// start-up.
  StartUpOutcome start(unsigned nth, unsigned times = 1, unsigned* calls = nullptr) {
    ax1 = ax2 = vax1 = {};
    host::Controller plc{machine, host::Start::PlatformOnly};
    if (nth == 0) {
      plc.count_calls();
    } else {
      plc.fail_call(GetParam(), {.nth = nth, .times = times});
    }
    plc.start_libraries();
    MC_Power_typ first{.Axis = &ax1, .Enable = true};
    MC_Power_typ second{.Axis = &ax2, .Enable = true};
    plc.add_program(host::TaskClass{1}, [&] {
      MC_Power(&first);
      MC_Power(&second);
    });
    StartUpOutcome outcome;
    outcome.powered = plc.run_until([&] { return first.Status && second.Status; }, 3s);
    plc.run_cycles(10);
    for (const KVX10AXIS_typ* axis : {&ax1, &ax2, &vax1}) {
      outcome.error_records |= axis->message.count() != 0;
    }
    for (const host::LogEntry& entry : plc.log())
      outcome.log.emplace(entry.number, entry.info, entry.text);
    if (calls) *calls = plc.calls(GetParam());
    return outcome;
  }

  KVX10AXIS_typ ax1{};
  KVX10AXIS_typ ax2{};
  KVX10AXIS_typ vax1{};
  host::Machine machine{.cycle = 2ms};
};

TEST_P(StartUpSweep, AFailedCallIsReportedOrChangesNothing) {
  unsigned calls = 0;
  const StartUpOutcome normal = start(0, 1, &calls);
  ASSERT_TRUE(normal.powered);
  ASSERT_FALSE(normal.error_records);
  std::map<std::string, unsigned> outcomes;
  for (unsigned nth = 1; nth <= 2 * calls; ++nth) {
    const unsigned times = nth <= calls ? 1 : host::forever;
    const StartUpOutcome faulted = start((nth - 1) % calls + 1, times);
    std::vector<std::tuple<std::uint16_t, std::uint32_t, std::string>> new_entries;
    std::ranges::set_difference(faulted.log, normal.log, std::back_inserter(new_entries));
    const bool as_before = faulted.powered && !faulted.error_records && new_entries.empty();
    EXPECT_TRUE(as_before || faulted.error_records || !new_entries.empty())
        << "call " << (nth - 1) % calls + 1 << " of " << GetParam()
        << (times == 1 ? "" : " and all after it") << " failed without a trace";
    ++outcomes[as_before ? "absorbed" : faulted.error_records ? "error record" : "logger entry"];
  }
  for (const auto& [outcome, count] : outcomes) {
    std::printf("%s: %u of %u faulted starts: %s\n", GetParam(), count, 2 * calls, outcome.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Platform, StartUpSweep,
                         testing::Values("RtkAllocateMemory", "SM_malloc", "TMP_alloc",
                                         "QxmAllocModuleMemory", "RtkCreateTask", "RtkCreateFifo",
                                         "RtkCreateSemaphoreEx", "RtkCreateCriticalSection",
                                         "cypCreateDynamicProg", "cypCreateDynamicProgEx",
                                         "SubscribeTaskclassYrEvent", "imgConsumerAlloc",
                                         "plCECreate"),
                         [](const auto& info) { return std::string{info.param}; });

}  // namespace
}  // namespace kvx10::test
