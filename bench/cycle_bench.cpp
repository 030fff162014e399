// What one cycle of the whole controller costs for every axis: host, NC manager, motion library
// and software drive together, at a 1 ms cycle. Every axis calls `MC_Power`, its movement
// (`MC_MoveAbsolute`, or `MC_GearIn` for a geared slave) and `MC_ReadActualPosition` in every
// cycle. A few cases time one call of a block that an application calls in every cycle.
//
//     scripts/bench --benchmark_filter=moving

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <kvx10/actions.hpp>
#include <kvx10/cam_profile.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/host/pages.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/mc.hpp>
#include <kvx10/nc_records.hpp>
#include <kvx10/par_list.hpp>

namespace {

using namespace std::chrono_literals;
using kvx10::ParId;
using kvx10::host::Controller;
using kvx10::host::Machine;
using Clock = std::chrono::steady_clock;

/// What the axes of a case do. In `Geared` they come in pairs: a master that shuttles as in
/// `Moving`, and the next axis, on a drive of its own, coupled to it 1:1 by `MC_GearIn`.
enum class Load : std::uint8_t { Moving, Servo, Resting, Cam, Geared };

constexpr std::uint16_t cam_profile_index = 1;
constexpr std::int32_t cam_factor = 10;               // master and slave length of the profile
constexpr float master_speed = 6400;                  // [units/s]: one period of 6400 a second
constexpr std::uint32_t profile_master_period = 640;  // 64 sections of 10
constexpr float max_gear_drift = 5;  // [units] of a geared slave against its master

/// y = x - sin(2πx/P)·P/4π over one period P: the slave runs at 0.5 to 1.5 times the master's
/// speed. Each section is the cubic through the values and slopes at its ends.
kvx10::CamProfileData wavy_profile() {
  constexpr std::uint32_t sections = kvx10::max_cam_polynomials;
  constexpr double period = profile_master_period;
  constexpr double length = period / sections;
  constexpr double k = 2 * std::numbers::pi / period;
  const auto value = [&](double x) { return x - std::sin(k * x) / (2 * k); };
  const auto slope = [&](double x) { return 1 - std::cos(k * x) / 2; };

  kvx10::CamProfileData profile{profile_master_period, static_cast<std::int32_t>(period), sections};
  for (std::uint32_t i = 0; i < sections; ++i) {
    const double x0 = i * length;
    const double x1 = x0 + length;
    const double rise = (value(x1) - value(x0)) / length;
    const double d0 = slope(x0);
    const double d1 = slope(x1);
    profile.Polynomials[i] = {.A0 = static_cast<float>(value(x0)),
                              .A1 = static_cast<float>(d0),
                              .A2 = static_cast<float>((3 * rise - 2 * d0 - d1) / length),
                              .A3 = static_cast<float>((d0 + d1 - 2 * rise) / (length * length)),
                              .SectionEnd = static_cast<float>(x1)};
  }
  return profile;
}

kvx10::CamProfileData cam_profile = wavy_profile();

/// A parameter as the drive stores it, in the bytes of a little-endian word.
struct ParWrite {
  ParId id;
  std::uint32_t value;
};

/// The axis's virtual axis runs endlessly, and the automat follows it with the profile in state 1,
/// which repeats it.
const std::array<ParWrite, 8> cam_writes{{
    {ParId::VirtualStartPositiveMove, std::bit_cast<std::uint32_t>(master_speed)},
    {ParId::AutomatMaster, kvx10::to_underlying(ParId::VirtualPosition)},
    {ParId::AutomatStateIndex, 1},
    {ParId::AutomatCamIndex, cam_profile_index},
    {ParId::AutomatMasterFactor, cam_factor},
    {ParId::AutomatSlaveFactor, cam_factor},
    {ParId::AutomatStartState, 1},
    {ParId::AutomatCommand, kvx10::to_underlying(kvx10::Action::Start)},
}};

/// Loads the cam profile with the NC action and starts the automat through `MC_QX_WriteParID`, as
/// an application does before cam blocks exist.
class CamStart {
 public:
  void connect(KVX10AXIS_typ& axis) {
    axis_ = &axis;
    write_ = {.Axis = &axis, .DataAddress = &value_, .DataType = kvx10::ParTypeWord::any()};
  }

