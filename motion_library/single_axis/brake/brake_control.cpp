// MC_QX_BrakeControl. Its roads:
//
//   engage, release        Check, Write, AwaitWrite
//   test parameters, configuration    Check, ReadMode, AwaitMode, Write, AwaitWrite
//   brake test             Check, Write, AwaitWrite, then ReadStatus, AwaitStatus and Pause in turn
//                          until the drive has ended the test
//   brake status           Check, ReadStatus, AwaitStatus

#include <kvx10/mc/brake.hpp>

#include "frame/block.hpp"
#include "single_axis/brake/brake_commands.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_BrakeControl_typ;

enum class State : std::uint8_t {
  Idle = 0,
  Write = 1,
  AwaitWrite = 2,
  ReadStatus = 3,
  AwaitStatus = 4,
  Pause = 5,  ///< Between two looks at a running test.
  Ended = 6,
  Check = 7,
  ReadMode = 8,
  AwaitMode = 9,
};

constexpr BlockKind<ListLock> kind{.id = FbId::BrakeControl, .finished = State::Ended};

using enum BrakeControlCommand;

constexpr std::uint8_t bits(BrakeControlCommand command) { return to_underlying(command); }

constexpr bool has(BrakeControlCommand command, BrakeControlCommand part) {
  return command != ReadStatus && (bits(command) & bits(part)) != 0;
}

constexpr float default_test_duration_s = 0.1f;
/// The REAL 0.0008 itself is accepted.
constexpr double shortest_test_duration_s = 0.0008f;
constexpr std::uint32_t test_poll_us = 50'000;

/// Bits of the drive's brake status word.
constexpr std::uint16_t released_bit = 1 << 2;
constexpr std::uint16_t test_running_bit = 1 << 3;
constexpr std::uint16_t test_failed_bit = 1 << 4;

/// Bit of the brake mode word that `BrakeTestParameters::TestModeFlag` sets.
constexpr std::uint16_t test_mode_bit = 1 << 9;

/// Products on which the block has no brake to work; 129 is a simulated drive.
constexpr bool has_no_brake(std::uint8_t product_type) {
  return is_one_of(product_type, 0, 2, 129);
}

/// The brake mode word, without the test's bit. Flags 3 to 8 mean nothing to the software drive.
std::uint16_t mode_word(const BrakeConfiguration& flags, bool software_drive) {
  const auto on = [](std::uint8_t flag) { return flag != 0; };
  const auto off = [](std::uint8_t flag) { return flag == 0; };
  const auto only_real = [software_drive](std::uint8_t flag) {
    return software_drive ? std::uint8_t{0} : flag;
  };
  const bool mode_bits[] = {
      on(flags.ConfigFlag1),
      off(flags.ConfigFlag2),
      off(only_real(flags.ConfigFlag3)),
      off(only_real(flags.ConfigFlag4)),
      on(only_real(flags.ConfigFlag7)),
      on(only_real(flags.ConfigFlag8)),
      off(only_real(flags.ConfigFlag5)),
      on(only_real(flags.ConfigFlag6)),
      on(flags.ConfigFlag9),
  };
  std::uint16_t word = 0;
  for (unsigned bit = 0; bit < std::size(mode_bits); ++bit) {
    if (mode_bits[bit]) word |= static_cast<std::uint16_t>(1U << bit);
  }
  return word;
}

/// The test's position error limit from [units] of the load to [drive units] of the motor. An
/// encoder group without its ratio counts as one revolution per load revolution.
float to_motor_units(float limit, const McObj& axis) {
  const EncoderGroup& encoder = axis.app->encoder;
  const float scaled = limit * static_cast<float>(axis.modulo.factor);
  if (encoder.units == 0 || encoder.revolutions == 0) return scaled;
  return scaled * (static_cast<float>(encoder.revolutions) / static_cast<float>(encoder.units));
}

/// The measured position error from [drive units] of the motor to [units] of the load.
float to_load_units(float measured, const McObj& axis) {
  const EncoderGroup& encoder = axis.app->encoder;
  const float factor = static_cast<float>(axis.modulo.factor);
  if (encoder.units == 0 || encoder.revolutions == 0) return measured / factor;
  return static_cast<float>(encoder.units) * measured /
         (static_cast<float>(encoder.revolutions) * factor);
}

