// Runs the random application on a fresh controller with two axes on software drives and a virtual
// axis, from two task classes, and then asks of every axis that it can be reset and moved.
//
// CI runs the seeds below for a few thousand cycles, under the sanitizers as well.
// KVX10_RANDOM_SEED replays one seed, KVX10_RANDOM_CYCLES sets the length of each run.

#include "sweeps/random_application.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>

#include "sweeps/sweep_rig.hpp"

namespace kvx10::test {
namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;

constexpr host::TaskClass fast_class{1};
constexpr host::TaskClass slow_class{2};
constexpr std::uint32_t units = 10;  ///< Drive units to the unit.

/// The PLCopen parameters that the application may change, and that are put back afterwards.
constexpr Parameter restored[] = {
    Parameter::PositiveSoftwareLimit,
    Parameter::NegativeSoftwareLimit,
    Parameter::MaxPositionLag,
    Parameter::MaxVelocity,
    Parameter::MaxAcceleration,
    Parameter::MaxDeceleration,
    Parameter::PositiveVelocity,
    Parameter::NegativeVelocity,
    Parameter::PositiveAcceleration,
    Parameter::PositiveDeceleration,
    Parameter::NegativeAcceleration,
    Parameter::NegativeDeceleration,
    Parameter::LimitSet,
    Parameter::StopSetting,
    Parameter::IgnoreSoftwareLimits,
};

class RandomApplication {
 public:
  explicit RandomApplication(unsigned seed) : seed_{seed} {
    machine_.add_axis("First", axes_[0]).on_software_drive(1).with_period(0, units);
    machine_.add_axis("Second", axes_[1]).on_software_drive(2).with_period(0, units);
    machine_.add_virtual_axis("Virtual", axes_[2]).on_software_drive(1).with_period(0, units);
    machine_.add_task_class(slow_class, 4ms);
    plc_.emplace(machine_);
    EXPECT_TRUE(plc_->run_until_axes_ready()) << plc_->log_text();
    const auto initialised = [this] {
      return std::ranges::all_of(axes_, [](const KVX10AXIS_typ& axis) {
        return axis.plcopen_state != PlcopenState::Unknown;
      });
    };
    EXPECT_TRUE(plc_->run_until(initialised, 10s));
  }

  /// Runs so many NC cycles of random calls, then winds the blocks down. Returns a digest of what
  /// the axes showed in every cycle.
  std::uint64_t run(unsigned cycles) {
    remember_parameters();
    std::uint64_t digest = 0;
    const auto observer = plc_->add_observer(fast_class, [&] { digest = fold(digest); });
    start_programs();
    plc_->run_cycles(cycles);
    drawing_ = false;
    for (auto& instance : instances_) instance.instance->release();
    // As an application does, the blocks are called until they have ended: a stop with a small
    // deceleration that the application drew may take far longer than a few seconds.
    plc_->run_for(2s);
    (void)plc_->run_until([&] { return std::ranges::none_of(instances_, is_busy); }, 120s);
    plc_->run_for(100ms);  // A block that has just ended gives its axis back in its next call.
    for (const platform::ProgramId program : programs_) plc_->remove_program(program);
    plc_->remove_program(observer);
    for (const Entry& entry : instances_) {
      busy_instances += entry.instance->was_busy ? 1 : 0;
      failed_instances += entry.instance->failed ? 1 : 0;
    }
    // The instances stay: an axis may keep a record that lies in one of their buffers.
    return digest;
  }

  /// Puts back the parameters and the override, and moves every axis.
  void expect_every_axis_usable() {
    for (KVX10AXIS_typ& axis : axes_) {
      const std::string name = axis.identity.name;
      std::string problem = recover(axis);
      if (!problem.empty()) findings.push_back(name + ": " + problem);
    }
  }

  std::vector<std::string> findings;
  int busy_instances = 0;
  int failed_instances = 0;

 private:
  struct Entry {
    host::TaskClass task_class;
    std::unique_ptr<Instance> instance;
    bool called;
  };
  static bool is_busy(const Entry& entry) { return entry.instance->busy(); }

  /// KVX10_RANDOM_BLOCKS, a list of names split by commas, narrows a failure down to a few blocks.
  /// The others draw their inputs all the same, so that the chosen ones draw what they drew before.
  static bool chosen(const BlockRow& row) {
    const char* names = std::getenv("KVX10_RANDOM_BLOCKS");
    if (names == nullptr) return true;
    const std::string list = std::string{","} + names + ",";
    return list.find(std::string{","} + row.name + ",") != std::string::npos;
  }

