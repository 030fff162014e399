/*
 * Turns each kind of setup into two parameter lists: the writes that start it on the drive, and
 * the reads that fetch its results. Starting values come from the setup area, and the start
 * command closes the list. Results go into the controller group or back into the setup area, and
 * some kinds have none. For a controller setup, the sub-mode bits decide which results are read.
 * SetupFields hides which part of the setup area belongs to the running kind, so its users can
 * report progress and outcome without a switch of their own.
 */
#include "core/commands/setup_kinds.hpp"

#include "core/commands/input_bits.hpp"
#include "core/commands/parameter_groups.hpp"

namespace kvx10::nc {
namespace {

// The drive's names for what it is to identify.
enum class Identification : std::uint8_t { Motor = 10, Controller = 30 };
enum class MotorType : std::uint16_t { Induction = 1, Synchronous = 2 };

/// The bits of a controller setup's sub-mode.
enum class Tuning : std::uint16_t {
  // The sub-mode is the sum of these bits: 0x280, for example, is 0x080 + 0x200 and stands for
  // Filter1 and Filter3.
  Position = 0x001,
  Speed = 0x002,
  FeedForward = 0x020,
  Filter1 = 0x080,
  Filter2 = 0x100,
  Filter3 = 0x200,
};

/// These sub-modes only test the controller, and so have no results.
constexpr bool is_test(std::uint16_t sub_mode) { return is_one_of(sub_mode, 31, 0x4001, 0x4002); }

/// A 0 leaves the value for the drive to find.
template <class T>
void add_if_given(InternalParList& list, ParId par_id, T value) {
  // Compares with the value-initialised T, so one template serves integers and floats. A caller
  // cannot send a deliberate 0 this way; a parameter for which 0 is meaningful has to go through
  // `list.add`.
  if (value != T{}) list.add(par_id, value);
}

// Widens the 16-bit sub-mode to 32 bits before it reaches the list, so that every kind of setup
// sends it in the same width.
void add_sub_mode(InternalParList& list, std::uint32_t sub_mode) {
  list.add(ParId::SetupSubMode, sub_mode);
}

// Sends every limit and signal value as it stands. Unlike in the motor setups, a 0 is not left out
// here but reaches the drive.
void init_setup_regler_parameter(InternalParList& list, const ControllerSetup& setup) {
  list.add(ParId::SetupMode, Identification::Controller);
  // Only the exact value 1 switches an option on. An option byte of 2 gives a clear bit, just as 0
  // does.
  list.add(ParId::TuningOptions,
           std::uint32_t{bits_of({setup.options[0] == 1, setup.options[1] == 1})});
  add_sub_mode(list, setup.sub_mode);
  list.add(ParId::TuningMaxCurrentPercent, setup.maximum_current_percent);
  list.add(ParId::TuningMaxSpeedPercent, setup.maximum_speed_percent);
  list.add(ParId::TuningMaxDistance, setup.maximum_distance);
  list.add(ParId::TuningMaxLagError, setup.maximum_lag_error);
  list.add(ParId::TuningGainPercent, setup.gain_percent);
  list.add(ParId::TuningSignalOrder, setup.signal_order);
  list.add(ParId::TuningMaxGain, setup.maximum_gain);
  list.add(ParId::TuningAcceleration, setup.acceleration);
  list.add(ParId::SetupSignalType, setup.signal_type);
  list.add(ParId::SetupSignalStartFrequency, setup.signal_start_frequency);
  list.add(ParId::SetupSignalStopFrequency, setup.signal_stop_frequency);
  list.add(ParId::SetupSignalDuration, setup.signal_duration);
  // The overrides are touched only when the setup needs them. They go into the list ahead of the
  // start command, which add_setup_parameters appends last, so they are already at full when the
  // setup begins.
  if (needs_full_override(setup))
    list.add(ParId::Override, Override{Override::full, Override::full});
}

// The common beginning of the two setups that identify a whole motor. Phasing and current ripple
// use the same setup mode, but send their sub-mode once and no motor type.
void add_motor_head(InternalParList& list, std::uint16_t sub_mode, MotorType type) {
  list.add(ParId::SetupMode, Identification::Motor);
  // The sub-mode is written twice, first 0 and then the wanted one. The order matters, as the
  // later entry is the one that remains in force.
  add_sub_mode(list, 0);
  add_sub_mode(list, sub_mode);
  list.add(ParId::SetupMotorType, type);
}

// Works for any setup structure that has these four members. All four are optional, so a structure
// that is 0 throughout adds nothing to the list.
template <class MotorSetup>
void add_motor_tail(InternalParList& list, const MotorSetup& setup) {
  add_if_given(list, ParId::SetupMotorLineCrossSection, setup.line_cross_section);
  add_if_given(list, ParId::SetupMotorPhase, setup.phase);
  add_if_given(list, ParId::SetupInverterGain, setup.inverter_amplification);
  add_if_given(list, ParId::SetupInverterExponent, setup.inverter_exponent);
}

// The rated values, the power factor and the tripping time always go out, even as 0. Everything
// after them is sent only if it has been filled in.
void init_setup_motor_asynchron_parameter(InternalParList& list, const InductionMotorSetup& setup) {
  add_motor_head(list, setup.sub_mode, MotorType::Induction);
  list.add(ParId::SetupMotorRatedVoltage, setup.rated_voltage);
  list.add(ParId::SetupMotorRatedCurrent, setup.rated_current);
  list.add(ParId::SetupMotorRatedSpeed, setup.rated_speed);
  list.add(ParId::SetupMotorRatedFrequency, setup.rated_frequency);
  list.add(ParId::SetupMotorPowerFactor, setup.power_factor);
  list.add(ParId::SetupMotorTrippingTime, setup.thermal_tripping_time);
  // For an induction motor the pole pairs may be left open, while the synchronous setup always
  // sends them.
  add_if_given(list, ParId::SetupMotorPolePairs, setup.pole_pairs);
  add_if_given(list, ParId::SetupMotorVoltageConstant, setup.voltage_constant);
  add_if_given(list, ParId::SetupMotorMaxSpeed, setup.maximum_speed);
  add_if_given(list, ParId::SetupMotorStallTorque, setup.stall_torque);
  add_if_given(list, ParId::SetupMotorRatedTorque, setup.rated_torque);
  add_if_given(list, ParId::SetupMotorPeakTorque, setup.peak_torque);
  add_if_given(list, ParId::SetupMotorTorqueConstant, setup.torque_constant);
  add_if_given(list, ParId::SetupMotorStallCurrent, setup.stall_current);
  add_if_given(list, ParId::SetupMotorPeakCurrent, setup.peak_current);
  add_if_given(list, ParId::SetupMotorMagnetizingCurrent, setup.magnetizing_current);
  add_motor_tail(list, setup);
}

// Pole pairs, rated torque, peak torque and peak current are optional for an induction motor but
// always sent here. A 0 in one of them therefore reaches the drive as a 0.
void init_setup_motor_synchron_parameter(InternalParList& list,
                                         const SynchronousMotorSetup& setup) {
  add_motor_head(list, setup.sub_mode, MotorType::Synchronous);
  list.add(ParId::SetupMotorPolePairs, setup.pole_pairs);
  list.add(ParId::SetupMotorRatedVoltage, setup.rated_voltage);
  list.add(ParId::SetupMotorRatedCurrent, setup.rated_current);
  list.add(ParId::SetupMotorRatedSpeed, setup.rated_speed);
  list.add(ParId::SetupMotorRatedTorque, setup.rated_torque);
  list.add(ParId::SetupMotorPeakTorque, setup.peak_torque);
  list.add(ParId::SetupMotorPeakCurrent, setup.peak_current);
  list.add(ParId::SetupMotorTrippingTime, setup.thermal_tripping_time);
  add_if_given(list, ParId::SetupMotorVoltageConstant, setup.voltage_constant);
  add_if_given(list, ParId::SetupMotorMaxSpeed, setup.maximum_speed);
  add_if_given(list, ParId::SetupMotorStallTorque, setup.stall_torque);
  add_if_given(list, ParId::SetupMotorTorqueConstant, setup.torque_constant);
  add_if_given(list, ParId::SetupMotorStallCurrent, setup.stall_current);
  add_motor_tail(list, setup);
}

// Current and time are sent unconditionally. The commutation offset and pole pairs in the same
// structure are results and are not sent.
void init_setup_motor_phasing_parameters(InternalParList& list, const MotorPhasingSetup& setup) {
  list.add(ParId::SetupMode, Identification::Motor);
  add_sub_mode(list, setup.sub_mode);
  list.add(ParId::PhasingCurrent, setup.current);
  list.add(ParId::PhasingTime, setup.time);
}

// Speed and reference system always go out, the position offset only if it is not 0.
// add_setup_results appends no reads for this kind.
void init_setup_isq_ripple_parameter(InternalParList& list, const CurrentRippleSetup& setup) {
  list.add(ParId::SetupMode, Identification::Motor);
  add_sub_mode(list, setup.sub_mode);
  list.add(ParId::SetupSpeed, setup.speed);
  list.add(ParId::RippleReferenceSystem, setup.reference_system);
  add_if_given(list, ParId::RipplePositionOffset, setup.position_offset);
}

// The targets of the reads are members of the axis structure itself. `number` indexes both the
// filter array and the parameter IDs, so it has to stay below the number of current filters.
void init_read_controller_isq_filter(InternalParList& list, ControllerGroup& controller,
                                     unsigned number) {
  CurrentFilter& filter = controller.current_filters[number];
  const CurrentFilterParIds ids = current_filter_par_ids(number);
  list.add_read(ids.type, filter.type);
  // The ID tables set the number of reads, so the arrays in the filter must be at least as long as
  // they are.
  for (std::size_t i = 0; i < ids.coefficients.size(); ++i) {
    list.add_read(ids.coefficients[i], filter.coefficients[i]);
  }
  for (std::size_t i = 0; i < ids.settings.size(); ++i) {
    list.add_read(ids.settings[i], filter.settings[i]);
  }
}

void init_read_controller_ff(InternalParList& list, ControllerGroup& controller) {
  FeedForward& values = controller.feed_forward;
  list.add_read(ParId::FeedForwardInertia, values.inertia);
  list.add_read(ParId::FeedForwardSpeedTorqueFactor, values.speed_torque_factor);
  list.add_read(ParId::FeedForwardLoadTorque, values.load_torque);
  list.add_read(ParId::FeedForwardNegativeTorque, values.negative_torque);
  list.add_read(ParId::FeedForwardPositiveTorque, values.positive_torque);
  list.add_read(ParId::FeedForwardAccelerationFilterTime, values.acceleration_filter_time);
  // These two belong to the position controller, yet are read with the feed-forward.
  // init_read_controller_position reads them as well, so a change to either has to consider both
  // lists.
  list.add_read(ParId::PredictionTime, controller.position.prediction_time);
  list.add_read(ParId::TotalDelayTime, controller.position.total_delay);
}

void init_read_controller_speed(InternalParList& list, ControllerGroup& controller) {
  list.add_read(ParId::SpeedGain, controller.speed.gain);
  list.add_read(ParId::SpeedFilterTime, controller.speed.filter_time);
  list.add_read(ParId::SpeedIntegralTime, controller.speed.integral_time);
  // Reads all the filters whichever filter bits are set. That is why the caller can return after
  // the speed branch without looking at those bits.
  for (unsigned i = 0; i < std::size(controller.current_filters); ++i) {
    init_read_controller_isq_filter(list, controller, i);
  }
}

void init_read_controller_position(InternalParList& list, PositionController& position) {
  list.add_read(ParId::MaxIntegralAction, position.maximum_integral_action);
  list.add_read(ParId::PositionGain, position.gain);
  list.add_read(ParId::MaxProportionalAction, position.maximum_proportional_action);
  list.add_read(ParId::TotalDelayTime, position.total_delay);
  list.add_read(ParId::PredictionTime, position.prediction_time);
  list.add_read(ParId::PositionIntegralTime, position.integral_time);
}

// Feed-forward, speed and position exclude each other in this order of precedence, while the
// filter bits add up. With 0x022 only the feed-forward values are read, although the speed bit is
// set too. With 0x180 the reads are the mode, filter 0 and filter 1.
void init_setup_regler_read_parameter(InternalParList& list, ControllerGroup& controller,
                                      std::uint16_t sub_mode) {
  // Has to come before the bits are decoded, as the test sub-modes contain tuning bits by
  // coincidence: 31 is 0x1F and would pass for Speed, and 0x4001 would pass for Position.
  if (is_test(sub_mode)) return;
  const auto tuned = Flags<Tuning>::from_word(sub_mode);
  // Read for every sub-mode that is not a test, even if none of the bits below is set.
  list.add_read(ParId::ControllerMode, controller.mode);
  if (tuned.has(Tuning::FeedForward)) return init_read_controller_ff(list, controller);
  if (tuned.has(Tuning::Speed)) return init_read_controller_speed(list, controller);
  if (tuned.has(Tuning::Position)) return init_read_controller_position(list, controller.position);
  if (tuned.has(Tuning::Filter1)) init_read_controller_isq_filter(list, controller, 0);
  if (tuned.has(Tuning::Filter2)) init_read_controller_isq_filter(list, controller, 1);
  if (tuned.has(Tuning::Filter3)) init_read_controller_isq_filter(list, controller, 2);
}

// These results return to the setup structure that also held the inputs, not to the controller
// group.
void init_setup_motor_phasing_read_parameter(InternalParList& list, MotorPhasingSetup& setup) {
  list.add_read(ParId::MotorCommutationOffset, setup.commutation_offset);
  list.add_read(ParId::MotorPolePairs, setup.pole_pairs);
}

}  // namespace

// Redirects the pointers from the common members to those of one kind. The setup must outlive this
// object, which keeps addresses into it.
template <class Setup>
void SetupFields::use(Setup& setup) {
  done_ = &setup.status.done;
  error_ = &setup.status.error;
  mode_ = &setup.status.mode;
  // A copy, not a pointer: later changes to the sub-mode in the structure do not show in this
  // object.
  sub_mode_ = setup.sub_mode;
  // Only some kinds have a quality. For the others the pointer stays null and set_quality does
  // nothing.
  if constexpr (requires { setup.quality; }) quality_ = &setup.quality;
}

// Done and error start out at the area's own members, so they are valid for any kind and `done()`
// and `error()` need no null test.
SetupFields::SetupFields(SetupArea& area, SetupMode kind) : done_{&area.done}, error_{&area.error} {
  switch (kind) {
    case SetupMode::Controller: use(area.controller); break;
    case SetupMode::InductionMotor: use(area.induction_motor); break;
    case SetupMode::SynchronousMotor: use(area.synchronous_motor); break;
    case SetupMode::MotorPhasing: use(area.motor_phasing); break;
    case SetupMode::CurrentRipple: use(area.current_ripple); break;
    // A setup from a table ends here: it keeps the area's own done and error, has no mode or
    // quality to show, and reports sub-mode 0.
    default: break;
  }
}

void SetupFields::show(SetupMode mode) const {
  if (mode_ != nullptr) *mode_ = mode;
}

void SetupFields::set_quality(float quality) const {
  if (quality_ != nullptr) *quality_ = quality;
}

// Either reason is enough: the feed-forward bit in the sub-mode, for example 0x020, or the second
// option being exactly 1.
bool needs_full_override(const ControllerSetup& setup) {
  return Flags<Tuning>::from_word(setup.sub_mode).has(Tuning::FeedForward) || setup.options[1] == 1;
}

void add_setup_parameters(InternalParList& list, const SetupArea& area, SetupMode kind) {
  using enum SetupMode;
  switch (kind) {
    case Controller: init_setup_regler_parameter(list, area.controller); break;
    case InductionMotor: init_setup_motor_asynchron_parameter(list, area.induction_motor); break;
    case SynchronousMotor: init_setup_motor_synchron_parameter(list, area.synchronous_motor); break;
    case MotorPhasing: init_setup_motor_phasing_parameters(list, area.motor_phasing); break;
    case CurrentRipple: init_setup_isq_ripple_parameter(list, area.current_ripple); break;
    // A setup from a table adds no parameters, so its list holds the start command alone.
    default: break;
  }
  // Must stay the last entry, so that the drive has all the parameters before it starts.
  list.add(ParId::SetupCommand, Action::Start);
}

// Appends nothing for the remaining kinds, nor for a controller test, so the caller has to expect
// a list without reads. `sub_mode` matters only for a controller setup.
void add_setup_results(InternalParList& list, KVX10AXIS_typ& axis, SetupMode kind,
                       std::uint16_t sub_mode) {
  if (kind == SetupMode::Controller) {
    init_setup_regler_read_parameter(list, axis.controller, sub_mode);
  } else if (kind == SetupMode::MotorPhasing) {
    init_setup_motor_phasing_read_parameter(list, axis.setup.motor_phasing);
  }
}

}  // namespace kvx10::nc