bool is_known(BrakeControlCommand command) {
  return is_one_of(command, Engage, Release, WriteTestParameters, RunTest,
                   WriteParametersAndRunTest, WriteConfiguration,
                   WriteTestParametersAndConfiguration, ReadStatus);
}

bool test_parameters_valid(const BrakeTestParameters& test) {
  const double duration = test.TestDuration;
  return test.PositionErrorLimit >= 0 && test.TestTorque >= 0 &&
         !(duration > 0 && duration < shortest_test_duration_s);
}

ErrorCode state_refuses(BrakeControlCommand command, McAxisState state) {
  const bool refused = (is_one_of(command, Engage, Release) && state > McAxisState::StandStill) ||
                       (has(command, RunTest) && state != McAxisState::StandStill) ||
                       (has(command, WriteConfiguration) && state != McAxisState::Disabled);
  return refused ? ErrorCode::NotInThisState : ErrorCode::None;
}

Step start(Instance& fb, const McObj& axis) {
  fb.MeasuredError = 0;
  fb.BrakeStatusLatch = false;
  const BrakeControlCommand command = fb.Command;
  if (axis.is_virtual() || has_no_brake(axis.app->hardware.product_type)) {
    return fail(ErrorCode::NotForThisAxisType);
  }
  if (!is_known(command)) return fail(ErrorCode::InvalidInput);
  const bool tests = has(command, WriteTestParameters) || has(command, RunTest);
  if (axis.app->on_software_drive() && tests) return fail(ErrorCode::InvalidInput);
  if (has(command, WriteTestParameters) && !test_parameters_valid(fb.TestParameters)) {
    return fail(ErrorCode::InvalidInput);
  }
  if (const auto obstacle = fail_on(state_refuses(command, axis.state))) return *obstacle;
  fb.CommandValue = command;
  fb.TestParametersValue = fb.TestParameters;
  fb.BrakeConfigurationValue = fb.BrakeConfiguration;
  return go_to(State::Check);
}

Step choose_road(Instance& fb, const McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check(axis, Check::Initialised)) return *obstacle;
  fb.ModeWord = 0;
  const BrakeControlCommand command = fb.CommandValue;
  if (command == ReadStatus) return go_to(State::ReadStatus);
  // Writing both rebuilds the whole mode word, which then needs no reading.
  const bool keeps_mode_bits =
      is_one_of(command, WriteTestParameters, WriteParametersAndRunTest, WriteConfiguration);
  return go_to(keeps_mode_bits ? State::ReadMode : State::Write);
}

Step read_mode(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  list.read(ParId::BrakeMode, fb.ModeWord);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitMode) : retry();
}

void add_test_parameters(Instance& fb, ListWriter& list, const McObj& axis) {
  const BrakeTestParameters& test = fb.TestParametersValue;
  list.add(ParId::BrakeTestTorque, test.TestTorque);
  list.add(ParId::BrakeTestPositionErrorLimit, to_motor_units(test.PositionErrorLimit, axis));
  list.add(ParId::BrakeTestDuration,
           test.TestDuration == 0 ? default_test_duration_s : test.TestDuration);
  fb.ModeWord = static_cast<std::uint16_t>((fb.ModeWord & ~test_mode_bit) |
                                           (test.TestModeFlag ? test_mode_bit : 0));
}

void add_configuration(Instance& fb, ListWriter& list, const McObj& axis) {
  const BrakeConfiguration& flags = fb.BrakeConfigurationValue;
  const bool software_drive = axis.app->on_software_drive();
  if (!software_drive) list.add(ParId::BrakeMonitoringFilterTime, flags.FilterTime);
  fb.ModeWord =
      static_cast<std::uint16_t>((fb.ModeWord & test_mode_bit) | mode_word(flags, software_drive));
}