  /// One step in each cycle.
  void cycle() {
    switch (step_) {
      case Step::Download: return download();
      case Step::AwaitDownload:
        if (request_.error) step_ = Step::Failed;
        if (request_.done) step_ = Step::Write;
        return;
      case Step::Write: return write();
      case Step::Following:
      case Step::Failed: return;
    }
  }

  [[nodiscard]] bool following() const { return step_ == Step::Following; }
  [[nodiscard]] bool failed() const { return step_ == Step::Failed; }

 private:
  enum class Step : std::uint8_t { Download, AwaitDownload, Write, Following, Failed };

  void download() {
    request_ = {
        .length = static_cast<std::uint32_t>(kvx10::cam_profile_size(cam_profile.PolynomialCount)),
        .data = &cam_profile,
        .index = cam_profile_index};
    axis_->service.data = &request_;
    kvx10::NcObj* object = axis_->nc_object.get();
    const kvx10::NcStatus status =
        object->entries->action(object, kvx10::actions::download_cam_profile);
    if (status == kvx10::NcStatus::Ok) step_ = Step::AwaitDownload;
    if (status != kvx10::NcStatus::Ok && status != kvx10::NcStatus::Busy) step_ = Step::Failed;
  }

  void write() {
    if (write_.Done) {
      write_.Execute = false;
      MC_QX_WriteParID(&write_);
      if (++written_ == cam_writes.size()) step_ = Step::Following;
      return;
    }
    write_.ParID = cam_writes[written_].id;
    value_ = cam_writes[written_].value;
    write_.Execute = true;
    MC_QX_WriteParID(&write_);
    if (write_.Error) step_ = Step::Failed;
  }

  KVX10AXIS_typ* axis_ = nullptr;
  Step step_ = Step::Download;
  kvx10::DatBlockUser request_{};
  MC_QX_WriteParID_typ write_{};
  std::uint32_t value_ = 0;
  std::size_t written_ = 0;
};

/// The blocks of one axis, as an application would declare them. It starts on a cache line, so
/// that the lines of its axis structure and blocks that a cycle touches do not depend on where
/// the heap happens to place it. What a cycle reads and writes follows the axis structure, whose
/// last line it shares, in three lines: the watching blocks and the program's step, then the
/// coupling with its master and the movement, one of which an axis runs. An idle movement's call
/// reads only its start input and outputs, which lie on the movement's second line. What only the
/// start-up uses comes last.
struct alignas(64) AxisProgram {
  /// Where the program stands; it runs the axis's load once the axis is ready for it.
  enum class Phase : std::uint8_t { Homing, StartingCam, Running };

  KVX10AXIS_typ axis{};
  MC_Power_typ power{};
  MC_ReadActualPosition_typ position{};
  Phase phase = Phase::Homing;
  bool shuttles = false;  ///< Moves between 0 and 10000 with `move`.
  bool slave = false;     ///< Follows `master` with `gear`.
  MC_GearIn_typ gear{};
  AxisProgram* master = nullptr;  ///< Of a geared slave.
  MC_MoveAbsolute_typ move{};
  Load load = Load::Resting;
  MC_Home_typ home{};
  CamStart cam;

  [[nodiscard]] bool failed() const {
    return power.Error || home.Error || move.Error || position.Error || gear.Error || cam.failed();
  }

  /// Switched on, homed, and doing what its load says.
  [[nodiscard]] bool ready() const {
    return power.Status && home.Done && (load != Load::Cam || cam.following()) &&
           (master == nullptr || gear.InGear);
  }

  void connect(Load kind, AxisProgram* master_program) {
    load = kind;
    master = master_program;
    slave = master != nullptr;
    shuttles = load == Load::Moving || load == Load::Servo || (load == Load::Geared && !slave);
    power = {.Axis = &axis, .Enable = true};
    home = {.Axis = &axis, .HomingMode = kvx10::HomingMode::Direct};
    // 10000 units at 10000 units/s with ramps of 0.1 s: about 1.1 s a move.
    move = {.Axis = &axis, .Velocity = 10000, .Acceleration = 100000, .Deceleration = 100000};
    position = {.Axis = &axis, .Enable = true};
    if (master) {
      gear = {.Master = &master->axis,
              .Slave = &axis,
              .RatioNumerator = 1,
              .RatioDenominator = 1,
              .Acceleration = 100000};
    }
    cam.connect(axis);
  }

