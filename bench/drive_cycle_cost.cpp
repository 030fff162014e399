// What one software-drive axis costs the drive cycle: standing, and moving with its position loop,
// simulated and behind a servo plant.
//
//     build/release/bin/drive_cycle_cost [cycles]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <kvx10/actions.hpp>
#include <kvx10/drive_frames.hpp>
#include <kvx10/gdv/heap_services.hpp>
#include <kvx10/gdv/kernel.hpp>
#include <kvx10/host/plants.hpp>

namespace kvx10 {
namespace {

using Clock = std::chrono::steady_clock;

// Partially sorts in place, so the caller's order is lost, and needs at least one entry. With an
// even count it takes the upper of the two middle values: of 4 durations, index 2, the third
// smallest.
double median_ns(std::vector<Clock::duration>& durations) {
  const auto middle = durations.begin() + static_cast<std::ptrdiff_t>(durations.size() / 2);
  std::nth_element(durations.begin(), middle, durations.end());
  return std::chrono::duration<double, std::nano>(*middle).count();
}

// Lets the kernel find a plant's variables by name. The result carries the address the plant gave,
// not a copy, so kernel and plant work on the same memory.
class Services : public gdv::HeapServices {
 public:
  ProcessVariable find_variable(const char* name) override {
    const auto found = variables.find(name);
    if (found == variables.end()) return {};
    const host::Variable& variable = found->second;
    return {0,
            {static_cast<std::uint8_t*>(variable.address), variable.size},
            static_cast<std::uint32_t>(variable.element_count)};
  }

  std::map<std::string, host::Variable> variables;
};

/// One axis on a kernel of its own, written to as the NC manager's parameter channel would.
class Drive {
 public:
  // The configuration structures hold pointers to members of this object, so a Drive must stay
  // where it was built. The plant's variables are entered before the kernel starts, so that a
  // lookup during the start already finds them.
  explicit Drive(host::Plant* plant) : plant_{plant} {
    axis_config_ = {.node = 1,
                    .to_drive = &to_drive_,
                    .from_drive = &from_drive_,
                    .mailbox = &mailbox_,
                    .data_to_drive = to_drive_.user_data,
                    .data_from_drive = from_drive_.user_data};
    set_text(axis_config_.hardware_variable, "Axis1_HW");
    if (plant_) {
      for (const host::Variable& variable : plant_->connect("Axis1_HW")) {
        services_.variables[variable.name] = variable;
      }
    }
    interface_ = {1, {&axis_config_, 1}, memory_};
    config_ = {.task_class = 1,
               .cycle_us = cycle_us,
               .time_us = &time_us_,
               .interfaces = {&interface_, 1},
               .axis_count = 1};
    if (kernel_.start(config_) != gdv::StartResult::Started) std::abort();
    run(3);
  }

  // Writes straight to the kernel's axis without running a cycle. The argument types are passed on
  // as given, which is why callers spell out the width, as in `std::uint8_t{1}`.
  void set(ParId id, auto... values) {
    if (gdv::write_parameter(kernel_.axis(), gdv::make_write(id, values...))) std::abort();
  }

  void switch_on() {
    set(ParId::ChangeBootState, std::uint16_t{start_operating_system});
    // Only an axis without a plant gets the simulation command.
    if (!plant_) set(ParId::SimulationCommand, to_underlying(Action::SwitchOn));
    set(ParId::SoftwareEndMode, std::uint8_t{1});
    set(ParId::LagErrorStopLimit, 1000.0f);
    set(ParId::ControllerCommand, to_underlying(Action::SwitchOn));
    run(10);
  }

  void run(int cycles) {
    for (int i = 0; i < cycles; ++i) cycle();
  }

  /// Nanoseconds that the kernel alone takes for a cycle, the plant left out: the median, which
  /// other work on the machine hardly moves.
  double cost(int cycles) {
    // Sized before the first cycle, so that no allocation falls between the measurements. `cycles`
    // must be at least 1 for the median to exist.
    std::vector<Clock::duration> spent(static_cast<std::size_t>(cycles));
    for (Clock::duration& each : spent) each = cycle();
    return median_ns(spent);
  }

 private:
  static constexpr std::uint32_t cycle_us = 1000;

  // Simulated time advances first, so plant and kernel see the same instant, and the plant steps
  // before the clock is read. A default run makes 3 + 10 + 200000 + 100 + 200000 cycles, about 400
  // s of simulated time, well within the 4294 s that 32 bits of microseconds hold.
  Clock::duration cycle() {
    time_us_ += cycle_us;
    if (plant_) plant_->step(host::Duration{time_us_}, host::Duration{cycle_us});
    const Clock::time_point begin = Clock::now();
    kernel_.cycle();
    return Clock::now() - begin;
  }

  // Not owned, and null for the simulated axis; a plant must outlive the drive.
  host::Plant* plant_;
  Services services_;
  const gdv::ParameterTable parameters_;
  // Declared after the services and parameters it is built from, because members are initialised
  // in this order.
  gdv::Kernel kernel_{services_, parameters_};
  ToDriveFrame to_drive_{};
  FromDriveFrame from_drive_{};
  GdvMailbox mailbox_{};
  GdvAxisCfg axis_config_{};
  GdvIfCfg interface_{};
  GdvNcCfg config_{};
  std::array<std::uint8_t, 96> memory_{};
  std::uint32_t time_us_ = 0;
};

/// What two readings of the clock cost, to be taken off each figure.
double clock_cost(int cycles) {
  std::vector<Clock::duration> spent(static_cast<std::size_t>(cycles));
  for (Clock::duration& each : spent) {
    const Clock::time_point begin = Clock::now();
    each = Clock::now() - begin;
  }
  return median_ns(spent);
}

void measure(const char* what, host::Plant* plant, int cycles, double clock) {
  Drive drive{plant};
  drive.switch_on();
  const double standing = drive.cost(cycles) - clock;
  // Fast enough that the move lasts through all the cycles measured.
  drive.set(ParId::StartPositiveMove, 10000.0f, std::uint8_t{0});
  // Keeps the first 0.1 s of the move out of the figure.
  drive.run(100);
  const double moving = drive.cost(cycles) - clock;
  std::printf("%-28s standing %4.0f ns   moving %4.0f ns per cycle (median)\n", what, standing,
              moving);
}

}  // namespace
}  // namespace kvx10

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 200000;
  // Measured once and subtracted from every median below.
  const double clock = kvx10::clock_cost(cycles);
  std::printf("one axis, %d cycles each, %.0f ns of clock reading taken off\n", cycles, clock);
  kvx10::measure("simulated axis", nullptr, cycles, clock);
  kvx10::host::ServoPlant servo;
  kvx10::measure("servo with position loop", &servo, cycles, clock);
  kvx10::host::StepperPlant stepper;
  kvx10::measure("stepper with encoder", &stepper, cycles, clock);
  return 0;
}
