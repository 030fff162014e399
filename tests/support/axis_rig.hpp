// A controller with one axis, on which tests call function blocks as an application would.
//
//     struct Move : AxisRig {};
//     TEST_F(Move, Ends) {
//       make_ready();
//       auto& move = add(MC_MoveAbsolute, {.Position = 10, .Velocity = 50, ...});
//       EXPECT_EQ(execute(move), Outcome::done());
//     }
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>

#include "support/drive_writes.hpp"

namespace kvx10::test {

using namespace std::chrono_literals;

/// What a block shows.
struct Outcome {
  bool is_done = false;  ///< `Done`, `Valid` or `Status`.
  bool is_aborted = false;
  ErrorCode error{};

  static constexpr Outcome none() { return {}; }
  static constexpr Outcome done() { return {.is_done = true}; }
  static constexpr Outcome aborted() { return {.is_aborted = true}; }
  static constexpr Outcome failed(ErrorCode error) { return {.error = error}; }

  template <class Fb>
  static Outcome of(const Fb& fb) {
    Outcome outcome{.error = fb.Error ? fb.ErrorID : ErrorCode::None};
    if constexpr (requires { fb.Done; }) outcome.is_done |= fb.Done;
    if constexpr (requires { fb.Valid; }) outcome.is_done |= fb.Valid;
    if constexpr (requires { fb.Status; }) outcome.is_done |= fb.Status;
    if constexpr (requires { fb.CommandAborted; }) outcome.is_aborted = fb.CommandAborted;
    return outcome;
  }

  friend constexpr bool operator==(Outcome, Outcome) = default;
};

std::ostream& operator<<(std::ostream& out, Outcome outcome);

/// Until it is told otherwise the axis is simulated on the software drive, with ten drive units to
/// the unit and no period. Change `machine` and `described` before the first call that runs it.
class AxisRig : public testing::Test {
 protected:
  static constexpr std::uint32_t units_factor = 10;

  KVX10AXIS_typ axis{};
  KVX10AXIS_typ virtual_axis{};
  host::Machine machine{.cycle = 1ms};
  host::AxisDescription& described =
      machine.add_axis("Axis", axis).on_software_drive(1).with_period(0, units_factor);
  MC_Power_typ* power = nullptr;  ///< From `power_on` on.

  /// Since power-on; clear it at will. An emulated drive keeps its own `requests`.
  std::vector<DriveWrite> writes;

  void use_emulated_drive() { described.on_powerlink(1); }
  host::AxisDescription& use_virtual_axis();

  /// Started at the first use, and run until the library has initialised the axis.
  host::Controller& plc();
  /// In place of that start, for a test of what comes before it or of what keeps it from ending.
  void switch_controller_on(host::Start how = host::Start::Everything);
  host::EmulatedDrive& drive() { return plc().drive(1); }

  /// Switches the controller off and on. The instances are gone afterwards.
  void restart();

  /// Calls an instance in every cycle from now on. Without an axis of its own it gets the rig's.
  template <class Fb>
  Fb& add(void (*block)(Fb*), std::type_identity_t<Fb> inputs = {}) {
    if constexpr (requires { inputs.Axis; }) {
      if (inputs.Axis == AxisRef{}) inputs.Axis = &axis;
    }
    const auto instance = std::make_shared<Fb>(inputs);
    each_cycle([block, instance] { block(instance.get()); });
    return *instance;
  }

  void each_cycle(std::function<void()> program);

  void run_cycles(std::size_t count = 1) { plc().run_cycles(count); }
  void run_for(host::Duration time) { plc().run_for(time); }
  [[nodiscard]] bool run_until(const std::function<bool()>& condition,
                               host::Duration timeout = 10s) {
    return plc().run_until(condition, timeout);
  }

  /// Runs until the block shows something, or for ten seconds.
  template <class Fb>
  Outcome await(const Fb& fb, host::Duration timeout = 10s) {
    (void)run_until([&] { return Outcome::of(fb) != Outcome::none(); }, timeout);
    return Outcome::of(fb);
  }

  /// Gives the block a rising edge of `Execute` or `Enable`, and one call to see it.
  template <class Fb>
  Fb& trigger(Fb& fb) {
    bool& input = start_input(fb);
    if (input) {
      input = false;
      run_cycles();
    }
    input = true;
    run_cycles();
    return fb;
  }

  template <class Fb>
  Outcome execute(Fb& fb) {
    return await(trigger(fb));
  }

  /// Executes an instance of its own, which stays as it has ended.
  template <class Fb>
  Outcome execute(void (*block)(Fb*), std::type_identity_t<Fb> inputs = {}) {
    return execute(add(block, inputs));
  }

  void power_on(KVX10AXIS_typ* which = nullptr);

  /// Powers the axis and homes it directly to `position` [units].
  void make_ready(float position = 0, KVX10AXIS_typ* which = nullptr);

  /// These two go to the drive, and fail the test when it refuses.
  template <class T>
  void write_par(ParId par_id, T value, KVX10AXIS_typ* which = nullptr) {
    access_par(MC_QX_WriteParID, par_id, &value, which);
  }
  template <class T>
  T read_par(ParId par_id, KVX10AXIS_typ* which = nullptr) {
    T value{};
    access_par(MC_QX_ReadParID, par_id, &value, which);
    return value;
  }

  /// A PLCopen parameter; not a number when it cannot be read.
  float parameter(Parameter number, KVX10AXIS_typ* which = nullptr);
  Outcome set_parameter(Parameter number, float value, KVX10AXIS_typ* which = nullptr);

  /// [units], without regard to a period.
  [[nodiscard]] double position() const { return axis.monitor.position / double{units_factor}; }
  [[nodiscard]] double speed() const { return axis.monitor.speed / double{units_factor}; }

 private:
  template <class Fb>
  static bool& start_input(Fb& fb) {
    if constexpr (requires { fb.Execute; }) {
      return fb.Execute;
    } else {
      return fb.Enable;
    }
  }

  void watch_writes();
  void await_initialisation();
  void access_par(void (*block)(MC_QX_ReadParID_typ*), ParId par_id, void* value,
                  KVX10AXIS_typ* which);

  std::optional<host::Controller> plc_;
  std::vector<platform::ProgramId> programs_;
};

}  // namespace kvx10::test
