/*
 * Drives the digital inputs through forcing, active levels and simulated triggers, and checks both
 * the status bits and the time and position recorded for each edge. The quickstop tests show how
 * one selected input acts on the controller and on the drive's readiness.
 */
#include "axis.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using gdv::EdgeEvent;

TEST(Quickstop, ItsInputStopsTheAxisAndKeepsTheDriveUnreadyWhileItIsActive) {
  DriveBench drive;
  drive.make_ready();
  drive.set(ParId::QuickstopInput, 8);
  drive.set(ParId::StartPositiveMove, 10000, 0);
  drive.run(50);
  // Forcing is enabled while the forced value is still 0, so that writing the value afterwards is
  // what makes the input active.
  drive.set(ParId::InputForceEnable, 8);
  drive.set(ParId::InputForceValues, 8);
  drive.run_until([&] { return !drive.has(StatusBit::ControllerOn); });
  EXPECT_EQ(drive.take_errors(), std::vector<DriveError>{ErrorCode::QuickstopActive});
  EXPECT_EQ(drive.peek(ParId::SetSpeed), 0);
  EXPECT_EQ(drive.read(ParId::DriveReady), 0);

  // Releasing the input makes the drive ready again, but the controller stays off until it is
  // switched on anew.
  drive.set(ParId::InputForceValues, 0);
  EXPECT_TRUE(drive.has(StatusBit::DriveReady));
  EXPECT_FALSE(drive.has(StatusBit::ControllerOn));
}

TEST(Quickstop, IsTrigger2AfterStartAndIsReleasedWhenNoInputIsSelected) {
  host::ServoPlant plant;
  DriveBench drive{plant};
  plant.set_trigger(2, true);
  drive.run();
  EXPECT_FALSE(drive.has(StatusBit::DriveReady));
  // An input is selected by a single bit, and 3 would be two inputs at once.
  EXPECT_EQ(drive.write(ParId::QuickstopInput, 3), ErrorCode::ParameterOutOfRange);
  drive.set(ParId::QuickstopInput, 0);
  EXPECT_TRUE(drive.has(StatusBit::DriveReady));
}

TEST(DigitalInputs, ForcingOverridesTheHardwareAndRecordsEachEdgeOnce) {
  host::ServoPlant plant{{.start_position = 42}};
  DriveBench drive{plant};
  const gdv::EdgeRecord& edge = drive.state().inputs.edge(EdgeEvent::ReferenceSwitchForcedActive);
  EXPECT_EQ(drive.write(ParId::InputForceEnable, 32), ErrorCode::ParameterOutOfRange);
  // The value is written before forcing is enabled, so the input goes straight to active in one
  // step.
  drive.set(ParId::InputForceValues, 1);
  drive.set(ParId::InputForceEnable, 1);
  const std::uint32_t time = drive.time_us;
  // Writing the same level again is no edge, so the record must keep the earlier time.
  drive.set(ParId::InputForceValues, 1);
  EXPECT_TRUE(drive.has(StatusBit::ReferenceSwitch));
  EXPECT_EQ(edge.time_us, time);
  EXPECT_EQ(edge.position, 42);

  drive.set(ParId::InputForceEnable, 0);
  drive.run();
  EXPECT_FALSE(drive.has(StatusBit::ReferenceSwitch));

  // A second edge at the same time must still be seen as a new one.
  for (const int value : {1, 0, 1}) {
    ASSERT_EQ(drive.poke(ParId::InputForceValues, value), ok);
    ASSERT_EQ(drive.poke(ParId::InputForceEnable, 1), ok);
  }
  // A reader recognises a new edge by its changed time stamp, so the second edge within the same
  // microsecond is stamped one later.
  EXPECT_EQ(edge.time_us, drive.time_us + 1);
}

TEST(DigitalInputs, ATriggerEdgeGetsThePositionAtItsTimeStamp) {
  host::ServoPlant plant{{.triggers = {{{.mark = host::Zone{5025, 7075}}}}}};
  DriveBench drive{plant};
  drive.make_ready();
  drive.set(ParId::StartPositiveMove, 40000, 0);
  drive.run(400);
  // The axis covers more than 7000 units in 400 cycles, about 18 per cycle on average. Being
  // within 2 units therefore takes the position at the time stamp, not the one at the cycle.
  EXPECT_NEAR(drive.state().inputs.edge(EdgeEvent::Trigger1Rising).position, 5025, 2);
  EXPECT_NEAR(drive.state().inputs.edge(EdgeEvent::Trigger1Falling).position, 7075, 2);
}

TEST(DigitalInputs, AnActiveLowTriggerBecomesActiveAtAFallingEdge) {
  DriveBench drive;
  // Clearing bit 8 makes trigger 1 active low, so becoming active has to be looked up as its
  // falling edge.
  drive.set(ParId::InputActiveLevels, 31 - 8);
  gdv::get_trigger_time(drive.state(), gdv::Input::Trigger1, gdv::Edge::BecameActive, 123);
  EXPECT_EQ(drive.state().inputs.edge(EdgeEvent::Trigger1Falling).time_us, 123u);
}

}  // namespace
}  // namespace kvx10::test
