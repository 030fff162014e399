// A small machine on the three modules: a servo axis on the software drive with a motor behind it,
// and a conveyor on a POWERLINK drive. The program powers both, homes the servo against its
// reference switch and the conveyor where it stands, makes a few moves, blocks the servo's load
// to provoke a lag error, shows that error with its text, resets, powers on again and makes a last
// move. Every change of an axis's state is printed, and every cycle of the servo axis goes to a
// CSV file.
//
//     demo [file.csv]
//
// The exit status is 0 only if everything went as planned.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/mc.hpp>

using namespace std::chrono_literals;
using kvx10::host::Controller;
using kvx10::host::Machine;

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
    std::strcpy(error.DataObjectName, "$$DgxEtxEn");  // the English texts that the manager has
    power.Axis = home.Axis = move.Axis = reset.Axis = status.Axis = position.Axis = speed.Axis =
        error.Axis = &structure;
    status.Enable = position.Enable = speed.Enable = error.Enable = true;
    error.DataAddress = text;
    error.DataLength = sizeof text;
  }

  void call_blocks() {
    MC_Power(&power);
    MC_Home(&home);
    MC_MoveAbsolute(&move);
    MC_Reset(&reset);
    MC_ReadStatus(&status);
    MC_ReadActualPosition(&position);
    MC_ReadActualVelocity(&speed);
    MC_ReadAxisError(&error);
  }

  /// Prints the state when it has changed.
  void report_state(double seconds) {
    const std::string now = state_name(status);
    if (now == last_state) return;
    std::printf("%8.3f s  %-9s %-16s at %9.1f units\n", seconds, name, now.c_str(),
                double{position.Position});
    last_state = now;
  }

  /// `MC_Power` also reports the error that switched the controller off.
  [[nodiscard]] bool failed(bool error_expected) const {
    return (power.Error && !error_expected) || home.Error || reset.Error;
  }

  const char* name;
  KVX10AXIS_typ structure{};
  MC_Power_typ power{};
  MC_Home_typ home{};
  MC_MoveAbsolute_typ move{};
  MC_Reset_typ reset{};
  MC_ReadStatus_typ status{};
  MC_ReadActualPosition_typ position{};
  MC_ReadActualVelocity_typ speed{};
  MC_ReadAxisError_typ error{};
  char text[160]{};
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
  explicit Demo(const char* csv_name) : csv_{csv_name} {
    // The reference switch lies between 500 and 600 units; homing searches upwards for it.
    kvx10::host::Mechanics mechanics;
    mechanics.start_position = 100;
    mechanics.reference_switch = kvx10::host::Zone{500, 600};
    plant_ = std::make_shared<kvx10::host::ServoPlant>(mechanics);

    machine_.add_axis("Servo", servo_.structure)
        .on_software_drive(1)
        .with_plant(plant_)
        .with_parameters([](KVX10AXIS_typ& axis) {
          axis.limits.jolt_time = 0.02F;
          axis.homing.search_speed = 2000;
          axis.homing.trigger_speed = 200;
          axis.homing.acceleration = 20000;
        });
    machine_.add_axis("Conveyor", conveyor_.structure).on_powerlink(1);
    csv_ << "time_s,set_position,actual_position,speed,state\n";
  }

  int run() {
    Controller plc{machine_};
    plc.add_program(kvx10::host::TaskClass{1}, [&] { cycle(plc); });
    plc.run_until([&] { return step_ == Step::Finished || step_ == Step::Failed; }, 60s);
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
    sample_servo(plc);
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
        servo_.structure.message.text.columns = 80;  // the line length of error texts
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
        if (servo_.position.Position > 0) plant_->faults.blocked = true;
        if (servo_.status.Errorstop) next(Step::ShowError);
        return;
      case Step::ShowError:
        if (!show_errors()) return;
        // The blocked load must have stopped the axis with its lag error.
        next(lag_error_shown_ ? Step::Reset : Step::Failed);
        return;
      case Step::Reset:
        servo_.reset.Execute = true;
        if (servo_.reset.Done) {
          servo_.reset.Execute = false;
          servo_.power.Enable = false;
          plant_->faults.blocked = false;  // the controller is off: the load may be freed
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

  /// The text comes in lines of `columns` characters, padded with blanks.
  void print_text(kvx10::ErrorCode number) const {
    const std::size_t columns = servo_.structure.message.text.columns;
    const std::string text{servo_.text, strnlen(servo_.text, sizeof servo_.text)};
    std::printf("          Servo     error %u\n", static_cast<unsigned>(number));
    for (std::size_t line = 0; line < text.size(); line += columns) {
      const std::string part = text.substr(line, columns);
      std::printf("                    | %s\n",
                  part.substr(0, part.find_last_not_of(' ') + 1).c_str());
    }
  }

  /// Prints the servo's records one by one, acknowledging each; true when none is left.
  bool show_errors() {
    MC_ReadAxisError_typ& error = servo_.error;
    if (error.Acknowledge) {
      error.Acknowledge = false;  // the next call shows the next record
      return false;
    }
    if (!error.Valid) return false;
    if (error.AxisErrorCount == 0) return true;
    print_text(error.AxisErrorID);
    if (error.AxisErrorID == kvx10::ErrorCode::LagErrorStop) lag_error_shown_ = true;
    error.Acknowledge = true;
    return false;
  }

  void sample_servo(const Controller& plc) {
    set_read_.Enable = actual_read_.Enable = true;
    MC_QX_CyclicRead(&set_read_);
    MC_QX_CyclicRead(&actual_read_);
    csv_ << seconds(plc) << ',' << set_position_ << ',' << actual_position_ << ','
         << servo_.speed.Velocity << ',' << servo_.last_state << '\n';
  }

  Machine machine_;
  std::shared_ptr<kvx10::host::ServoPlant> plant_;
  Axis servo_{"Servo"};
  Axis conveyor_{"Conveyor"};
  std::int32_t set_position_ = 0;
  std::int32_t actual_position_ = 0;
  MC_QX_CyclicRead_typ set_read_{.Axis = &servo_.structure,
                                 .ParID = kvx10::ParId::SetPosition,
                                 .DataAddress = &set_position_,
                                 .DataType = kvx10::ParType::I4};
  MC_QX_CyclicRead_typ actual_read_{.Axis = &servo_.structure,
                                    .ParID = kvx10::ParId::ActualPosition,
                                    .DataAddress = &actual_position_,
                                    .DataType = kvx10::ParType::I4};
  std::ofstream csv_;
  Step step_ = Step::PowerOn;
  bool lag_error_shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Demo demo{argc > 1 ? argv[1] : "demo.csv"};
  return demo.run();
}
