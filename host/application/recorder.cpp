/*
 * Samples chosen values of axes in an observer program and writes each sample as one
 * comma-separated row. Columns are chosen first, by signal or by ParID; the first sample writes
 * the header and closes the set. Values from the drive come through a cyclic-read block that each
 * such column owns, while the others are taken directly from the axis structure or the plant. When
 * the controller's time jumps back, the reads start anew and the rows continue in the same file.
 */
#include "kvx10/host/recorder.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include <kvx10/host/plants.hpp>
#include <kvx10/mc/cyclic_data.hpp>
#include <kvx10/par_catalogue.hpp>

#include "application/library_blocks.hpp"

namespace kvx10::host {
namespace {

// A nonzero par_id makes record() set up a cyclic read of the given type. With zero,
// Column::append_value chooses the source by the signal and the type here is not consulted.
struct SignalRow {
  Signal signal;
  const char* name;
  ParId par_id;  ///< 0 for what the axis structure or the plant shows.
  ParType type;
};

constexpr SignalRow signal_rows[] = {
    {Signal::SetPosition, "set_position", ParId::SetPosition, ParType::I4},
    {Signal::ActualPosition, "actual_position", ParId::ActualPosition, ParType::I4},
    {Signal::LagError, "lag_error", ParId::LagError, ParType::R4},
    {Signal::LagErrorStopLimit, "lag_error_stop_limit", ParId::LagErrorStopLimit, ParType::R4},
    {Signal::MonitorPosition, "monitor_position", ParId{}, ParType::I4},
    {Signal::MonitorSpeed, "monitor_speed", ParId{}, ParType::R4},
    {Signal::State, "state", ParId{}, ParType::UI1},
    {Signal::Status, "status", ParId{}, ParType::UI2},
    {Signal::LoadPosition, "load_position", ParId{}, ParType::None},
};

const SignalRow& row_of(Signal signal) {
  for (const SignalRow& row : signal_rows) {
    if (row.signal == signal) return row;
  }
  throw std::invalid_argument{"no such signal"};
}

std::uint16_t status_bits(const KVX10AXIS_typ& axis) {
  using namespace recorded_status;
  const PerInput<Bool8>& inputs = axis.inputs.active;
  const std::pair<bool, std::uint16_t> bits[] = {
      {axis.controller.ready != 0, controller_ready},
      {axis.controller.on != 0, controller_on},
      {axis.homing.homed != 0, homed},
      {axis.basis.in_position != 0, in_position},
      {axis.monitor.error != 0, error},
      {axis.monitor.warning != 0, warning},
      {axis.monitor.lag_warning != 0, lag_warning},
      {axis.simulation.on != 0, simulated},
      {inputs.reference_switch != 0, reference_switch},
      {inputs.positive_end_switch != 0, positive_end_switch},
      {inputs.negative_end_switch != 0, negative_end_switch},
      {inputs.trigger_1 != 0, trigger_1},
      {inputs.trigger_2 != 0, trigger_2},
      {axis.inputs.enable_active != 0, enable_input},
  };
  std::uint16_t word = 0;
  for (const auto& [set, bit] : bits) word |= set ? bit : 0;
  return word;
}

/// Appends a value as its shortest exact text; the buffer has room for any of them.
template <class T>
void append(std::vector<char>& line, T value) {
  char text[32];
  // to_chars writes 8-bit integers as numbers, where a stream would write them as characters.
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  line.insert(line.end(), std::begin(text), end);
}

// Fixed notation with six decimals keeps the time column uniform: 2 ms becomes 0.002000.
void append_seconds(std::vector<char>& line, Duration time) {
  char text[32];
  const double seconds = std::chrono::duration<double>(time).count();
  const auto end =
      std::to_chars(std::begin(text), std::end(text), seconds, std::chars_format::fixed, 6).ptr;
  line.insert(line.end(), std::begin(text), end);
}

/// A parameter value of up to four bytes, as its type reads it.
void append_par_value(std::vector<char>& line, ParType type, std::uint32_t word) {
  // The casts keep only the low bytes, which on a little-endian host are those at the address the
  // block writes to. The word 0xFFFE thus reads as -2 for I2 and as 65534 for UI2.
  switch (type) {
    case ParType::Bool:
    case ParType::UI1: return append(line, static_cast<std::uint8_t>(word));
    case ParType::I1: return append(line, static_cast<std::int8_t>(word));
    case ParType::UI2: return append(line, static_cast<std::uint16_t>(word));
    case ParType::I2: return append(line, static_cast<std::int16_t>(word));
    case ParType::UI4: return append(line, word);
    case ParType::I4: return append(line, static_cast<std::int32_t>(word));
    case ParType::R4: return append(line, std::bit_cast<float>(word));
    default: return;
  }
}

// These types fit the 32-bit `value` of a column, which is all the room that the block is given.
bool fits_a_cyclic_read(ParType type) {
  using enum ParType;
  return is_one_of(type, Bool, I1, I2, I4, UI1, UI2, UI4, R4);
}

}  // namespace

// The block's DataAddress points at `value` in the same object, so a column must stay where it is
// while it reads. The recorder holds columns through unique_ptr, and a growing list moves only the
// pointers.
struct Recorder::Column {
  std::string name;
  KVX10AXIS_typ* axis = nullptr;
  Signal signal{};
  const AxisPlant* plant = nullptr;