  void cycle() {
    MC_Power(&power);
    if (phase != Phase::Running) set_up();  // before the measured cycles
    const bool homed = phase != Phase::Homing;
    if (slave) {
      gear.Execute = homed && master->phase != Phase::Homing;
      MC_GearIn(&gear);
    } else {
      if (shuttles && move.Done) move.Position = move.Position == 0 ? 10000 : 0;
      move.Execute = shuttles && homed && !move.Done;
      MC_MoveAbsolute(&move);
    }
    MC_ReadActualPosition(&position);
  }

 private:
  /// Homes the axis, then for a cam starts the automat, a step in each cycle.
  void set_up() {
    if (phase == Phase::Homing) {
      home.Execute = power.Status;
      MC_Home(&home);
      if (home.Done) phase = load == Load::Cam ? Phase::StartingCam : Phase::Running;
    } else {
      cam.cycle();
      if (cam.following()) phase = Phase::Running;
    }
  }
};

/// A controller with `count` axes on software drives, each with its program.
class Fleet {
 public:
  Fleet(int count, Load load) : load_{load}, programs_(static_cast<std::size_t>(count)) {
    if (load == Load::Servo) plants_.reset(new kvx10::host::ServoPlant[programs_.size()]);
    for (int i = 0; i < count; ++i) {
      AxisProgram& program = programs_[static_cast<std::size_t>(i)];
      const bool slave = load == Load::Geared && i % 2 == 1;
      program.connect(load, slave ? &programs_[static_cast<std::size_t>(i - 1)] : nullptr);
      auto& axis = machine_.add_axis("Ax" + std::to_string(i + 1), program.axis)
                       .on_software_drive(static_cast<unsigned>(i + 1));
      if (load == Load::Servo) {
        const std::shared_ptr<kvx10::host::Plant> plant{plants_, &plants_[i]};
        axis.with_plant(plant).with_parameters([](auto& p) { p.limits.jolt_time = 0.01F; });
      }
    }
  }

  /// Powers on and runs until every axis is switched on, homed and, for a cam, follows it.
  void start() {
    plc_.emplace(machine_);
    plc_->add_program(kvx10::host::TaskClass{1}, [this] {
      for (AxisProgram& program : programs_) program.cycle();
    });
    if (!plc_->run_until([this] { return all_ready(); }, 60s)) {
      throw std::runtime_error{"not every axis got ready:\n" + plc_->log_text()};
    }
  }

  [[nodiscard]] Controller& controller() { return *plc_; }

  [[nodiscard]] bool all_ready() const {
    for (const AxisProgram& program : programs_) {
      if (!program.ready()) return false;
    }
    return true;
  }

  /// Notes which axes have moved since the last sample, and how far.
  void sample() {
    ++samples_;
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      const float now = programs_[i].position.Position;
      const float distance = std::abs(now - last_positions_[i]);
      if (samples_ > 1 && distance != 0) ++moved_samples_[i];
      if (samples_ > 1) {
        shortest_[i] = std::min(shortest_[i], distance);
        longest_[i] = std::max(longest_[i], distance);
      }
      last_positions_[i] = now;
      if (!programs_[i].ready()) ++unready_samples_[i];
      if (programs_[i].master) {
        const float gap = now - programs_[i].master->position.Position;
        narrowest_gap_[i] = std::min(narrowest_gap_[i], gap);
        widest_gap_[i] = std::max(widest_gap_[i], gap);
      }
    }
  }

