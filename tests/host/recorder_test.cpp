// The recorder: what its CSV file holds, and that the cycle runs as it would without it.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/host/recorder.hpp>
#include <kvx10/mc.hpp>

#include "support/temporary_folder.hpp"

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

/// A CSV file as columns of text, found by their names.
struct Table {
  // The first line names the columns, and each later line adds its fields to them by position. A
  // file that cannot be opened leaves `names` and `columns` empty, so the first lookup by name
  // throws `std::out_of_range`.
  explicit Table(const std::string& path) {
    std::ifstream file{path};
    std::string line;
    std::getline(file, line);
    names = split(line);
    while (std::getline(file, line)) {
      const std::vector<std::string> fields = split(line);
      EXPECT_EQ(fields.size(), names.size()) << line;
      // A line of the wrong length has already failed the test; the double bound only keeps the
      // loop inside the shorter of the two lists. The columns may then differ in length.
      for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) {
        columns[names[i]].push_back(fields[i]);
      }
    }
  }

  // Cuts at every comma; quotes have no special meaning. An empty line gives no fields at all, and
  // an empty field between two commas comes out as an empty string.
  static std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream text{line};
    for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
    // `std::getline` yields nothing after a final comma, so the last empty field is added by hand.
    // The line "0.001000," would otherwise give one field instead of two, and the count would not
    // match the header.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
  }

  // Throws for an unknown column, for a row past the end and, from `std::stod`, for an empty cell.
  // A column that may have gaps must be tested for an empty cell first.
  [[nodiscard]] double number(const std::string& name, std::size_t row) const {
    return std::stod(columns.at(name).at(row));
  }
  [[nodiscard]] std::size_t rows() const { return columns.at("time_s").size(); }

  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>> columns;
};

/// A servo axis on the software drive and a conveyor on a POWERLINK drive, both homed where they
/// stand and moved, the servo to 1000 and the conveyor to 500.
struct TwoAxes {
  TwoAxes() {
    machine.add_axis("Servo", servo).on_software_drive(1).with_servo_plant();
    machine.add_axis("Conveyor", conveyor).on_powerlink(1);
  }

  // The program keeps `this`, so the object must stay where it is for as long as the Controller
  // runs cycles.
  void add_program(Controller& plc) {
    plc.add_program(TaskClass{1}, [this] {
      for (Blocks* axis : {&blocks[0], &blocks[1]}) {
        MC_Power(&axis->power);
        // Each `Execute` comes from an output of the block called just before it, so power, homing
        // and move follow one another without a step counter. The order of the calls matters.
        axis->home.Execute = axis->power.Status;
        MC_Home(&axis->home);
        axis->move.Execute = axis->home.Done;
        MC_MoveAbsolute(&axis->move);
      }
      // One entry for each cycle, taken after the blocks of both axes have run. Two runs can
      // therefore be compared cycle by cycle.
      positions.push_back(servo.monitor.position);
    });
  }

  struct Blocks {
    // All three blocks of an axis point to the same structure, which must outlive them.
    // `HomingMode::Direct` homes without a movement, so the target counts from where the axis
    // stands.
    Blocks(KVX10AXIS_typ& axis, float target)
        : power{.Axis = &axis, .Enable = true},
          home{.Axis = &axis, .HomingMode = HomingMode::Direct},
          move{.Axis = &axis,
               .Position = target,
               .Velocity = 2000,
               .Acceleration = 10000,
               .Deceleration = 10000} {}
    MC_Power_typ power;
    MC_Home_typ home;
    MC_MoveAbsolute_typ move;
  };

  KVX10AXIS_typ servo{};
  KVX10AXIS_typ conveyor{};
  Machine machine;
  // Must be declared after `servo` and `conveyor`, since its initialisers take their addresses.
  Blocks blocks[2]{{servo, 1000}, {conveyor, 500}};
  std::vector<std::int32_t> positions;  ///< Of the servo, as the program saw it in each cycle.
};

