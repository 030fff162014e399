/*
 * Decides whether an axis can use torque mode, converts its values between drive units and encoder
 * revolutions, and keeps the torque shadows in line with the drive. A drive restart makes the
 * shadows worthless, so they are overwritten with impossible values and the next comparison finds
 * every value changed. Leaving torque mode is a fixed sequence of entries in the caller's list.
 */
#include "frame/movement/torque_drive.hpp"

#include "frame/cyclic/slots.hpp"

namespace kvx10::mc {
namespace {

enum class ProductType : std::uint8_t { Powerlink = 1, Simulated = 129 };

/// A simulated drive has a torque controller only in this mode.
constexpr std::uint8_t simulates_torque_controller = 2;

/// A value that no shadow can hold, so that every value is sent anew.
constexpr float unknown_value = 4294967296.0f;
constexpr ParId unknown_source{0xFFFE};

constexpr float no_ramp = 1e37f;

}  // namespace

// A virtual axis fails whatever its hardware. A simulated drive passes only with deployed mode 2.
ErrorCode check_torque_drive(const McObj& axis) {
  const KVX10AXIS_typ& app = *axis.app;
  const auto product = static_cast<ProductType>(app.hardware.product_type);
  const bool simulated = product == ProductType::Simulated &&
                         app.simulation.deployed_mode == simulates_torque_controller;
  const bool real = !app.is_virtual() && app.identity.type == NcObjectType::Axis;
  return real && (product == ProductType::Powerlink || simulated) ? ErrorCode::None
                                                                  : ErrorCode::NotForThisAxisType;
}

// `Disabled` is accepted as a starting state, although `is_taken_away` treats it as a loss for a
// block that already runs. `Stopping`, `Homing` and `ErrorStop` are refused.
bool allows_torque_mode(McAxisState state) {
  using enum McAxisState;
  return is_one_of(state, Disabled, StandStill, DiscreteMotion, Halting, DiscreteEventMove,
                   ContinuousMotion, ContinuousEventMove, TorqueControl, SynchronizedMotion, Geared,
                   CamCoupled, AutomatRunning, CamApproach, CyclicSynchronized, OtherMotion);
}

void invalidate_torque_shadows(McObj& axis) {
  TorqueShadows& shadows = axis.shadows.torque;
  shadows.source = unknown_source;
  shadows.torque = shadows.ramp = unknown_value;
  shadows.min_speed = shadows.max_speed = shadows.speed_rate = unknown_value;
}

void renew_stale_torque_shadows(McObj& axis) {
  // The stale mark survives while the network is down, so the shadows are renewed by the first
  // call that finds the drive there again.
  if (!axis.torque_shadows_stale || !axis.network_up()) return;
  axis.torque_shadows_stale = false;
  invalidate_torque_shadows(axis);
}

float drive_to_motor(const McObj& axis, float value) {
  const EncoderGroup& encoder = axis.app->encoder;
  // A zero divisor returns the value unconverted. With 1000 units to 1 revolution, 5000 units/s
  // become 5 revolutions/s, and `motor_to_drive` turns 5 back into 5000.
  if (encoder.units == 0) return value;
  return value * static_cast<float>(encoder.revolutions) / static_cast<float>(encoder.units);
}

float motor_to_drive(const McObj& axis, float value) {
  const EncoderGroup& encoder = axis.app->encoder;
  if (encoder.revolutions == 0) return value;
  return value * static_cast<float>(encoder.units) / static_cast<float>(encoder.revolutions);
}

float torque_acceleration(const McObj& axis, float acceleration) {
  const float maximum = axis.app->limits.maximum.positive_acceleration;
  // The limit is applied in drive units and only then converted. With a maximum of 50000 and 1000
  // units to 1 revolution, an input of 0 gives 50000 and so returns 50.
  const float limited =
      acceleration <= 0 ? maximum : std::min(axis.modulo.to_drive(acceleration), maximum);
  return drive_to_motor(axis, limited);
}

float torque_ramp(float ramp) { return ramp == 0 ? no_ramp : ramp; }

std::uint16_t torque_status_word(const McObj& axis, std::uint16_t read_position) {
  return cyclic_value<std::uint16_t>(*axis.channel, read_position);
}

// The order of the entries matters: the braking ramps must be set before the command switches
// torque mode off, and the limits may return only after it. Both steps work on the same two
// shadows, so these follow the ramps through the list.
void leave_torque_mode(ListWriter& list, McObj& axis, float deceleration) {
  if (axis.state != McAxisState::TorqueControl) return;
  float& positive = axis.shadows.enable_positive_deceleration;
  float& negative = axis.shadows.enable_negative_deceleration;
  const float limited = CopyDecelLimit(axis, deceleration);
  list.add_if_changed(ParId::EnableInputPositiveDeceleration, limited, positive);
  list.add_if_changed(ParId::EnableInputNegativeDeceleration, limited, negative);
  list.add(ParId::TorqueCommand, Action::SwitchOff);

  // The drive uses the same two ramps when its enable input returns, so they go back to the limits.
  const SpeedsAndRamps& maximum = axis.app->limits.maximum;
  list.add_shadowed(ParId::EnableInputPositiveDeceleration, maximum.positive_deceleration,
                    positive);
  list.add_shadowed(ParId::EnableInputNegativeDeceleration, maximum.negative_deceleration,
                    negative);
}

}  // namespace kvx10::mc
