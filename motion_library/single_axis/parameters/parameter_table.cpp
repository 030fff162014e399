/*
 * Holds one constant row for each numeric parameter, and finds a row by binary search over the
 * parameter numbers. A row is a set of plain functions, mostly made by templates that take the
 * member or drive parameter as an argument, so the table needs no set-up at run time. Reading
 * calls `read`. Writing first asks `accepts`, then lets `enter` fill a list for the drive, and
 * calls `adopt` once the drive has taken it, or straight away if there is nothing to send. Many
 * values are kept twice, in axis units for reading back and in drive units for the library's
 * movements.
 */
#include "single_axis/parameters/parameter_table.hpp"

#include <algorithm>

namespace kvx10::mc {
namespace {

using Values = PlcopenParameters;
using Speeds = SpeedsAndRamps;

template <auto member>
float get(const McObj& axis) {
  const auto value = axis.parameters.*member;
  // An enumeration does not convert to float by itself, so it goes through its underlying number.
  if constexpr (std::is_enum_v<decltype(value)>) {
    return to_underlying(value);
  } else {
    return static_cast<float>(value);
  }
}

template <AxisPar par>
bool has(const McObj& axis) {
  // An axis that has no such parameter gives the id `None`, so the rows can ask for a drive
  // parameter without knowing the kind of axis.
  return axis.par_id(par) != ParId::None;
}

bool is_real(const McObj& axis) { return !axis.is_virtual(); }
bool is_not_on_can(const McObj& axis) { return !axis.channel->on_can(); }

/// What a parameter of one byte makes of a value.
std::uint8_t nearest_byte(float value) { return saturate<std::uint8_t>(value + 0.5f); }

/// Whether the value rounds to one of the whole numbers from `first` to `last`.
bool rounds_into(float value, float first, float last) {
  // The lower end belongs to the range and the upper one does not, in line with `nearest_byte`.
  // For 0 to 3, -0.5 passes and becomes 0, 3.4 becomes 3, and 3.5 is refused because it would
  // become 4. NaN fails both comparisons.
  return value >= first - 0.5f && value < last + 0.5f;
}

// Kinds of rows
// ------------------------------------------------------------------------------------

template <auto member>
constexpr ParameterRow reading(Parameter number, bool (*exists)(const McObj&) = nullptr) {
  // With no `adopt` the row is read only, and MC_WriteParameter refuses its number.
  return {.number = number, .read = get<member>, .exists = exists};
}

/// A byte that only the library knows.
template <auto member>
constexpr ParameterRow setting(Parameter number, bool (*accepts)(const McObj&, float)) {
  // There is no `enter`, so a write is finished at once, without the list lock. `accepts` has to
  // keep the value within what the member may hold, as `adopt` checks nothing.
  return {.number = number,
          .read = get<member>,
          .adopt =
              [](McObj& axis, float value) {
                auto& kept = axis.parameters.*member;
                // The braces turn the byte into the member's own type, so the same code serves
                // plain bytes and enumerations.
                kept = std::remove_reference_t<decltype(kept)>{nearest_byte(value)};
              },
          .accepts = accepts};
}

// `to_position` has no result for a value that cannot be expressed as a drive position. `accepts`
// refuses such a value before `enter` and `adopt` are called, which is why these two can fall back
// on 0 without reporting anything.
template <AxisPar par, float Values::*member, std::int32_t LimitGroup::*end>
constexpr ParameterRow software_limit(Parameter number) {
  return {.number = number,
          .read = get<member>,
          .adopt =
              [](McObj& axis, float value) {
                // The first copy is what `read` gives back, in axis units; the second is the limit
                // in drive units.
                axis.parameters.*member = value;
                axis.app->limits.*end = axis.modulo.to_position(value).value_or(0);
              },
          .enter = [](ListWriter& list, McObj& axis,
                      float value) { list.add(par, axis.modulo.to_position(value).value_or(0)); },
          .accepts = [](const McObj& axis,
                        float value) { return axis.modulo.to_position(value).has_value(); },
          .exists = has<par>};
}

/// One limit of the axis that the drive has for each direction.
struct LimitPair {
  // The members are pointers to members, so that one template can serve speed, acceleration and
  // deceleration. The `Speeds` pointers lead to values in drive units, the `Values` pointers to
  // values in axis units.
  AxisPar positive_par, negative_par;
  float Speeds::*positive, Speeds::*negative;
  float Values::*application, Values::*system;
};

// These pairs are template arguments of `limit` and `adopt_limit`, so each has to stay a constant
// with a fixed address.
constexpr LimitPair speed_limits{AxisPar::MaxPositiveSpeed,         AxisPar::MaxNegativeSpeed,
                                 &Speeds::positive_speed,           &Speeds::negative_speed,
                                 &Values::max_velocity_application, &Values::max_velocity_system};
constexpr LimitPair acceleration_limits{
    AxisPar::MaxPositiveAcceleration,      AxisPar::MaxNegativeAcceleration,
    &Speeds::positive_acceleration,        &Speeds::negative_acceleration,
    &Values::max_acceleration_application, &Values::max_acceleration_system};
constexpr LimitPair deceleration_limits{
    AxisPar::MaxPositiveDeceleration,      AxisPar::MaxNegativeDeceleration,
    &Speeds::positive_deceleration,        &Speeds::negative_deceleration,
    &Values::max_deceleration_application, &Values::max_deceleration_system};

template <const LimitPair& pair>
void adopt_limit(McObj& axis, float value) {
  Speeds& maximum = axis.app->limits.maximum;
  // One written value becomes both the application's and the system's limit, so the read-only
  // system parameter follows each write.
  axis.parameters.*pair.application = axis.parameters.*pair.system = value;
  // Both directions get the same value, just as `enter` sends it to both drive parameters.
  maximum.*pair.positive = maximum.*pair.negative = axis.modulo.to_drive(value);
}

void adopt_speed_limit(McObj& axis, float value) {
  adopt_limit<speed_limits>(axis, value);
  // The axis keeps its own pair of speed limits besides the maximum in the limit group. The
  // acceleration and deceleration rows have no such copy and use `adopt_limit` as it is.
  axis.positive_speed_limit = axis.negative_speed_limit = axis.modulo.to_drive(value);
}

template <const LimitPair& pair>
constexpr ParameterRow limit(Parameter number, void (*adopt)(McObj&, float) = adopt_limit<pair>) {
  // `read` shows the application's limit. Whether the row exists is decided by the positive
  // parameter, which stands for the pair.
  return {.number = number,
          .read = get<pair.application>,
          .adopt = adopt,
          .enter =
              [](ListWriter& list, McObj& axis, float value) {
                list.add(pair.positive_par, axis.modulo.to_drive(value));
                list.add(pair.negative_par, axis.modulo.to_drive(value));
              },
          .exists = has<pair.positive_par>};
}

/// A value of limit set 2, which the drive holds as a basis-movement parameter.
template <AxisPar par, float Speeds::*member>
constexpr ParameterRow basis_value(Parameter number) {
  // The same member pointer picks the value in three records: the one in axis units that is read
  // back, the basis movement in drive units, and the shadow that goes with the drive's parameter.
  // All three must have the layout of `Speeds`.
  return {.number = number,
          .read = [](const McObj& axis) { return axis.parameters.basis.*member; },
          .adopt =
              [](McObj& axis, float value) {
                axis.parameters.basis.*member = value;
                axis.app->basis.parameters.*member = axis.modulo.to_drive(value);
              },
          .enter =
              [](ListWriter& list, McObj& axis, float value) {
                list.add_shadowed(par, axis.modulo.to_drive(value), axis.basis_shadows.*member);
              }};
}

// Rows of their own
// --------------------------------------------------------------------------------

constexpr ParameterRow max_position_lag{
    .number = Parameter::MaxPositionLag,
    .read = get<&Values::max_position_lag>,
    .adopt =
        [](McObj& axis, float value) {
          // Kept in axis units for reading, and in drive units as the lag error limit.
          axis.parameters.max_position_lag = value;
          axis.app->limits.lag_error_stop = axis.modulo.to_drive(value);
        },
    .enter = [](ListWriter& list, McObj& axis,
                float value) { list.add(AxisPar::LagErrorStopLimit, axis.modulo.to_drive(value)); },
    .exists = has<AxisPar::LagErrorStopLimit>};

constexpr ParameterRow max_jerk{
    .number = Parameter::MaxJerk,
    .read = get<&Values::max_jerk>,
    .adopt =
        [](McObj& axis, float value) {
          LimitGroup& limits = axis.app->limits;
          axis.parameters.max_jerk = value;
          // The drive knows no jerk, but the time in which the acceleration builds up:
          // acceleration divided by jerk. An acceleration of 1000 and a jerk of 10000 give 0.1.
          // Here both are in drive units, in `enter` both are in axis units. `accepts` lets only
          // values above zero through, so the division has no zero divisor.
          limits.jolt_time = limits.maximum.positive_acceleration / axis.modulo.to_drive(value);
        },
    .enter =
        [](ListWriter& list, McObj& axis, float value) {
          list.add(AxisPar::JoltTime, axis.parameters.max_acceleration_application / value);
        },
    .accepts = [](const McObj&, float value) { return value > 0; }};

constexpr ParameterRow speed_override{
    .number = Parameter::Override,
    .read = get<&Values::velocity_override>,
    .adopt =
        [](McObj& axis, float value) {
          // The factor is 1 at `Override::full`, and `accepts` allows it to reach 2.
          axis.velocity_factor = value / Override::full;
          // In this state only the factor follows. The value that is read back and the one in the
          // basis movement stay as they were.
          if (axis.state == McAxisState::CyclicSynchronized) return;
          axis.parameters.velocity_override = value;
          axis.app->basis.override.speed = saturate<std::uint16_t>(value);
        },
    // The NC manager passes it on, but it waits for the lists before it like a drive parameter.
    .enter = [](ListWriter&, McObj&, float) {},
    .accepts = [](const McObj&, float value) { return value >= 0 && value <= 2 * Override::full; }};

constexpr ParameterRow approach_threshold{
    .number = Parameter::ApproachThreshold,
    .read = get<&Values::approach_threshold>,
    .adopt = [](McObj& axis, float value) { axis.parameters.approach_threshold = value; },
    .accepts = [](const McObj&, float value) { return value >= 0; },
    .exists = has<AxisPar::AutomatStartAbsoluteMove>};

// Built from `setting`, which supplies reading, adopting and the check, with the entry for the
// drive added afterwards.
constexpr ParameterRow software_end_mode = [] {
  ParameterRow row = setting<&Values::software_end_mode>(
      Parameter::IgnoreSoftwareLimits, [](const McObj& axis, float value) {
        // The even modes look at the software ends, which an axis with a period has none of.
        return rounds_into(value, 0, 3) &&
               (axis.modulo.period == 0 || nearest_byte(value) % 2 == 1);
      });
  row.enter = [](ListWriter& list, McObj&, float value) {
    list.add(AxisPar::SoftwareEndMode, nearest_byte(value));
  };
  return row;
}();

bool is_interpolation_mode(const McObj&, float value) {
  // Accepts 0, 1, 2 and 4; a value that rounds to 3 is refused.
  return rounds_into(value, 0, 2) || rounds_into(value, 4, 4);
}

bool is_limit_set(const McObj& axis, float value) {
  // Limit set 1 is there for real axes only. A value that rounds to 1 is settled here, since it
  // lies in neither of the ranges below.
  if (rounds_into(value, 1, 1)) return !axis.is_virtual();
  return (value >= 1.5f && value <= 2.5f) || (value >= 254.5f && value <= 255.5f);
}

bool is_stop_setting(const McObj&, float value) {
  // Accepts 0 to 3 and 255, with nothing in between.
  return rounds_into(value, 0, 3) || rounds_into(value, 255, 255);
}

float commanded_velocity(const McObj& axis) {
  // The stored velocity is without the override, so it is scaled on reading: 200 at half of
  // `Override::full` reads as 100.
  return axis.parameters.commanded_velocity * axis.parameters.velocity_override / Override::full;
}

// These two show the scaling the axis works with now, while the deployed ones below come from the
// NC object's configuration.
float units_factor(const McObj& axis) { return static_cast<float>(axis.modulo.factor); }
float period(const McObj& axis) { return static_cast<float>(axis.modulo.period); }

float deployed_units_factor(const McObj& axis) {
  // A factor of 0 in the configuration reads as 1.
  return static_cast<float>(std::max(axis.nc_object->plcopen->units_factor, 1U));
}

float deployed_period(const McObj& axis) {
  return static_cast<float>(axis.nc_object->plcopen->axis_period);
}

using P = Parameter;

// A new row has to go in at the place its number demands. The rows in braces give just a number
// and a `read`, which makes them read only and present on every axis.
constexpr ParameterRow rows[] = {
    reading<&Values::commanded_position>(P::CommandedPosition),
    software_limit<AxisPar::PositiveSoftwareEnd, &Values::positive_software_limit,
                   &LimitGroup::positive_software_end>(P::PositiveSoftwareLimit),
    software_limit<AxisPar::NegativeSoftwareEnd, &Values::negative_software_limit,
                   &LimitGroup::negative_software_end>(P::NegativeSoftwareLimit),
    max_position_lag,
    reading<&Values::max_velocity_system>(P::MaxSystemVelocity),
    limit<speed_limits>(P::MaxVelocity, adopt_speed_limit),
    reading<&Values::actual_velocity>(P::ActualVelocity),
    {P::CommandedVelocity, commanded_velocity},
    reading<&Values::max_acceleration_system>(P::MaxSystemAcceleration),
    limit<acceleration_limits>(P::MaxAcceleration),
    reading<&Values::max_deceleration_system>(P::MaxSystemDeceleration),
    limit<deceleration_limits>(P::MaxDeceleration),
    max_jerk,
    speed_override,
    basis_value<AxisPar::PositiveSpeed, &Speeds::positive_speed>(P::PositiveVelocity),
    basis_value<AxisPar::NegativeSpeed, &Speeds::negative_speed>(P::NegativeVelocity),
    basis_value<AxisPar::PositiveAcceleration, &Speeds::positive_acceleration>(
        P::PositiveAcceleration),
    basis_value<AxisPar::PositiveDeceleration, &Speeds::positive_deceleration>(
        P::PositiveDeceleration),
    basis_value<AxisPar::NegativeAcceleration, &Speeds::negative_acceleration>(
        P::NegativeAcceleration),
    basis_value<AxisPar::NegativeDeceleration, &Speeds::negative_deceleration>(
        P::NegativeDeceleration),
    {P::UnitsFactor, units_factor},
    {P::Period, period},
    approach_threshold,
    setting<&Values::cyclic_position_interpolation>(P::PositionInterpolation,
                                                    is_interpolation_mode),
    setting<&Values::cyclic_velocity_interpolation>(P::VelocityInterpolation,
                                                    is_interpolation_mode),
    setting<&Values::limit_set>(P::LimitSet, is_limit_set),
    setting<&Values::stop_setting>(P::StopSetting, is_stop_setting),
    software_end_mode,
    reading<&Values::max_acceleration_torque>(P::MaxTorque,
                                              has<AxisPar::MaxPositiveAccelerationTorque>),
    reading<&Values::half_encoder_range>(P::HalfEncoderRange, is_real),
    reading<&Values::network_cycle_us>(P::NetworkCycleTime, is_not_on_can),
    reading<&Values::position_cycle_us>(P::PositionCycleTime, is_not_on_can),
    {P::DeployedUnitsFactor, deployed_units_factor},
    {P::DeployedPeriod, deployed_period},
};
// The binary search depends on this order. Equal numbers would pass the check, and the search
// would then find the first of them.
static_assert(std::ranges::is_sorted(rows, {}, &ParameterRow::number));

}  // namespace

const ParameterRow* find_parameter(Parameter number) {
  const ParameterRow* row = std::ranges::lower_bound(rows, number, {}, &ParameterRow::number);
  // The search gives the first row whose number is not smaller, which for a gap in the numbers is
  // the next larger row, so the number must be compared. Past the last row there is nothing to
  // compare, so the end is tested first.
  return row != std::end(rows) && row->number == number ? row : nullptr;
}

}  // namespace kvx10::mc
