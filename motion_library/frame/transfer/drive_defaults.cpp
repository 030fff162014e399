/*
 * Appends fixed groups of parameter writes to a list that the caller has opened and still has to
 * send. The entries keep the order in which they are added here.
 */
#include "frame/transfer/drive_defaults.hpp"

namespace kvx10::mc {

void add_default_monitor_data(ListWriter& list) {
  // Each index comes right before the parameter it applies to, so the pairs must not be reordered
  // or interleaved.
  list.add(ParId::MonitorIndex, 0);
  list.add(ParId::MonitorParId, ParId::SetPosition);
  list.add(ParId::MonitorIndex, 1);
  list.add(ParId::MonitorParId, ParId::SetSpeed);
}

void add_saved_controller(ListWriter& list, const SavedController& saved) {
  // The filter type is set to 0 before its coefficient sources are taken away.
  list.add(ParId::CurrentFilter3Type, 0);
  list.add(ParId::CurrentFilter3C0Source, ParId::None);
  list.add(ParId::CurrentFilter3C1Source, ParId::None);
  list.add(ParId::SpeedGain, saved.speed_gain);
  list.add(ParId::SpeedIntegralTime, saved.speed_integral_time);
  list.add(ParId::PredictionTime, saved.prediction_time);
  list.add(ParId::ActualPositionSource, saved.actual_position_source);
}

void add_default_torque_limiter(ListWriter& list) {
  constexpr std::uint16_t own_limits_mode = 1;
  list.add(ParId::AdditiveOutputCurrentSource, ParId::FeedForwardSetCurrent);
  list.add(ParId::TorqueLimiterAdditiveCurrentSource, ParId::None);
  list.add(ParId::PositiveAccelerationTorqueSource, ParId::MaxPositiveAccelerationTorque);
  list.add(ParId::NegativeAccelerationTorqueSource, ParId::MaxNegativeAccelerationTorque);
  list.add(ParId::PositiveDecelerationTorqueSource, ParId::MaxPositiveDecelerationTorque);
  list.add(ParId::NegativeDecelerationTorqueSource, ParId::MaxNegativeDecelerationTorque);
  // The mode comes after the sources, which by then all name the drive's own limit parameters.
  list.add(ParId::TorqueLimiterMode, own_limits_mode);
}

}  // namespace kvx10::mc
