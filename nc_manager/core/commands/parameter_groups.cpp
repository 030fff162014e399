/*
 * Translates the parameter groups of the axis structure into lists of ParIDs and values, and keeps
 * track of which groups the drive has. The table `groups` ties each group to its subject, its
 * command state, its status in the structure and the functions that fill an `InternalParList` for
 * a real or a virtual axis. These functions only add entries; sending them is up to the caller.
 * Afterwards the caller marks the group as done or not done, from which the status of the whole
 * axis follows. The order of the entries matters wherever one selects or switches on what others
 * describe.
 */
#include "core/commands/parameter_groups.hpp"

#include <algorithm>

#include "core/commands/input_bits.hpp"

namespace kvx10::nc {
namespace {

/// For the six members of `SpeedsAndRamps`, in their order.
using RampParIds = std::array<ParId, 6>;

// Pairs `ids` with the values by position alone, so each caller must name its ParIDs in exactly
// this order. A swapped pair would still compile and would send, for example, a deceleration as an
// acceleration.
void add_speeds_and_ramps(InternalParList& list, const SpeedsAndRamps& values,
                          const RampParIds& ids) {
  list.add(ids[0], values.positive_speed);
  list.add(ids[1], values.negative_speed);
  list.add(ids[2], values.positive_acceleration);
  list.add(ids[3], values.positive_deceleration);
  list.add(ids[4], values.negative_acceleration);
  list.add(ids[5], values.negative_deceleration);
}

void axlim_par_init(InternalParList& list, const NcObj& object) {
  const LimitGroup& limits = object.axis().limits;
  // These are the bounds for the axis. The values for a single movement go out through the same
  // helper, but under other ParIDs, in `basis_move_par_init`.
  add_speeds_and_ramps(list, limits.maximum,
                       {ParId::MaxPositiveSpeed, ParId::MaxNegativeSpeed,
                        ParId::MaxPositiveAcceleration, ParId::MaxPositiveDeceleration,
                        ParId::MaxNegativeAcceleration, ParId::MaxNegativeDeceleration});
  list.add(ParId::JoltTime, limits.jolt_time);
  list.add(ParId::InPositionWaitTime, limits.in_position_time);
  list.add(ParId::PositiveSoftwareEnd, limits.positive_software_end);
  list.add(ParId::NegativeSoftwareEnd, limits.negative_software_end);
  list.add(ParId::LagErrorWarningLimit, limits.lag_error_warning);
  list.add(ParId::LagErrorStopLimit, limits.lag_error_stop);
  list.add(ParId::AccelerationStopLimit, limits.acceleration_stop);
  list.add(ParId::SpeedErrorStopLimit, limits.speed_error_stop);
  list.add(ParId::SpeedErrorMonitoringMode, limits.speed_error_mode);
}

// Of all the limits, a virtual axis is sent the jolt time alone; the other members of the group
// have no effect on its list.
void virtual_axlim_par_init(InternalParList& list, const NcObj& object) {
  list.add(ParId::VirtualJoltTime, object.axis().limits.jolt_time);
}

void add_control_loops(InternalParList& list, const ControllerGroup& controller) {
  list.add(ParId::PositionGain, controller.position.gain);
  list.add(ParId::PositionIntegralTime, controller.position.integral_time);
  list.add(ParId::PredictionTime, controller.position.prediction_time);
  list.add(ParId::TotalDelayTime, controller.position.total_delay);
  list.add(ParId::MaxProportionalAction, controller.position.maximum_proportional_action);
  list.add(ParId::MaxIntegralAction, controller.position.maximum_integral_action);
  list.add(ParId::SpeedGain, controller.speed.gain);
  list.add(ParId::SpeedIntegralTime, controller.speed.integral_time);
  list.add(ParId::SpeedFilterTime, controller.speed.filter_time);
}

void add_extended_control(InternalParList& list, const ExtendedControl& control) {
  list.add(ParId::VoltageFrequencyType, control.type);
  list.add(ParId::VoltageFrequencyAutoConfiguration, control.automatic);
  // The manual settings are left out when the drive configures itself: the list grows by 3 entries
  // with `automatic` set and by 6 without.
  if (!control.automatic) {
    list.add(ParId::VoltageFrequencyBoostVoltage, control.manual_settings[0]);
    list.add(ParId::VoltageFrequencyRatedVoltage, control.manual_settings[1]);
    list.add(ParId::VoltageFrequencyRatedFrequency, control.manual_settings[2]);
  }
  // Sent in both cases, as it does not belong to the manual settings.
  list.add(ParId::VoltageFrequencySlipCompensation, control.common_setting);
}

void add_feed_forward(InternalParList& list, const FeedForward& values) {
  list.add(ParId::FeedForwardLoadTorque, values.load_torque);
  list.add(ParId::FeedForwardPositiveTorque, values.positive_torque);
  list.add(ParId::FeedForwardNegativeTorque, values.negative_torque);
  list.add(ParId::FeedForwardSpeedTorqueFactor, values.speed_torque_factor);
  list.add(ParId::FeedForwardInertia, values.inertia);
  list.add(ParId::FeedForwardAccelerationFilterTime, values.acceleration_filter_time);
}

void isq_filter_par_init(InternalParList& list, const CurrentFilter& filter,
                         const CurrentFilterParIds& ids) {
  // A filter of type 0 needs no values, so its list is the type alone. Whatever stands in its
  // coefficients and settings is not sent.
  if (filter.type != 0) {
    for (std::size_t i = 0; i < ids.coefficients.size(); ++i) {
      list.add(ids.coefficients[i], filter.coefficients[i]);
    }
    for (std::size_t i = 0; i < ids.settings.size(); ++i) {
      list.add(ids.settings[i], filter.settings[i]);
    }
  }
  // The type goes last, so that the drive already has the coefficients and settings when it learns
  // which filter is to use them.
  list.add(ids.type, filter.type);
}

void controller_par_init(InternalParList& list, const NcObj& object) {
  const ControllerGroup& controller = object.axis().controller;
  // A software drive has only the default mode, and refuses even that.
  if (controller.mode != object.cycle().last_sent.controller_mode) {
    list.add(ParId::ControllerMode, controller.mode);
  }
  add_control_loops(list, controller);
  // Depends on the mode in the structure, not on whether the mode has just been sent: the extended
  // settings go out each time the group is sent in this mode.
  if (controller.mode == controller_mode::extended) add_extended_control(list, controller.extended);
  add_feed_forward(list, controller.feed_forward);
  for (unsigned i = 0; i < std::size(controller.current_filters); ++i) {
    // Each filter has ParIDs of its own, chosen by its index; a filter added to the structure
    // needs a set there as well.
    isq_filter_par_init(list, controller.current_filters[i], current_filter_par_ids(i));
  }
}

void encoder_if_par_init(InternalParList& list, const NcObj& object) {
  const EncoderGroup& encoder = object.axis().encoder;
  list.add(ParId::CountDirection, encoder.count_direction);
  list.add(ParId::LoadUnits, encoder.units);
  list.add(ParId::LoadMotorRevolutions, encoder.revolutions);
}

void dig_in_par_init(InternalParList& list, const NcObj& object) {
  const auto inputs_with = [&object](std::uint16_t setting) {
    // Gives one bit for each input. All bits of `setting` must be present: with a setting of
    // binary 110, a word of 010 does not count, though a test for any common bit would accept it.
    return bits_of(object.axis().inputs.configuration,
                   [setting](std::uint16_t word) { return (word & setting) == setting; });
  };
  list.add(ParId::InputActiveLevels, inputs_with(input_config::active_high));
  list.add(ParId::InputForceEnable, inputs_with(input_config::forced));
  list.add(ParId::QuickstopInput, inputs_with(input_config::quickstop));
}

void stop_conf_par_init(InternalParList& list, const NcObj& object) {
  const StopGroup& stop = object.axis().stop;
  for (std::uint8_t i = 0; i < std::size(stop.configurations); ++i) {
    // The index selects the configuration that the entries after it describe. It must therefore
    // stay directly ahead of them in every round; all indices first would put every ramp into the
    // last configuration.
    list.add(ParId::StopConfigurationIndex, i);
    list.add(ParId::StopRamp, stop.configurations[i].ramp);
    list.add(ParId::StopControllerState, stop.configurations[i].controller_stays_on);
  }
  // These two belong to no configuration, so they stand outside the loop and need no index.
  list.add(ParId::QuickstopRamp, stop.quickstop_ramp);
  list.add(ParId::DriveErrorRamp, stop.drive_error_ramp);
}

void virtual_stop_conf_par_init(InternalParList& list, const NcObj& object) {
  const StopGroup& stop = object.axis().stop;
  for (std::uint8_t i = 0; i < std::size(stop.configurations); ++i) {
    // The same pattern of an index and its ramp, but without a controller state. The quickstop and
    // drive error ramps are not sent to a virtual axis either.
    list.add(ParId::VirtualStopConfigurationIndex, i);
    list.add(ParId::VirtualStopRamp, stop.configurations[i].ramp);
  }
}

void homing_par_init(InternalParList& list, const NcObj& object) {
  const HomingGroup& homing = object.axis().homing;
  list.add(ParId::HomingSearchSpeed, homing.search_speed);
  list.add(ParId::HomingTriggerSpeed, homing.trigger_speed);
  list.add(ParId::HomingAcceleration, homing.acceleration);
  list.add(ParId::HomingPulseBlockingDistance, homing.pulse_blocking_distance);
  // A software drive is not sent this limit, so its homing list is one entry shorter: 6 in place
  // of 7.
  if (object.mod().cycle().kind != DriveKind::Software) {
    list.add(ParId::HomingTorqueLimit, homing.hardware_drive_limit);
  }
  list.add(ParId::HomingBlockLagError, homing.block_lag_error);
  list.add(ParId::HomingLagErrorStopLimit, homing.stop_lag_error);
}

void basis_move_par_init(InternalParList& list, const NcObj& object) {
  // Just the speeds and ramps. The target is not part of the group; it travels with the request
  // that starts the movement.
  add_speeds_and_ramps(
      list, object.axis().basis.parameters,
      {ParId::PositiveSpeed, ParId::NegativeSpeed, ParId::PositiveAcceleration,
       ParId::PositiveDeceleration, ParId::NegativeAcceleration, ParId::NegativeDeceleration});
}

void virtual_basis_move_par_init(InternalParList& list, const NcObj& object) {
  // Reads the same values as for the real axis and differs in the ParIDs alone, so here too their
  // order must match `SpeedsAndRamps`.
  add_speeds_and_ramps(list, object.axis().basis.parameters,
                       {ParId::VirtualPositiveSpeed, ParId::VirtualNegativeSpeed,
                        ParId::VirtualPositiveAcceleration, ParId::VirtualPositiveDeceleration,
                        ParId::VirtualNegativeAcceleration, ParId::VirtualNegativeDeceleration});
}

template <auto group>
Bool8& status_of(KVX10AXIS_typ& axis) {
  // The groups are structures of different types, so no single member pointer fits them all. Each
  // instance of this template is an ordinary function of one type, which the table can hold, and
  // the reference lets callers both read and set the status.
  return (axis.*group).initialised;
}

using Axis = KVX10AXIS_typ;
// One row for each group, with the list function for a real axis before the one for a virtual
// axis. A null in the last column means that a virtual axis has no list for the group. No subject
// and no state may appear twice, because the searches below stop at the first match.
constexpr ParameterGroup groups[] = {
    {ParGroup::Limits, Subject::Limits, NcCmdState::InitLimits, status_of<&Axis::limits>,
     axlim_par_init, virtual_axlim_par_init},
    {ParGroup::Controller, Subject::Controller, NcCmdState::InitController,
     status_of<&Axis::controller>, controller_par_init, nullptr},
    {ParGroup::Encoder, Subject::Encoder, NcCmdState::InitEncoder, status_of<&Axis::encoder>,
     encoder_if_par_init, nullptr},
    {ParGroup::DigitalInputs, Subject::DigitalInputs, NcCmdState::InitDigitalInputs,
     status_of<&Axis::inputs>, dig_in_par_init, nullptr},
    {ParGroup::Stop, Subject::StopConfiguration, NcCmdState::InitStop, status_of<&Axis::stop>,
     stop_conf_par_init, virtual_stop_conf_par_init},
    {ParGroup::Homing, Subject::Homing, NcCmdState::InitHoming, status_of<&Axis::homing>,
     homing_par_init, nullptr},
    {ParGroup::BasisMove, Subject::BasisMove, NcCmdState::InitBasisMove, status_of<&Axis::basis>,
     basis_move_par_init, virtual_basis_move_par_init},
};

// Searches the table by whichever column it is given, so that subject and state share one search.
// The key must stand in one of the rows: the result is a reference, and there is none for an
// unknown key.
template <class Key>
const ParameterGroup& find(Key ParameterGroup::*column, Key key) {
  return *std::find_if(std::begin(groups), std::end(groups),
                       [=](const ParameterGroup& group) { return group.*column == key; });
}

}  // namespace

std::span<const ParameterGroup> parameter_groups() { return groups; }

// For callers that start from a request. Only the subjects in the table may be passed, so a move
// to a trigger has to be looked up as `Subject::BasisMove`.
const ParameterGroup& parameter_group(Subject subject) {
  return find(&ParameterGroup::subject, subject);
}

// For callers that have only the running command; just the `Init` states in the table are valid.
const ParameterGroup& parameter_group(NcCmdState state) {
  return find(&ParameterGroup::state, state);
}

void mark_group_done(NcObj& object, const ParameterGroup& group) {
  Flags<ParGroup>& done = object.extension().groups_done;
  group.initialised(object.axis()) = true;
  // Must come before the test below, or this group would itself still count as outstanding and the
  // last one could never complete the axis.
  done.set(group.bit);

  const auto is_outstanding = [&](const ParameterGroup& each) {
    // Groups that this object does not need are passed over. If it needs limits, stop and basis
    // movement and the first two are done, marking the third makes the whole axis initialised.
    return each.is_needed_by(object) && !done.has(each.bit);
  };
  if (std::none_of(std::begin(groups), std::end(groups), is_outstanding)) {
    object.axis().initialised = true;
  }
}

void mark_group_not_done(NcObj& object, const ParameterGroup& group) {
  // One group that is not done is enough to take the status from the whole axis. It comes back
  // when `mark_group_done` finds nothing outstanding; the other groups keep their marks and need
  // not be sent again for that.
  object.axis().initialised = group.initialised(object.axis()) = false;
  object.extension().groups_done.clear(group.bit);
}

}  // namespace kvx10::nc