class Recording : public testing::Test, public TwoAxes {
 protected:
  // Must come before `csv`, whose initialiser asks it for the path.
  test::TemporaryFolder folder;
  std::string csv = folder.path_of("run.csv");
};

TEST_F(Recording, WritesARowOfBothAxesInEveryCycle) {
  Controller plc{machine};
  add_program(plc);
  std::size_t rows = 0;
  {
    // The recorder lives in a block of its own, so that it is gone before the file is read. The
    // row count is saved outside for the comparison afterwards.
    Recorder recorder{plc, csv};
    recorder
        .record(machine.axis("Servo"),
                {Signal::SetPosition, Signal::ActualPosition, Signal::LagError,
                 Signal::LagErrorStopLimit, Signal::State, Signal::Status, Signal::LoadPosition})
        .record(machine.axis("Conveyor"), {Signal::MonitorPosition, Signal::State})
        .record_par_id(machine.axis("Conveyor"), ParId::SetPosition);
    plc.run_for(2s);
    rows = recorder.rows();
    EXPECT_THAT(recorder.problems(), IsEmpty());
  }

  const Table table{csv};
  EXPECT_THAT(table.names,
              ElementsAre("time_s", "Servo.set_position", "Servo.actual_position",
                          "Servo.lag_error", "Servo.lag_error_stop_limit", "Servo.state",
                          "Servo.status", "Servo.load_position", "Conveyor.monitor_position",
                          "Conveyor.state", "Conveyor.par_id_113"));
  ASSERT_EQ(table.rows(), rows);
  // 2 s give 2000 rows, one for each cycle of 1 ms. The time in a row is that at the end of its
  // cycle: the first row shows 0.001 and not 0, the last exactly 2.
  ASSERT_EQ(rows, 2000U);
  EXPECT_EQ(table.columns.at("time_s")[0], "0.001000");
  EXPECT_EQ(table.columns.at("time_s")[1999], "2.000000");

  const std::size_t last = rows - 1;
  // Set positions must reach the target exactly. The actual and load positions come from the
  // servo's plant and may be off by up to 1.
  EXPECT_EQ(table.number("Servo.set_position", last), 1000);
  EXPECT_NEAR(table.number("Servo.actual_position", last), 1000, 1);
  EXPECT_NEAR(table.number("Servo.load_position", last), 1000, 1);
  EXPECT_EQ(table.number("Servo.lag_error_stop_limit", last), servo.limits.lag_error_stop);
  EXPECT_EQ(table.number("Conveyor.monitor_position", last), 500);
  EXPECT_EQ(table.number("Conveyor.par_id_113", last), 500);
  const auto standstill = static_cast<double>(PlcopenState::StandStill);
  EXPECT_EQ(table.number("Servo.state", last), standstill);
  EXPECT_EQ(table.number("Conveyor.state", last), standstill);
  // The cell holds the status word as a number in text, so it goes through `double` back to 16
  // bits before its bits can be tested. Other bits may have either value.
  const auto status = static_cast<std::uint16_t>(table.number("Servo.status", last));
  EXPECT_EQ(status & (recorded_status::controller_on | recorded_status::homed),
            recorded_status::controller_on | recorded_status::homed);

  // While it moves, the lag error is what lies between set and actual position.
  bool moved = false;
  for (std::size_t row = 0; row < rows; ++row) {
    // A cell of this column may be empty, and `number` would throw on it.
    if (table.columns.at("Servo.lag_error")[row].empty()) continue;
    const double set = table.number("Servo.set_position", row);
    const double actual = table.number("Servo.actual_position", row);
    EXPECT_NEAR(table.number("Servo.lag_error", row), set - actual, 1) << "row " << row;
    // Without this flag the loop would also pass for an axis that never moved, where set position,
    // actual position and lag error could all stay at 0.
    moved |= table.number("Servo.state", row) == static_cast<double>(PlcopenState::DiscreteMotion);
  }
  EXPECT_TRUE(moved);
}