Step write(Instance& fb, McObj& axis) {
  const BrakeControlCommand command = fb.CommandValue;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  if (has(command, WriteTestParameters)) add_test_parameters(fb, list, axis);
  if (has(command, WriteConfiguration)) add_configuration(fb, list, axis);
  if (has(command, WriteTestParameters) || has(command, WriteConfiguration)) {
    list.add(ParId::BrakeMode, fb.ModeWord);
  }
  if (command == Engage) list.add(ParId::BrakeCommand, BrakeOrder::Engage);
  if (command == Release) list.add(ParId::BrakeCommand, BrakeOrder::Release);
  if (has(command, RunTest)) list.add(ParId::BrakeCommand, BrakeOrder::StartTest);
  if (!list.send(kind.id, {.library = true})) return retry();
  if (has(command, RunTest)) {
    axis.pending_state = McAxisState::BrakeTest;
    axis.last.fb = kind.id;
  }
  return next_call(State::AwaitWrite);
}

Step after_write(Instance& fb, McObj& axis) {
  if (axis.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
  if (axis.state == McAxisState::Stopping) return fail(ErrorCode::AbortedByOtherBlock);
  if (!has(fb.CommandValue, RunTest)) return done();
  axis.set_state(McAxisState::BrakeTest);
  axis.owner.fb = kind.id;
  axis.pending_state = McAxisState::StandStill;
  return go_to(State::ReadStatus);
}

Step await_write(Instance& fb, McObj& axis) {
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return after_write(fb, axis);
    default: return fail(ErrorCode::DriveError);
  }
}

Step read_status(Instance& fb, McObj& axis) {
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  // The status has 32 bits, of which the brake uses the low ones.
  list.read(ParId::BrakeStatus, axis.service_cell);
  if (fb.CommandValue != ReadStatus) list.read(ParId::BrakeTestPositionError, fb.MeasuredError);
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitStatus) : retry();
}

/// A brake test that has ended, well or not, gives the axis back. Called under the axis's lock.
void end_test(McObj& axis) {
  if (axis.pending_state == McAxisState::StandStill && axis.state == McAxisState::BrakeTest) {
    axis.set_state(McAxisState::StandStill);
  }
}

Step status_read(Instance& fb, McObj& axis) {
  fb.StatusWord = load_le<std::uint16_t>(axis.service_cell);
  if (fb.CommandValue == ReadStatus) {
    fb.BrakeStatusLatch = (fb.StatusWord & released_bit) != 0;
    return done();
  }
  if ((fb.StatusWord & test_running_bit) != 0) {
    fb.StartTick = nc_list_of(axis).ticks;
    return next_call(State::Pause);
  }
  end_test(axis);
  return (fb.StatusWord & test_failed_bit) != 0 ? fail(ErrorCode::BrakeTestFailed) : done();
}

Step await_status(Instance& fb, McObj& axis) {
  // Taken before the poll, which gives the list back once it has ended: a result seen without
  // the lock could not wait for it.
  const McObjLock lock{axis};
  if (!lock) return retry();
  switch (poll_list(axis, fb.ListKey)) {
    case Transfer::Running: return stay();
    case Transfer::Done: return status_read(fb, axis);
    default: end_test(axis); return fail(ErrorCode::ParListTransferFailed);
  }
}

Step pause(const Instance& fb, const McObj& axis) {
  const NcList& nc = nc_list_of(axis);
  return nc.ticks - fb.StartTick > test_poll_us / nc.tick_us ? go_to(State::ReadStatus) : stay();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Check: return choose_road(fb, axis);
    case State::ReadMode: return read_mode(fb, axis);
    case State::AwaitMode:
      return await_list(axis, fb.ListKey, go_to(State::Write),
                        fail(ErrorCode::ParListTransferFailed),
                        fail(ErrorCode::ParListTransferFailed));
    case State::Write: return write(fb, axis);
    case State::AwaitWrite: return await_write(fb, axis);
    case State::ReadStatus: return read_status(fb, axis);
    case State::AwaitStatus: return await_status(fb, axis);
    case State::Pause: return pause(fb, axis);
    default: return idle();
  }
}

void show_results(Instance& fb) {
  // What a run has read is shown until its `Execute` falls.
  if (is_in(fb, CommonState::Idle)) {
    fb.MeasuredError = 0;
    fb.BrakeStatusLatch = false;
  }
  fb.BrakeStatus = fb.BrakeStatusLatch;
  const McObj* axis = stored_axis(fb);
  if (!fb.Done || axis == nullptr) return;
  fb.PositionError = to_load_units(fb.MeasuredError, *axis);
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_BrakeControl(MC_QX_BrakeControl_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  show_results(*fb);
}