  /// Why the run does not show what it should, or empty.
  [[nodiscard]] std::string fault() const {
    const bool moves = load_ != Load::Resting;
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      const AxisProgram& program = programs_[i];
      const std::string name{program.axis.identity.name};
      if (program.failed()) return "a block of " + name + " failed";
      if (!program.ready() || unready_samples_[i] != 0) return name + " is no longer ready";
      // Between two samples lie 100 cycles; a move ends in fewer than that.
      if (moves && moved_samples_[i] + 1 < samples_ - 1) return name + " stood still";
      if (!moves && moved_samples_[i] != 0) return name + " moved";
      // The master covers the same distance between two samples, the slave 0.5 to 1.5 times it.
      if (load_ == Load::Cam && longest_[i] < 2 * shortest_[i])
        return name + " ran without the cam";
      // At 1:1 the slave keeps its distance to the master to a few units.
      if (program.master && widest_gap_[i] - narrowest_gap_[i] > max_gear_drift)
        return name + " did not follow its master";
    }
    return {};
  }

  Controller& plc() { return *plc_; }
  KVX10AXIS_typ& axis(std::size_t index) { return programs_[index].axis; }
  [[nodiscard]] int size() const { return static_cast<int>(programs_.size()); }

  void prepare_samples() {
    last_positions_.assign(programs_.size(), 0);
    moved_samples_.assign(programs_.size(), 0);
    unready_samples_.assign(programs_.size(), 0);
    shortest_.assign(programs_.size(), std::numeric_limits<float>::max());
    longest_.assign(programs_.size(), 0);
    narrowest_gap_.assign(programs_.size(), std::numeric_limits<float>::max());
    widest_gap_.assign(programs_.size(), std::numeric_limits<float>::lowest());
  }

 private:
  Load load_;
  /// The servo axes' plants, one after the other in the order of the axes, as the drive's task
  /// class steps them.
  std::shared_ptr<kvx10::host::ServoPlant[]> plants_;
  Machine machine_{.cycle = 1ms};
  /// One after the other on huge pages, as a program's variables lie; the controller keeps their
  /// addresses.
  std::vector<AxisProgram, kvx10::host::HugePageAllocator<AxisProgram>> programs_;
  std::optional<Controller> plc_;
  std::vector<float> last_positions_;
  std::vector<int> moved_samples_, unready_samples_;
  std::vector<float> shortest_, longest_;
  std::vector<float> narrowest_gap_, widest_gap_;  ///< Slave less master position.
  int samples_ = 0;
};

constexpr int cycles_per_batch = 100;

/// `ns_per_axis_cycle` takes all batches, `batch_median_ns_per_axis_cycle` the median batch: a
/// batch that other work on the machine interrupts falls out of the median but not out of the
/// sum, and a batch of 8 axes (under a millisecond) is hit far more often in part than wholly.
void report(benchmark::State& state, std::vector<Clock::duration>& batches, Fleet& fleet) {
  const double axis_cycles = static_cast<double>(batches.size()) * cycles_per_batch * fleet.size();
  const auto per_axis_cycle = [&](Clock::duration time, double cycles) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
    return static_cast<double>(ns) / cycles;
  };
  Clock::duration spent{};
  for (const Clock::duration batch : batches) spent += batch;
  const auto median = batches.begin() + static_cast<std::ptrdiff_t>(batches.size() / 2);
  std::ranges::nth_element(batches, median);
  state.counters["ns_per_axis_cycle"] = per_axis_cycle(spent, axis_cycles);
  state.counters["batch_median_ns_per_axis_cycle"] =
      per_axis_cycle(*median, static_cast<double>(cycles_per_batch) * fleet.size());
  state.counters["axis_cycles"] = axis_cycles;  // what `scripts/bench --count` divides by
  state.counters["platform_KiB_per_axis"] =
      static_cast<double>(fleet.plc().memory_use().bytes) / 1024.0 / fleet.size();
}

void run_cycles(benchmark::State& state, Load load) {
  Fleet fleet{static_cast<int>(state.range(0)), load};
  fleet.start();
  fleet.plc().run_for(1s);  // moves and the automat are under way
  fleet.prepare_samples();
  fleet.sample();
  std::vector<Clock::duration> batches;
  batches.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto began = Clock::now();
    fleet.plc().run_cycles(cycles_per_batch);
    batches.push_back(Clock::now() - began);
    fleet.sample();
  }
  report(state, batches, fleet);
  if (const std::string fault = fleet.fault(); !fault.empty()) state.SkipWithError(fault.c_str());
}

void moving(benchmark::State& state) { run_cycles(state, Load::Moving); }
void servo(benchmark::State& state) { run_cycles(state, Load::Servo); }
void resting(benchmark::State& state) { run_cycles(state, Load::Resting); }
void cam(benchmark::State& state) { run_cycles(state, Load::Cam); }
void geared(benchmark::State& state) { run_cycles(state, Load::Geared); }

/// A call that has nothing to do: the cost of a block that an application keeps calling.
void idle_block(benchmark::State& state) {
  Fleet fleet{1, Load::Resting};
  fleet.start();
  MC_MoveAbsolute_typ move{.Axis = &fleet.axis(0)};
  for (auto _ : state) {
    MC_MoveAbsolute(&move);
    benchmark::DoNotOptimize(move);
  }
}

