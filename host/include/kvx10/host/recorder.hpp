// Writes chosen signals of chosen axes to a CSV file, one row at the end of every cycle.
//
//     host::Recorder recorder{plc, "run.csv"};
//     recorder.record(machine.axis("Servo"), {Signal::SetPosition, Signal::LagError})
//         .record(machine.axis("Conveyor"), {Signal::MonitorPosition, Signal::State})
//         .record_par_id(machine.axis("Servo"), ParId::ActualSpeed);
//     plc.run_for(10s);
//
// The recorder runs as an observer of the NC task class (`Controller::add_observer`), after every
// program, and takes no time. What the axis structure or the plant shows costs the drive nothing.
// A ParID, and each signal that is one, is read as `MC_QX_CyclicRead` reads it by default (in
// `CyclicReadMode::OneRecord`, so that it shares the slot of a program's read of the same ParID):
// it takes one of the drive's cyclic read slots, and the axis's parameter channel for some cycles
// when the read begins, so that a block that starts then waits a little. While the drive's reads
// fit into one record, each value is new in every cycle. `run_until_reading` lets
// them begin before the program moves anything. Until a read has its first value, its column is
// empty. A restart begins the reads anew; the rows go on, with the time since the new power-on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <kvx10/export.hpp>
#include <kvx10/host/axis_description.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/par_id.hpp>

struct MC_QX_CyclicRead_typ;

namespace kvx10::host {

/// What a column shows. Positions and speeds are in drive units, as the drive counts them.
enum class Signal : std::uint8_t {
  SetPosition,        ///< ParID 113.
  ActualPosition,     ///< ParID 111, from the encoder.
  LagError,           ///< ParID 112: set position minus actual position.
  LagErrorStopLimit,  ///< ParID 98: a lag error beyond it stops the axis with error 4007.
  MonitorPosition,    ///< What `MC_ReadActualPosition` shows: by default the set position.
  MonitorSpeed,       ///< What `MC_ReadActualVelocity` shows: by default the set speed [1/s].
  State,              ///< The PLCopen state, as the number of its `PlcopenState`.
  Status,             ///< Bits of `recorded_status`.
  LoadPosition,       ///< Where the plant's load stands, in the plant's units.
};

/// The bits of a `Signal::Status` column, all from the axis structure.
namespace recorded_status {
inline constexpr std::uint16_t controller_ready = 0x1;
inline constexpr std::uint16_t controller_on = 0x2;
inline constexpr std::uint16_t homed = 0x4;
inline constexpr std::uint16_t in_position = 0x8;
inline constexpr std::uint16_t error = 0x10;  ///< The drive or the message block holds one.
inline constexpr std::uint16_t warning = 0x20;
inline constexpr std::uint16_t lag_warning = 0x40;
inline constexpr std::uint16_t simulated = 0x80;
inline constexpr std::uint16_t reference_switch = 0x100;  ///< The inputs as they are active.
inline constexpr std::uint16_t positive_end_switch = 0x200;
inline constexpr std::uint16_t negative_end_switch = 0x400;
inline constexpr std::uint16_t trigger_1 = 0x800;
inline constexpr std::uint16_t trigger_2 = 0x1000;
inline constexpr std::uint16_t enable_input = 0x2000;
}  // namespace recorded_status

class KVX10_EXPORT Recorder {
 public:
  /// Opens `file` for writing; `std::runtime_error` when it cannot. The header row is written with
  /// the first row, so every column is added before the first cycle runs. The recorder must not
  /// outlive the controller.
  Recorder(Controller& plc, const std::filesystem::path& file, TaskClass nc_task_class = {1});
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  /// A column for each signal of the axis, named "<axis>.<signal>", such as "Servo.lag_error".
  /// `std::invalid_argument` for an axis whose structure the application does not hold, and for
  /// `LoadPosition` without a plant of <kvx10/host/plants.hpp>; `std::logic_error` once a row has
  /// been written.
  Recorder& record(const AxisDescription& axis, std::initializer_list<Signal> signals);

  /// A column for a ParID of 1, 2 or 4 bytes, named "<axis>.par_id_<number>". Its type comes from
  /// the catalogue unless it is given.
  Recorder& record_par_id(const AxisDescription& axis, ParId par_id);
  Recorder& record_par_id(const AxisDescription& axis, ParId par_id, ParType type);

  /// Runs the controller until every ParID column has its first value or has failed; false after
  /// `timeout`. A program that begins to move the axes only then runs as it would without the
  /// recorder: a read takes the axis's parameter channel for some cycles when it begins, and
  /// nothing afterwards.
  bool run_until_reading(Duration timeout = std::chrono::seconds{10});

  /// The rows written so far, the header not counted.
  [[nodiscard]] std::size_t rows() const { return rows_; }

  /// What a drive has refused to give, each once: the column and the block's error number.
  [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

  /// Writes out what is buffered. The destructor does it, too.
  void flush();

 private:
  struct Column;

  Column& add_column(const AxisDescription& axis, std::string signal_name);
  void sample();
  void write_header();
  void start_reads();

  Controller& plc_;
  std::ofstream file_;
  platform::ProgramId observer_{};
  void (*cyclic_read_)(MC_QX_CyclicRead_typ*) = nullptr;
  std::vector<std::unique_ptr<Column>> columns_;
  std::vector<std::string> problems_;
  std::vector<char> line_;
  std::size_t rows_ = 0;
  Duration last_sample_{-1};
};

}  // namespace kvx10::host
