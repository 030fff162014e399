// A small machine on the three modules: a servo axis on the software drive with a motor behind it,
// and a conveyor on a POWERLINK drive. The program powers both, homes the servo against its
// reference switch and the conveyor where it stands, makes a few moves, blocks the servo's load
// to provoke a lag error, shows that error with its text, resets, powers on again and makes a last
// move. Every change of an axis's state is printed, with where the servo's load stands, and every
// cycle of both axes goes to a CSV file.
//
//     demo [file.csv]
//
// The exit status is 0 only if everything went as planned.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/error_texts.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/host/recorder.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;
using kvx10::host::Controller;
using kvx10::host::Machine;
using kvx10::host::Signal;

namespace {

/// The name of the PLCopen state that `MC_ReadStatus` shows.
const char* state_name(const MC_ReadStatus_typ& status) {
  if (!status.Valid) return "unknown";
  if (status.Errorstop) return "ErrorStop";
  if (status.Disabled) return "Disabled";
  if (status.Stopping) return "Stopping";
  if (status.Homing) return "Homing";
  if (status.DiscreteMotion) return "DiscreteMotion";
  if (status.ContinuousMotion) return "ContinuousMotion";
  if (status.SynchronizedMotion) return "SynchronizedMotion";
  if (status.StandStill) return "StandStill";
  return "unknown";
}

/// The blocks of one axis.
struct Axis {
  explicit Axis(const char* axis_name) : name{axis_name} {
    power.Axis = home.Axis = move.Axis = reset.Axis = status.Axis = position.Axis = &structure;
    status.Enable = position.Enable = true;
  }

  void call_blocks() {
    MC_Power(&power);
    MC_Home(&home);
    MC_MoveAbsolute(&move);
    MC_Reset(&reset);
    MC_ReadStatus(&status);
    MC_ReadActualPosition(&position);
    MC_QX_CyclicRead(&load);
  }

  /// Prints the state when it has changed. `MC_ReadActualPosition` shows the drive's set position
  /// by default (ParID 113), so where an encoder measures the load, the actual position that it
  /// gives (ParID 111) comes beside it.
  void report_state(double seconds) {
    const std::string now = state_name(status);
    if (now == last_state) return;
    std::printf("%8.3f s  %-9s %-16s at %9.1f units", seconds, name, now.c_str(),
                double{position.Position});
    if (load.Valid) std::printf(", its load at %6d", load_position);
    std::printf("\n");
    last_state = now;
  }

  /// `MC_Power` also reports the error that switched the controller off.
  [[nodiscard]] bool failed(bool error_expected) const {
    return (power.Error && !error_expected) || home.Error || reset.Error;
  }

  const char* name;
  std::shared_ptr<kvx10::host::ServoPlant> plant;
  KVX10AXIS_typ structure{};
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_Reset_typ reset{};
  MC_ReadStatus_typ status{};
  MC_ReadActualPosition_typ position{};
  std::int32_t load_position = 0;  ///< [drive units]
  MC_QX_CyclicRead_typ load{.Axis = &structure,
                            .ParID = kvx10::ParId::ActualPosition,
                            .DataAddress = &load_position,
                            .DataType = kvx10::ParType::I4};
  std::string last_state;
};

/// The steps of the program, each with what starts it and what ends it.
enum class Step {
  PowerOn,
  Home,
  FirstMove,
  SecondMove,
  BlockedMove,
  ShowError,
  Reset,
  PowerOnAgain,
  LastMove,
  Finished,
  Failed,
};

class Demo {
 public:
  Demo() {
    // The reference switch lies between 500 and 600 units; homing searches upwards for it.
    kvx10::host::Mechanics mechanics;
    mechanics.start_position = 100;
    mechanics.reference_switch = kvx10::host::Zone{500, 600};
    servo_.plant = std::make_shared<kvx10::host::ServoPlant>(mechanics);
    servo_.load.Enable = true;

    machine_.add_axis("Servo", servo_.structure)
        .on_software_drive(1)
        .with_plant(servo_.plant)
        .with_parameters([](KVX10AXIS_typ& axis) {
          axis.limits.jolt_time = 0.02F;
          axis.homing.search_speed = 2000;
          axis.homing.trigger_speed = 200;
          axis.homing.acceleration = 20000;
        });
    machine_.add_axis("Conveyor", conveyor_.structure).on_powerlink(1);
  }