// Reading a ParID takes the axis's parameter channel for a few cycles at first, and then nothing.
TEST_F(Recording, LeavesTheCycleAsItWouldBeWithoutItOnceItReads) {
  Duration reading{};
  {
    Controller plc{machine};
    Recorder recorder{plc, csv};
    recorder.record(machine.axis("Servo"),
                    {Signal::SetPosition, Signal::ActualPosition, Signal::LagError, Signal::State});
    // The recorder gets past its first reads before the program is added, so they cannot delay the
    // axis's first commands. The time that this took is kept for the second run.
    ASSERT_TRUE(recorder.run_until_reading());
    reading = plc.now();
    add_program(plc);
    plc.run_for(2s);
  }
  TwoAxes without;  // with plants of their own, still at their start
  {
    Controller unrecorded{without.machine};
    // Runs idle for as long as the first Controller needed to start reading, so that both programs
    // begin at the same controller time. Otherwise the two lists would be shifted against each
    // other.
    unrecorded.run_for(reading);
    without.add_program(unrecorded);
    unrecorded.run_for(2s);
  }
  ASSERT_EQ(positions.size(), 2000U);
  // Shows that the servo arrived, since two lists from axes that stood still would be equal as
  // well.
  EXPECT_EQ(positions.back(), 1000);
  EXPECT_EQ(positions, without.positions);
}

TEST_F(Recording, ReadsAgainAfterARestart) {
  Controller plc{machine};
  {
    Recorder recorder{plc, csv};
    recorder.record(machine.axis("Servo"), {Signal::SetPosition});
    ASSERT_TRUE(recorder.run_until_reading());
    const std::size_t before = recorder.rows();
    plc.restart();
    EXPECT_TRUE(recorder.run_until_reading());
    // The same recorder goes on counting rows across the restart. More than 1000 new rows mean
    // over 1 s of cycles before it reads again, so it did wait for the drive.
    EXPECT_GT(recorder.rows(), before + 1000);  // the drive's start again
  }
  const Table table{csv};
  // No program commands the axis here, so its set position is still 0 in the last row.
  EXPECT_EQ(table.columns.at("Servo.set_position").back(), "0");
}

TEST_F(Recording, ShowsARefusedParIdOnceAndLeavesItsColumnEmpty) {
  Controller plc{machine};
  add_program(plc);
  {
    Recorder recorder{plc, csv};
    // 0x7F7F is 32639, the number in the column's name.
    recorder.record_par_id(machine.axis("Servo"), ParId{0x7F7F}, ParType::UI4);
    plc.run_for(3s);
    // 3 s are 3000 cycles, yet the refusal is listed a single time.
    ASSERT_EQ(recorder.problems().size(), 1U);
    EXPECT_THAT(recorder.problems()[0], testing::StartsWith("Servo.par_id_32639: error "));
  }
  const Table table{csv};
  for (const std::string& value : table.columns.at("Servo.par_id_32639")) EXPECT_EQ(value, "");
}

TEST_F(Recording, RefusesColumnsThatItCannotFill) {
  KVX10AXIS_typ bare{};
  // This axis has no plant, so there is no load position to record. The axis must be added before
  // the Controller is built from the machine.
  machine.add_axis("Bare", bare).on_software_drive(2);
  Controller plc{machine};
  Recorder recorder{plc, csv};
  EXPECT_THROW(recorder.record(machine.axis("Bare"), {Signal::LoadPosition}),
               std::invalid_argument);
  EXPECT_THROW(recorder.record_par_id(machine.axis("Bare"), ParId::UserText),
               std::invalid_argument);
  // A column that can be filled is accepted until cycles run. After a single cycle the set of
  // columns is fixed, and even a signal that would otherwise do is refused.
  recorder.record(machine.axis("Bare"), {Signal::State});
  plc.run_cycles(1);
  EXPECT_THROW(recorder.record(machine.axis("Bare"), {Signal::Status}), std::logic_error);
}

}  // namespace
}  // namespace kvx10::host
