// The host with the real libraries on it.

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;

class WholeMachine : public testing::Test {
 protected:
  // Covers software drives without a plant and with each kind of plant, and two bus drives, the
  // second with a boot cycle in its start.
  WholeMachine() {
    machine.add_axis("Soft", axes[0]).on_software_drive(1);
    machine.add_axis("Servo", axes[1]).on_software_drive(2).with_servo_plant();
    machine.add_axis("Stepper", axes[2]).on_software_drive(3).with_stepper_plant();
    machine.add_axis("OnBus", axes[3]).on_powerlink(1);
    machine.add_axis("BootCycle", axes[4]).on_powerlink(2);
    machine.powerlink().drive(2).with_boot_cycle();
  }

  // Waits for the axes, then up to 5 s for the `initialised` flag of all five. Warnings in the log
  // are allowed, errors are not.
  void expect_clean_start(Controller& plc) {
    const auto initialised = [&] {
      return std::ranges::all_of(axes, [](const auto& axis) { return axis.initialised != 0; });
    };
    EXPECT_TRUE(plc.run_until_axes_ready()) << plc.log_text();
    EXPECT_TRUE(plc.run_until(initialised, 5s)) << plc.log_text();
    for (const KVX10AXIS_typ& axis : axes) {
      EXPECT_EQ(axis.message.current, ErrorRecord{}) << axis.identity.name;
    }
    for (const LogEntry& entry : plc.log()) {
      EXPECT_EQ(entry.severity == platform::Severity::Error, false) << entry;
    }
  }

  KVX10AXIS_typ axes[5]{};
  Machine machine;
};

TEST_F(WholeMachine, StartsCleanlyAfterAControllerWithoutAManager) {
  // A temporary Controller on a copy of the machine: it is gone at the end of this statement, and
  // `machine` keeps its manager for the next one.
  Controller{Machine{machine}.without_module(module_names::manager)}.run_for(100ms);
  EXPECT_EQ(axes[0].size, 0);
  Controller plc{machine};
  expect_clean_start(plc);
}

TEST_F(WholeMachine, RunsTheSameWayAfterAPowerFailureInTheMiddleOfTheStartUp) {
  Controller plc{machine};
  expect_clean_start(plc);
  const Duration first_time = plc.now();
  const std::vector<ParId> first_writes = plc.drive(1).written_par_ids();

  plc.restart();
  // Half the time of a full start, so the next restart falls in the middle of it.
  plc.run_for(first_time / 2);
  plc.restart();
  // The drive's list of requests outlasts a restart, so those of the earlier starts must go before
  // the last one is compared.
  plc.drive(1).requests.clear();
  expect_clean_start(plc);
  // The clock starts again with each restart, so equal times mean that the start took just as long
  // as the first.
  EXPECT_EQ(plc.now(), first_time);
  EXPECT_EQ(plc.drive(1).written_par_ids(), first_writes);
}

}  // namespace
}  // namespace kvx10::host
