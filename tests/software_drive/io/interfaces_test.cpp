/*
 * Connects the drive to simulated interface modules and checks the binding of their process
 * variables, the monitoring of modules that fail, and the reading of switches and triggers. Tests
 * spoil a variable, set a fault on the plant or change a level, and then look at the logbook, the
 * reported errors or the status bits. Where a module's life counter matters, it has to move on
 * between cycles for the module to count as alive.
 */
#include <gmock/gmock.h>

#include "axis.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using Entry = BenchServices::LogEntry;

TEST(Binding, LogsWhatIsWrongWithTheProcessVariables) {
  using Variables = std::map<std::string, host::Variable>;
  struct Case {
    // Changes one thing in the hardware variable or in the table of variables before the drive
    // binds to them. A name filled up with 'x' has no terminating zero, so it must be read to the
    // length of its field and no further.
    std::function<void(GdvHardwarePv&, Variables&)> spoil;
    std::vector<Entry> logbook;
  };
  // This entry comes first where a variable is at fault. An unsuitable interface type is reported
  // without it.
  const Entry node{"NodeNr of Axis NC Object", 1};
  const Case cases[] = {
      {[](auto&, auto& all) { all["Axis1_HW"].size = 128; },
       {node, {"Axis1_HW", 0}, {"Size AX_HwPv (byte)", 128}}},
      {[](auto&, auto& all) { all["Axis1_HW"].element_count = 2; },
       {node, {"Axis1_HW", 0}, {"AX_HwPv may not be an array", 0}}},
      {[](auto& hw, auto&) { hw.EncIf1_Typ = GdvIfType::Encoder16; },
       {node, {"Axis1_HW_Enc1", 0}, {"Error (Size): AX_HwPv/EncIf-PV", 0}}},
      {[](auto& hw, auto&) { hw.TrigIf2_Name.fill('x'); },
       {node,
        {std::string(34, 'x'), 0},
        {"PV not found", 0},
        {"PVx_access: AX_HwPv/TrigIf-PV", 14710}}},
      {[](auto& hw, auto&) { hw.DrvIf_Typ = GdvIfType::Off; },
       {{"GDV - DrvIf_Typ ncOFF is not possible", 0}}},
      {[](auto& hw, auto&) { hw.DiDoIf_Typ = GdvIfType::Servo; },
       {{"GDV - Unknown DiDoIf_Typ", 120}}},
      {[](auto& hw, auto&) { hw.EncIf2_Typ = GdvIfType::Simulated; }, {}},
  };
  for (const auto& [spoil, logbook] : cases) {
    host::ServoPlant plant;
    // The start is held back, because binding happens there and the variables have to be spoiled
    // before.
    DriveBench drive{{.plants = {&plant}, .start = false}};
    Variables& variables = drive.services.variables;
    spoil(*static_cast<GdvHardwarePv*>(variables["Axis1_HW"].address), variables);
    // An empty logbook stands for a fault-free setup, which must start. Any entry goes with a
    // failed start.
    EXPECT_EQ(drive.start(),
              logbook.empty() ? gdv::StartResult::Started : gdv::StartResult::InterfaceFailed);
    EXPECT_EQ(drive.services.logbook, logbook);
  }
}

TEST(Monitoring, AFailedModuleIsReportedOnceAndSwitchesTheAxisOff) {
  const std::pair<host::PlantFaults, std::vector<DriveError>> cases[] = {
      {{.drive_silent = true}, {ErrorCode::DriveModuleNotOk}},
      {{.drive_not_ok = true}, {ErrorCode::DriveOkNotSet}},
      {{.drive_not_ready = true}, {ErrorCode::DiDoDriveNotReady}},
      {{.trigger_silent = true},
       {{ErrorCode::TriggerModuleNotOk, 1}, {ErrorCode::TriggerModuleNotOk, 2}}},
      {{.digital_io_silent = true}, {ErrorCode::DiDoModuleNotOk}},
  };
  for (const auto& [faults, errors] : cases) {
    host::ServoPlant plant;
    DriveBench drive{plant};
    plant.faults = faults;
    // The fault is present but the controller is off, so no error may appear. The same fault is
    // applied again below with the axis moving.
    drive.run(3);
    EXPECT_FALSE(drive.has(StatusBit::Error)) << "nothing is watched while the controller is off";

    plant.faults = {};
    drive.make_ready();
    drive.set(ParId::StartPositiveMove, 10000, 0);
    drive.run(100);
    plant.faults = faults;
    drive.run(500);
    // 500 cycles with a lasting fault must yield a single report, or one per trigger module where
    // both are silent.
    EXPECT_EQ(drive.take_errors(), errors);
    EXPECT_FALSE(plant.enabled() || plant.output() != 0);
  }
}

/// Against the counters compared one by one, for a counter that stands still in each place among
/// others that move by every step, the wrap included.
TEST(Monitoring, TheDigitalModuleIsSilentWhenAnyOfItsLifeCountersStandsStill) {
  using Counters = gdv::DigitalIoInterface::LifeCounters;
  // Starting values around 0, 0x80 and 0xFF, where a comparison of several bytes at once could
  // carry from one counter into the next.
  for (const std::uint8_t last : {0, 1, 0x7F, 0x80, 0x81, 0xFE, 0xFF}) {
    for (int step = 0; step < 256; ++step) {
      // The last value is one past the end, for the case in which no counter stands still.
      for (std::size_t still = 0; still <= Counters{}.size(); ++still) {
        Counters before;
        Counters now;
        for (std::size_t index = 0; index < before.size(); ++index) {
          // Steps of 37 give the counters different values. The conversion wraps at 256, just as
          // the counters do.
          before[index] = static_cast<std::uint8_t>(last + index * 37);
          now[index] =
              index == still ? before[index] : static_cast<std::uint8_t>(before[index] + step);
        }
        // True when no counter equals its old value. At step 0 they all do, so the answer is then
        // false wherever `still` points.
        const bool changed = std::ranges::equal(now, before, std::not_equal_to{});
        EXPECT_EQ(gdv::every_counter_changed(now, before), changed)
            << int{last} << " " << step << " " << still;
      }
    }
  }
}

