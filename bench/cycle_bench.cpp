// What one cycle of the whole controller costs for every axis: host, NC manager, motion library
// and software drive together, at a 1 ms cycle. Every axis calls `MC_Power`, `MC_MoveAbsolute`
// and `MC_ReadActualPosition` in every cycle.
//
//     scripts/bench --benchmark_filter=moving

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

namespace {

using namespace std::chrono_literals;
using kvx10::host::Controller;
using kvx10::host::Machine;
using Clock = std::chrono::steady_clock;

enum class Load : std::uint8_t { Moving, Servo, Resting };

/// The blocks of one axis, as an application would declare them.
struct AxisProgram {
  KVX10AXIS_typ axis{};
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_ReadActualPosition_typ position{};
  bool shuttling = false;
  int moves_done = 0;

  [[nodiscard]] bool failed() const {
    return power.Error || home.Error || move.Error || position.Error;
  }

  void connect() {
    power = {.Axis = &axis, .Enable = true};
    home = {.Axis = &axis, .HomingMode = kvx10::HomingMode::Direct};
    // 10000 units at 10000 units/s with ramps of 0.1 s: about 1.1 s a move.
    move = {.Axis = &axis, .Velocity = 10000, .Acceleration = 100000, .Deceleration = 100000};
    position = {.Axis = &axis, .Enable = true};
  }

  void cycle() {
    MC_Power(&power);
    if (!home.Done) {  // once, before the measured cycles
      home.Execute = power.Status;
      MC_Home(&home);
    }
    if (shuttling && move.Done) {
      move.Position = move.Position == 0 ? 10000 : 0;
      ++moves_done;
    }
    move.Execute = shuttling && home.Done && !move.Done;
    MC_MoveAbsolute(&move);
    MC_ReadActualPosition(&position);
  }
};

/// A controller with `count` axes on software drives, each with its program.
class Fleet {
 public:
  Fleet(int count, Load load) {
    for (int i = 0; i < count; ++i) {
      AxisProgram& program = programs_.emplace_back();
      program.connect();
      program.shuttling = load != Load::Resting;
      auto& axis = machine_.add_axis("Ax" + std::to_string(i + 1), program.axis)
                       .on_software_drive(static_cast<unsigned>(i + 1));
      if (load == Load::Servo) {
        axis.with_servo_plant().with_parameters([](auto& p) { p.limits.jolt_time = 0.01F; });
      }
    }
  }

  /// Powers on and runs until every axis's controller is on and it is homed.
  void start() {
    plc_.emplace(machine_);
    plc_->add_program(kvx10::host::TaskClass{1}, [this] {
      for (AxisProgram& program : programs_) program.cycle();
    });
    if (!plc_->run_until([this] { return all_powered(); }, 60s)) {
      throw std::runtime_error{"not every axis was switched on:\n" + plc_->log_text()};
    }
  }

  bool all_powered() const {
    for (const AxisProgram& program : programs_) {
      if (!program.power.Status) return false;
    }
    return true;
  }

  /// Why the run does not show what it should, or empty.
  [[nodiscard]] std::string fault(Load load) const {
    for (const AxisProgram& program : programs_) {
      if (program.failed())
        return "a block of " + std::string{program.axis.identity.name} + " failed";
      if (load != Load::Resting && program.moves_done == 0) return "an axis did not move";
    }
    return {};
  }

  Controller& plc() { return *plc_; }
  [[nodiscard]] int size() const { return static_cast<int>(programs_.size()); }

 private:
  Machine machine_;
  std::deque<AxisProgram> programs_;
  std::optional<Controller> plc_;
};

void report(benchmark::State& state, Clock::duration spent, std::int64_t cycles, Fleet& fleet) {
  const double axis_cycles = static_cast<double>(cycles) * fleet.size();
  state.counters["ns_per_axis_cycle"] =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()) /
      axis_cycles;
  state.counters["platform_KiB_per_axis"] =
      static_cast<double>(fleet.plc().memory_use().bytes) / 1024.0 / fleet.size();
}

void run_cycles(benchmark::State& state, Load load) {
  Fleet fleet{static_cast<int>(state.range(0)), load};
  fleet.start();
  fleet.plc().run_for(3s);  // every axis is homed and, unless resting, has made a move
  Clock::duration spent{};
  std::int64_t cycles = 0;
  for (auto _ : state) {
    const auto began = Clock::now();
    fleet.plc().run_cycles(100);
    spent += Clock::now() - began;
    cycles += 100;
  }
  report(state, spent, cycles, fleet);
  if (const std::string fault = fleet.fault(load); !fault.empty())
    state.SkipWithError(fault.c_str());
}

void moving(benchmark::State& state) { run_cycles(state, Load::Moving); }
void servo(benchmark::State& state) { run_cycles(state, Load::Servo); }
void resting(benchmark::State& state) { run_cycles(state, Load::Resting); }

/// A call that has nothing to do: the cost of a block that an application keeps calling.
void idle_block(benchmark::State& state) {
  Fleet fleet{1, Load::Resting};
  fleet.start();
  MC_MoveAbsolute_typ move{};
  for (auto _ : state) {
    MC_MoveAbsolute(&move);
    benchmark::DoNotOptimize(move);
  }
}

/// Wall time from power-on until every axis shows `Status`.
void start_up(benchmark::State& state) {
  for (auto _ : state) {
    Fleet fleet{static_cast<int>(state.range(0)), Load::Resting};
    fleet.start();
  }
}

void axis_counts(benchmark::internal::Benchmark* bench) {
  bench->Arg(1)->Arg(8)->Arg(64)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);
}

BENCHMARK(moving)->Apply(axis_counts);
BENCHMARK(servo)->Apply(axis_counts);
BENCHMARK(resting)->Apply(axis_counts);
BENCHMARK(idle_block);
BENCHMARK(start_up)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