  int run(const char* csv) {
    Controller plc{machine_};
    kvx10::host::Recorder recorder{plc, csv};
    recorder
        .record(machine_.axis("Servo"),
                {Signal::SetPosition, Signal::ActualPosition, Signal::LagError,
                 Signal::LagErrorStopLimit, Signal::State, Signal::LoadPosition})
        .record(machine_.axis("Conveyor"), {Signal::SetPosition, Signal::State});
    plc.add_program(kvx10::host::TaskClass{1}, [&] { cycle(plc); });
    const auto waits = [&] {
      return kvx10::is_one_of(step_, Step::ShowError, Step::Finished, Step::Failed);
    };
    while (plc.run_until(waits, 60s) && step_ == Step::ShowError) show_errors(plc);
    if (step_ != Step::Finished) {
      std::printf("The program stopped in step %d.\n%s", static_cast<int>(step_),
                  plc.log_text().c_str());
      return 1;
    }
    std::printf("Finished after %.3f s.\n", seconds(plc));
    return 0;
  }

 private:
  static double seconds(const Controller& plc) {
    return std::chrono::duration<double>(plc.now()).count();
  }

  void cycle(Controller& plc) {
    servo_.call_blocks();
    conveyor_.call_blocks();
    servo_.report_state(seconds(plc));
    conveyor_.report_state(seconds(plc));
    const bool error_expected = step_ >= Step::BlockedMove && step_ <= Step::Reset;
    if (servo_.failed(error_expected) || conveyor_.failed(false)) {
      std::printf("A block failed: servo %u/%u, conveyor %u/%u\n",
                  static_cast<unsigned>(servo_.power.ErrorID),
                  static_cast<unsigned>(servo_.home.ErrorID),
                  static_cast<unsigned>(conveyor_.power.ErrorID),
                  static_cast<unsigned>(conveyor_.home.ErrorID));
      step_ = Step::Failed;
      return;
    }
    advance();
  }

  /// Moves both axes to the given positions; true once both are there.
  bool move_both(float servo_target, float conveyor_target) {
    for (auto [axis, target] : {std::pair{&servo_, servo_target}, {&conveyor_, conveyor_target}}) {
      axis->move.Position = target;
      axis->move.Velocity = 2000;
      axis->move.Acceleration = axis->move.Deceleration = 10000;
      axis->move.Execute = true;
    }
    return servo_.move.Done && conveyor_.move.Done;
  }

  void next(Step step) {
    for (Axis* axis : {&servo_, &conveyor_}) axis->move.Execute = axis->home.Execute = false;
    step_ = step;
  }

  void advance() {
    switch (step_) {
      case Step::PowerOn:
        servo_.power.Enable = conveyor_.power.Enable = true;
        if (servo_.power.Status && conveyor_.power.Status) next(Step::Home);
        return;
      case Step::Home:
        servo_.home.HomingMode = kvx10::HomingMode::ReferenceSwitch;
        conveyor_.home.HomingMode = kvx10::HomingMode::Direct;
        servo_.home.Execute = conveyor_.home.Execute = true;
        if (servo_.home.Done && conveyor_.home.Done) next(Step::FirstMove);
        return;
      case Step::FirstMove:
        if (move_both(3000, 5000)) next(Step::SecondMove);
        return;
      case Step::SecondMove:
        if (move_both(-1000, 0)) next(Step::BlockedMove);
        return;
      case Step::BlockedMove:
        move_both(4000, 2000);
        if (servo_.position.Position > 0) servo_.plant->faults.blocked = true;
        if (servo_.status.Errorstop) next(Step::ShowError);
        return;
      case Step::ShowError: return;  // `run` shows the errors between two cycles
      case Step::Reset:
        servo_.reset.Execute = true;
        if (servo_.reset.Done) {
          servo_.reset.Execute = false;
          servo_.power.Enable = false;
          servo_.plant->faults.blocked = false;  // the controller is off: the load may be freed
          next(Step::PowerOnAgain);
        }
        return;
      case Step::PowerOnAgain:
        servo_.power.Enable = true;
        if (servo_.power.Status && servo_.status.StandStill) next(Step::LastMove);
        return;
      case Step::LastMove:
        if (move_both(0, 0)) next(Step::Finished);
        return;
      case Step::Finished:
      case Step::Failed: return;
    }
  }

  /// Prints the servo's records with their texts, which acknowledges them. The blocked load must
  /// have stopped the axis with its lag error.
  void show_errors(Controller& plc) {
    bool lag_error = false;
    for (const kvx10::host::AxisErrorText& error : read_error_texts(plc, servo_.structure)) {
      std::printf("          Servo     error %u\n", static_cast<unsigned>(error.number));
      for (const std::string& line : error.lines)
        std::printf("                    | %s\n", line.c_str());
      lag_error |= error.number == kvx10::ErrorCode::LagErrorStop;
    }
    step_ = lag_error ? Step::Reset : Step::Failed;
  }

  Machine machine_;
  Axis servo_{"Servo"};
  Axis conveyor_{"Conveyor"};
  Step step_ = Step::PowerOn;
};

}  // namespace

int main(int argc, char** argv) {
  Demo demo;
  return demo.run(argc > 1 ? argv[1] : "demo.csv");
}