TEST(Inputs, SwitchesFollowTheirActiveLevels) {
  host::ServoPlant plant{{.reference_switch = {{-5, 5}}, .triggers = {{{GdvIfType::Off}}}}};
  DriveBench drive{plant};
  // The axis stands on the reference switch, which sets bit 1. The other switches are open.
  EXPECT_EQ(drive.from_drive.status & 0x3F, 0x21U);
  // 0x14 leaves bits 4 and 16 active high and makes 1, 2 and 8 active low. The closed reference
  // switch then reads inactive, the open positive end switch and trigger 1 read active, and 0x21
  // becomes 0x20 + 2 + 8 = 0x2A.
  drive.set(ParId::InputActiveLevels, 0x14);
  drive.run();
  EXPECT_EQ(drive.from_drive.status & 0x3F, 0x2AU);
  EXPECT_EQ(drive.peek(ParId::PositiveEndSwitchStatus), 2);
  EXPECT_EQ(drive.peek(ParId::Trigger1Status), 8);

  drive.set(ParId::InputActiveLevels, 0x1F);
  drive.run();
  EXPECT_EQ(drive.from_drive.status & 0x3F, 0x21U);
  EXPECT_EQ(drive.peek(ParId::ReferenceSwitchStatus), 1);
  EXPECT_EQ(drive.peek(ParId::PositiveEndSwitchStatus), 0);
  EXPECT_EQ(drive.peek(ParId::Trigger1Status), 0);
}

/// The level stays low throughout: forcing and the active levels alone change what it reads as.
/// Both triggers are of one type, so that with neither bound the cycle may stop reading them.
TEST(Inputs, ATriggerReadsItsUnchangedLevelAnewAfterForcingOrItsActiveLevelChange) {
  // With the type Off there is no module to read, so forcing and the active levels must work
  // without one.
  for (const GdvIfType type : {GdvIfType::Off, GdvIfType::TimedTrigger, GdvIfType::LevelTrigger}) {
    host::ServoPlant plant{{.triggers = {{{type}, {type}}}}};
    DriveBench drive{plant};
    drive.run(3);
    ASSERT_FALSE(drive.has(StatusBit::Trigger1));

    drive.set(ParId::InputForceValues, 8);
    drive.set(ParId::InputForceEnable, 8);
    drive.run(2);
    EXPECT_TRUE(drive.has(StatusBit::Trigger1));
    // With forcing gone, the status has to fall back to the real level, although that level has
    // not changed and no edge will announce it.
    drive.set(ParId::InputForceEnable, 0);
    drive.run();
    EXPECT_FALSE(drive.has(StatusBit::Trigger1)) << "released";

    drive.set(ParId::InputActiveLevels, 31 - 8);
    drive.run();
    EXPECT_TRUE(drive.has(StatusBit::Trigger1)) << "active low";
    drive.set(ParId::InputActiveLevels, 31);
    drive.run();
    EXPECT_FALSE(drive.has(StatusBit::Trigger1)) << "active high again";
  }
}

/// The emulated drive gives an axis without a hardware variable its triggers once it has started,
/// when its cycles may already have found none to read.
TEST(Inputs, ATriggerConnectedAfterTheStartIsRead) {
  DriveBench drive;
  // These cycles run without a trigger module, so the drive has had time to settle on reading
  // none.
  drive.run(3);
  ASSERT_FALSE(drive.has(StatusBit::Trigger1));

  GdvLevelTriggerPv module{.level = 1};
  gdv::connect_level_trigger(drive.state(), 0, module);
  for (int cycle = 0; cycle < 2; ++cycle) {
    // The counter must advance before each cycle, otherwise the module would look silent and its
    // level might not be taken.
    ++module.life_counter;
    drive.run();
  }
  EXPECT_TRUE(drive.has(StatusBit::Trigger1));
  module.level = 0;
  ++module.life_counter;
  drive.run();
  EXPECT_FALSE(drive.has(StatusBit::Trigger1));
}

TEST(Inputs, OnlyATimedTriggerKnowsWhenWithinTheCycleItsEdgesCame) {
  for (const GdvIfType type : {GdvIfType::TimedTrigger, GdvIfType::LevelTrigger}) {
    host::ServoPlant plant{{.triggers = {{{type, host::Zone{70, 110}}}}}};
    DriveBench drive{plant};
    drive.run(100);  // The 16-bit stamps have wrapped.
    const bool timed = type == GdvIfType::TimedTrigger;
    const gdv::DigitalInputs& inputs = drive.state().inputs;

    // The push takes the axis from 0 to 100 within one cycle. It reaches 70 after 700 us, so the
    // edge lies 300 us before the end of the cycle. A level trigger knows just the cycle in which
    // it saw the change.
    plant.push(100);
    drive.run();
    EXPECT_TRUE(drive.has(StatusBit::Trigger1));
    EXPECT_EQ(drive.time_us - inputs.edge(gdv::EdgeEvent::Trigger1Rising).time_us, timed ? 300 : 0);
    // From 100 to 200 the axis leaves the mark at 110 after 100 us, which is 900 us before the end
    // of the cycle.
    plant.push(100);
    drive.run();
    EXPECT_EQ(drive.time_us - inputs.edge(gdv::EdgeEvent::Trigger1Falling).time_us,
              timed ? 900 : 0);
  }
}

}  // namespace
}  // namespace kvx10::test