  // A ParID read in every cycle.
  bool reads_drive = false;
  ParType type{};
  MC_QX_CyclicRead_typ read{};
  std::uint32_t value = 0;
  bool failed = false;

  void start_read() {
    // The ParID is read from the old instance before the assignment replaces it. Everything else
    // starts afresh, including Valid, so that a value from before a restart is not written as a
    // new one.
    read = {.Axis = axis,
            .ParID = read.ParID,
            .DataAddress = &value,
            .DataType = type,
            .Mode = CyclicReadMode::OneRecord,
            .Enable = true};
    failed = false;
  }

  void append_value(std::vector<char>& line) const {
    if (reads_drive) {
      // Without a valid value the field stays empty but its comma is already there, so later
      // columns keep their place: "0.004000,,3".
      if (read.Valid) append_par_value(line, type, value);
      return;
    }
    switch (signal) {
      case Signal::MonitorPosition: return append(line, axis->monitor.position);
      case Signal::MonitorSpeed: return append(line, axis->monitor.speed);
      case Signal::State: return append(line, to_underlying(axis->plcopen_state));
      case Signal::Status: return append(line, status_bits(*axis));
      case Signal::LoadPosition: return append(line, plant->position());
      default: return;
    }
  }
};

Recorder::Recorder(Controller& plc, const std::filesystem::path& file, TaskClass nc_task_class)
    : plc_{plc}, file_{file, std::ios::binary | std::ios::trunc} {
  if (!file_) throw std::runtime_error{"cannot write " + file.string()};
  line_.reserve(1024);
  // The observer captures `this`, so the recorder must keep its address until the destructor
  // removes it.
  observer_ = plc_.add_observer(nc_task_class, [this] { sample(); });
}

Recorder::~Recorder() {
  // Removed first, so that no sample can run while the file and the columns are being destroyed.
  plc_.remove_program(observer_);
  flush();
}

Recorder::Column& Recorder::add_column(const AxisDescription& axis, std::string signal_name) {
  // The header is written with the first row; a column added later would have no name there and
  // would make the rows longer than it.
  if (rows_ != 0) throw std::logic_error{"the recorder has begun to write rows"};
  if (axis.structure == nullptr) {
    throw std::invalid_argument{"axis " + axis.name + ": the application holds no structure"};
  }
  auto& column = *columns_.emplace_back(std::make_unique<Column>());
  column.name = axis.name + '.' + std::move(signal_name);
  column.axis = axis.structure;
  return column;
}

Recorder& Recorder::record(const AxisDescription& axis, std::initializer_list<Signal> signals) {
  for (const Signal signal : signals) {
    const SignalRow& row = row_of(signal);
    // Null when the axis has no plant or one of another kind, which matters only for LoadPosition.
    // The column does not own the plant, so it must outlive the sampling.
    const auto* plant = dynamic_cast<const AxisPlant*>(axis.plant.get());
    if (signal == Signal::LoadPosition && plant == nullptr) {
      throw std::invalid_argument{"axis " + axis.name + ": no plant shows a load position"};
    }
    // Columns are added one by one: if a later signal in the list throws, those before it remain.
    Column& column = add_column(axis, row.name);
    column.signal = signal;
    column.plant = plant;
    if (row.par_id != ParId{}) {
      column.reads_drive = true;
      column.read.ParID = row.par_id;
      column.type = row.type;
    }
  }
  return *this;
}

Recorder& Recorder::record_par_id(const AxisDescription& axis, ParId par_id) {
  // The catalogue supplies only the type; the overload called below still rejects one that does
  // not fit a cyclic read.
  const ParDescription* description = find_par(par_id);
  if (description == nullptr) {
    throw std::invalid_argument{"ParID " + std::to_string(to_underlying(par_id)) +
                                " is not in the catalogue: give its type"};
  }
  return record_par_id(axis, par_id, description->type);
}

Recorder& Recorder::record_par_id(const AxisDescription& axis, ParId par_id, ParType type) {
  const std::string number = std::to_string(to_underlying(par_id));
  if (!fits_a_cyclic_read(type)) {
    throw std::invalid_argument{"ParID " + number + " is not of 1, 2 or 4 bytes"};
  }
  // ParID 111 of an axis "Servo" gets the heading "Servo.par_id_111".
  Column& column = add_column(axis, "par_id_" + number);
  column.reads_drive = true;
  column.read.ParID = par_id;
  column.type = type;
  return *this;
}

// A read that has failed counts as settled, so one refused ParID does not use up the whole
// timeout. A true result therefore does not mean that every column has values; problems_ names the
// failed ones.
bool Recorder::run_until_reading(Duration timeout) {
  const auto reading = [](const std::unique_ptr<Column>& column) {
    return !column->reads_drive || column->read.Valid || column->failed;
  };
  // Before the first row after a restart, the reads have not begun anew.
  const auto begun = [&] { return rows_ != 0 && last_sample_ <= plc_.now(); };
  // A last sample later than the present time means that the clock was set back and no row has
  // followed yet; the Valid flags are then still those of the earlier run.
  return plc_.run_until([&] { return begun() && std::ranges::all_of(columns_, reading); }, timeout);
}

void Recorder::flush() { file_.flush(); }

/// After a restart the drives and the library have forgotten the reads, and the library may lie
/// elsewhere.
void Recorder::start_reads() {
  cyclic_read_ = nullptr;
  for (const auto& column : columns_) {
    if (column->reads_drive) column->start_read();
  }
}

void Recorder::write_header() {
  file_ << "time_s";
  for (const auto& column : columns_) file_ << ',' << column->name;
  file_ << '\n';
}

void Recorder::sample() {
  const Duration now = plc_.now();
  if (rows_ == 0) write_header();
  // If the last row was at 5 s and the time is now 2 ms, the controller has been restarted. rows_
  // is not reset, so the header is not repeated.
  if (rows_ == 0 || now < last_sample_) start_reads();
  last_sample_ = now;
  // The lookup is repeated in each sample until the library is loaded. Until then rows are still
  // written, with empty fields for the drive's values.
  if (cyclic_read_ == nullptr) {
    cyclic_read_ = library_block<MC_QX_CyclicRead_typ>("MC_QX_CyclicRead");
  }

  line_.clear();
  append_seconds(line_, now);
  for (const auto& column : columns_) {
    if (column->reads_drive && cyclic_read_ != nullptr) {
      cyclic_read_(&column->read);
      // exchange sets the flag and returns its old state, so an error that lasts for many cycles
      // is reported once, until start_read() clears the flag.
      if (column->read.Error && !std::exchange(column->failed, true)) {
        problems_.push_back(column->name + ": error " +
                            std::to_string(to_underlying(column->read.ErrorID)));
      }
    }
    line_.push_back(',');
    column->append_value(line_);
  }
  line_.push_back('\n');
  file_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  // Counted last, since the header and the start of the reads both depend on zero during the first
  // sample.
  ++rows_;
}

}  // namespace kvx10::host