  void start_programs() {
    std::mt19937 setup{seed_};
    for (const BlockRow& row : every_block()) {
      for (const host::TaskClass task_class : {fast_class, slow_class}) {
        instances_.push_back({task_class, row.make(), chosen(row)});
        Instance& instance = *instances_.back().instance;
        Inputs inputs{setup, axis_pointers_, instance.buffer()};
        instance.draw(inputs);
      }
    }
    for (const host::TaskClass task_class : {fast_class, slow_class}) {
      auto random = std::make_shared<std::mt19937>(seed_ * 7919 + task_class.number);
      programs_.push_back(plc_->add_program(task_class, [this, task_class, random] {
        for (Entry& entry : instances_) {
          if (entry.task_class != task_class) continue;
          Instance& instance = *entry.instance;
          Inputs inputs{*random, axis_pointers_, instance.buffer()};
          if (drawing_ && inputs.chance(0.05)) instance.draw(inputs);
          if (entry.called) instance.call();
        }
      }));
    }
  }

  std::uint64_t fold(std::uint64_t digest) const {
    for (const KVX10AXIS_typ& axis : axes_) {
      const std::uint64_t values[] = {to_underlying(axis.plcopen_state),
                                      static_cast<std::uint32_t>(axis.monitor.position),
                                      std::bit_cast<std::uint32_t>(axis.monitor.speed),
                                      to_underlying(axis.message.current.number)};
      for (const std::uint64_t value : values) digest = (digest ^ value) * 0x100000001B3ULL;
    }
    return digest;
  }

  template <class Fb>
  Outcome execute(void (*block)(Fb*), Fb fb, host::Duration timeout = 10s) {
    auto instance = std::make_shared<Fb>(fb);
    const auto program = plc_->add_program(fast_class, [=] { block(instance.get()); });
    const bool ended =
        plc_->run_until([&] { return Outcome::of(*instance) != Outcome::none(); }, timeout);
    const Outcome outcome = ended ? Outcome::of(*instance) : Outcome::none();
    // A few calls with the input fallen let the block end as an application would.
    if constexpr (requires { instance->Execute; }) instance->Execute = false;
    plc_->run_cycles(3);
    plc_->remove_program(program);
    return outcome;
  }

  /// Not a number when the axis has no such parameter.
  float read_parameter(KVX10AXIS_typ& axis, Parameter number) {
    MC_ReadParameter_typ read{.Axis = &axis, .ParameterNumber = number, .Enable = true};
    const auto program = plc_->add_program(fast_class, [&] { MC_ReadParameter(&read); });
    const bool valid = plc_->run_until([&] { return read.Valid || read.Error; }, 10s) && read.Valid;
    const float value = valid ? read.Value : NAN;
    read.Enable = false;
    plc_->run_cycles(3);
    plc_->remove_program(program);
    return value;
  }

  void remember_parameters() {
    for (std::size_t a = 0; a < axes_.size(); ++a) {
      for (std::size_t p = 0; p < std::size(restored); ++p) {
        saved_[a][p] = read_parameter(axes_[a], restored[p]);
      }
    }
  }

  std::string put_back_parameters(KVX10AXIS_typ& axis) {
    std::string refused;
    const std::size_t a = static_cast<std::size_t>(&axis - axes_.data());
    for (std::size_t p = 0; p < std::size(restored); ++p) {
      if (std::isnan(saved_[a][p])) continue;
      const MC_WriteParameter_typ write{
          .Axis = &axis, .ParameterNumber = restored[p], .Value = saved_[a][p], .Execute = true};
      if (const Outcome written = execute(MC_WriteParameter, write); written != Outcome::done()) {
        refused = "parameter " + std::to_string(to_underlying(restored[p])) + " = " +
                  std::to_string(saved_[a][p]) + " cannot be put back: " + to_string(written);
      }
    }
    return refused;
  }