/// A running `MC_QX_ReceiveParIDOnPLC`: the set position that the drive sends to other drives, as
/// the controller follows it.
void receiving_block(benchmark::State& state) {
  MC_QX_InitSendParID_typ send{};
  MC_QX_ReceiveParIDOnPLC_typ receive{};
  Fleet fleet{1, Load::Resting};
  fleet.start();
  send = {.Axis = &fleet.axis(0), .ParID = ParId::SetPosition, .Execute = true};
  receive = {.Axis = &fleet.axis(0),
             .ParID = ParId::SetPosition,
             .Mode = kvx10::ReceiveMode::Position,
             .Enable = true};
  fleet.controller().add_program(kvx10::host::TaskClass{1}, [&] {
    MC_QX_InitSendParID(&send);
    if (send.Done) MC_QX_ReceiveParIDOnPLC(&receive);
  });
  if (!fleet.controller().run_until([&] { return receive.Valid; }, 10s)) {
    throw std::runtime_error{"the position that the drive sends is not received"};
  }
  for (auto _ : state) {
    MC_QX_ReceiveParIDOnPLC(&receive);
    benchmark::DoNotOptimize(receive);
  }
}

/// An enabled `MC_QX_AxisErrorCollector` for the whole network, which looks at every axis.
void collecting_block(benchmark::State& state) {
  Fleet fleet{static_cast<int>(state.range(0)), Load::Resting};
  fleet.start();
  MC_QX_AxisErrorCollector_typ collector{.Axis = kvx10::whole_network, .Enable = true};
  MC_QX_AxisErrorCollector(&collector);
  if (!collector.Valid) throw std::runtime_error{"the collector does not work"};
  for (auto _ : state) {
    MC_QX_AxisErrorCollector(&collector);
    benchmark::DoNotOptimize(collector);
  }
}

/// An enabled `MC_QX_ReadDriveStatus`, which writes its record in every call.
void status_block(benchmark::State& state) {
  Fleet fleet{1, Load::Resting};
  fleet.start();
  DriveStatusRecord record{};
  MC_QX_ReadDriveStatus_typ status{.Axis = &fleet.axis(0), .DataAddress = &record, .Enable = true};
  MC_QX_ReadDriveStatus(&status);
  if (!status.Valid) throw std::runtime_error{"the drive status is not read"};
  for (auto _ : state) {
    MC_QX_ReadDriveStatus(&status);
    benchmark::DoNotOptimize(record);
  }
}

/// A running `MC_QX_DigitalCamSwitch` that shows its track, which it reads from the drive's packed
/// byte in every call.
void cam_switch_block(benchmark::State& state) {
  Fleet fleet{1, Load::Resting};
  fleet.start();
  auto track = std::make_unique<MC_QX_DigitalCamSwitch_typ>();
  track->Axis = &fleet.axis(0);
  track->Period = 360;
  track->Records[0].OnPosition[0] = 20;
  track->Records[0].OffPosition[0] = 90;
  track->ReadTrack = true;
  track->Enable = true;
  fleet.controller().add_program(kvx10::host::TaskClass{1},
                                 [&] { MC_QX_DigitalCamSwitch(track.get()); });
  if (!fleet.controller().run_until([&] { return track->InOperation || track->Error; }, 10s) ||
      track->Error) {
    throw std::runtime_error{"the cam switch does not run"};
  }
  for (auto _ : state) {
    MC_QX_DigitalCamSwitch(track.get());
    benchmark::DoNotOptimize(*track);
  }
}

/// Wall time from power-on until every axis shows `Status`; describing the machine and switching
/// it off are not counted.
void start_up(benchmark::State& state) {
  for (auto _ : state) {
    Fleet fleet{static_cast<int>(state.range(0)), Load::Resting};
    const auto began = Clock::now();
    fleet.start();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - began).count());
  }
}

void axis_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(1)->Arg(8)->Arg(64)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);
}

BENCHMARK(moving)->Apply(axis_counts);
BENCHMARK(servo)->Apply(axis_counts);
BENCHMARK(resting)->Apply(axis_counts);
BENCHMARK(cam)->Apply(axis_counts);
BENCHMARK(geared)->Arg(2)->Arg(8)->Arg(64)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(idle_block);
BENCHMARK(receiving_block);
BENCHMARK(collecting_block)->Arg(8)->Arg(200);
BENCHMARK(status_block);
BENCHMARK(cam_switch_block);
BENCHMARK(start_up)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