  std::string recover(KVX10AXIS_typ& axis) {
    // A movement that the application started runs on without its block: stop it first. With the
    // application's deceleration that can take a minute.
    (void)execute(MC_Stop, {.Axis = &axis, .Execute = true}, 120s);
    bool reset = false;
    Outcome outcome;
    for (int attempt = 0; attempt < 5 && !reset; ++attempt) {
      outcome = execute(MC_Reset, {.Axis = &axis, .Execute = true});
      reset = outcome == Outcome::done();
    }
    if (!reset) {
      std::ostringstream what;
      what << "MC_Reset does not succeed: " << outcome << " network "
           << int{axis.network.initialised} << " phase " << int{to_underlying(axis.network.phase)}
           << " state " << int{to_underlying(axis.plcopen_state)} << " movement "
           << to_underlying(axis.movement.state) << "/" << to_underlying(axis.movement.detail)
           << " error " << to_underlying(axis.message.current.number) << " errors "
           << int{axis.message.error_count};
      return what.str();
    }
    const Outcome units_back =
        execute(MC_QX_InitModPos, {.Axis = &axis, .Period = 0, .Factor = units, .Execute = true});
    if (units_back != Outcome::done()) {
      return "its units cannot be put back in state " +
             std::to_string(to_underlying(axis.plcopen_state)) + " with movement " +
             std::to_string(to_underlying(axis.movement.state)) + "/" +
             std::to_string(to_underlying(axis.movement.detail)) + ": " + to_string(units_back);
    }
    // Two rounds: a limit may be refused while its partner still holds the application's value.
    std::string refused;
    for (int round = 0; round < 2; ++round) refused = put_back_parameters(axis);
    if (!refused.empty()) return refused;
    auto override = std::make_shared<MC_SetOverride_typ>(
        MC_SetOverride_typ{.Axis = &axis, .VelFactor = 1, .AccFactor = 1, .Enable = true});
    programs_.push_back(
        plc_->add_program(fast_class, [override] { MC_SetOverride(override.get()); }));
    auto power = std::make_shared<MC_Power_typ>(MC_Power_typ{.Axis = &axis});
    programs_.push_back(plc_->add_program(fast_class, [power] { MC_Power(power.get()); }));
    plc_->run_for(100ms);
    power->Enable = true;
    if (!plc_->run_until([&] { return power->Status || power->Error; }, 10s) || !power->Status) {
      return "cannot be powered (error " + std::to_string(to_underlying(power->ErrorID)) + ")";
    }
    const Outcome homed = execute(
        MC_Home, {.Axis = &axis, .Position = 0, .HomingMode = HomingMode::Direct, .Execute = true});
    if (homed != Outcome::done()) return "cannot be homed: " + to_string(homed);
    const Outcome moved = execute(MC_MoveAbsolute, {.Axis = &axis,
                                                    .Position = 10,
                                                    .Velocity = 100,
                                                    .Acceleration = 1000,
                                                    .Deceleration = 1000,
                                                    .Execute = true});
    if (moved != Outcome::done()) return "cannot be moved: " + to_string(moved);
    return {};
  }

  static std::string to_string(Outcome outcome) {
    std::ostringstream text;
    text << outcome;
    return text.str();
  }

  unsigned seed_;
  host::Machine machine_{.cycle = 1ms};
  std::array<KVX10AXIS_typ, 3> axes_{};
  std::array<KVX10AXIS_typ*, 3> axis_pointers_{&axes_[0], &axes_[1], &axes_[2]};
  std::vector<Entry> instances_;  ///< Outlive the controller, which may point into them.
  std::optional<host::Controller> plc_;
  std::vector<platform::ProgramId> programs_;
  bool drawing_ = true;
  std::array<std::array<float, std::size(restored)>, 3> saved_{};
};

std::vector<unsigned> seeds() {
  const unsigned only = from_environment("KVX10_RANDOM_SEED", 0);
  if (only != 0) return {only};
  return {1, 2, 3, 37};  // 37: a stop with a small deceleration outlasts the wind-down.
}

struct RandomRun : testing::TestWithParam<unsigned> {};

TEST_P(RandomRun, LeavesEveryAxisUsable) {
  RandomApplication application{GetParam()};
  application.run(from_environment("KVX10_RANDOM_CYCLES", 3000));
  application.expect_every_axis_usable();
  RecordProperty("instances_busy", application.busy_instances);
  RecordProperty("instances_failed", application.failed_instances);
  EXPECT_THAT(application.findings, IsEmpty()) << "seed " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomRun, testing::ValuesIn(seeds()));

TEST(RandomApplicationReplay, TheSameSeedGivesTheSameRun) {
  const auto digest = [] { return RandomApplication{5}.run(500); };
  EXPECT_EQ(digest(), digest());
}

}  // namespace
}  // namespace kvx10::test
