// CURVE: maps a position through a cam profile, and can compute a compensation gear to use as one.
#include <cmath>
#include <optional>

#include "function_blocks/block.hpp"
#include "motion/move_checks.hpp"

namespace kvx10::gdv {
namespace {

enum class Mode : std::uint32_t {
  Off,
  Once,            ///< straight on before and after the profile
  Periodic,        ///< interval after interval
  PointSymmetric,  ///< like Once, and mirrored for a negative input
  AxisSymmetric,
  PeriodicInput,  ///< the input itself wraps at the end of the interval
};

enum class GearCommand : std::uint32_t {
  None,
  Check,
  MinMasterDistance,
  MaxPositiveSlaveDistance,
  MaxNegativeSlaveDistance,
};

enum class GearStatus : std::uint32_t {
  Done,
  Busy,
  Impossible,
  ResultExceedsLimits,  ///< the distance was found, but its gear does not hold the limits
};

/// The compensation gear of a block: its parameters, its command and the profile that results.
struct OwnGear {
  CompGearPars pars() const {
    return {static_cast<float>(master_distance),
            static_cast<float>(slave_distance),
            entrance_gradient * master_speed,
            exit_gradient * master_speed,
            master_speed,
            limits};
  }

  std::int32_t master_distance = 1;
  std::int32_t slave_distance = 0;
  float entrance_gradient = 1.0f;
  float exit_gradient = 1.0f;
  float master_speed = 1.0f;
  GearLimits limits;

  GearCommand command = GearCommand::None;
  GearStatus status = GearStatus::Done;
  float result = 0.0f;

  std::array<CamPolynomial, gear_sections> polynomials{};
  CamProfile profile{1, 0, polynomials};
};

/// The factors in force. In periodic mode, new ones wait for the next interval boundary.
struct Scaling {
  std::int32_t input_interval = 0;
  std::int32_t output_interval = 0;
  float input_scale = 1.0f;
  float output_factor = 1.0f;

  float ratio() const { return output_factor * input_scale; }
};

struct Curve : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Scaling wanted_scaling() const {
    return {wrapping_mul(profile->master_period, input_factor),
            wrapping_mul(profile->slave_period, output_factor),
            1.0f / static_cast<float>(input_factor), static_cast<float>(output_factor)};
  }

  IntFlo shifted_input() const {
    const IntFlo value = input.get();
    return {wrapping_add(value.whole, input_offset), value.fraction};
  }

  float value(float x) {
    return scaling.output_factor *
           follower.value(profile->polynomials, x * scaling.input_scale, section_ends());
  }

  /// The block's own gear is built from its limits, and rounding can let one of its section ends
  /// fall below the one before it; the others are downloaded or built in.
  SectionEnds section_ends() const {
    return profile == &gear.profile ? SectionEnds::Unknown : SectionEnds::Rising;
  }

  void put_out(float y, float within_interval) {
    result.set(wrapping_add(interval_offset, output_offset), y);
    relative.set(0, within_interval);
  }

  void pass_output_interval(std::int32_t direction) {
    interval_offset =
        wrapping_add(interval_offset, wrapping_mul(scaling.output_interval, direction));
  }

  Mode mode = Mode::Off;
  PositionSource input;
  std::uint32_t cam = cam_index::none;
  std::int32_t input_factor = 1;
  std::int32_t output_factor = 1;
  std::int32_t input_offset = 0;
  std::int32_t output_offset = 0;

  PositionOutput result;
  PositionOutput relative;           ///< within the output interval
  std::int32_t interval_offset = 0;  ///< the sum of the output intervals passed

  const CamProfile* profile = &dummy_mod;
  StoredProfile* stored = nullptr;  ///< the download that `profile` belongs to, if any
  ProfileFollower follower;
  Scaling scaling;
  std::int32_t origin = 0;  ///< of the present input interval
  float last_input = 0.0f;
  OwnGear gear;
};

void curve_lin_noncyclic_fct(Curve& block) {
  const float x = as_real(block.shifted_input());
  const float y = (block.mode == Mode::AxisSymmetric ? std::abs(x) : x) * block.scaling.ratio();
  const auto end = static_cast<float>(block.scaling.output_interval);
  const float start = block.mode == Mode::PointSymmetric ? -end : 0.0f;
  block.put_out(y, std::clamp(y, std::min(start, end), std::max(start, end)));
}

void curve_noncyclic_fct(Curve& block) {
  const float input = as_real(block.shifted_input());
  const float x = block.mode == Mode::Once ? input : std::abs(input);
  const Polynomials polynomials = block.profile->polynomials;
  const Scaling& scaling = block.scaling;
  const float start = scaling.output_factor * polynomials.front().A0;

  float within = start;
  float beyond = 0.0f;
  if (const auto end = static_cast<float>(scaling.input_interval); x >= end) {
    within += static_cast<float>(scaling.output_interval);
    beyond = (x - end) * (exit_slope(polynomials) * scaling.ratio());
  } else if (x < 0.0f) {
    beyond = x * (polynomials.front().A1 * scaling.ratio());
  } else {
    within = block.value(x);
  }
  const float sign = block.mode == Mode::PointSymmetric && input < 0.0f ? -1.0f : 1.0f;
  block.put_out(sign * (within + beyond), sign * within);
}

/// Passes at most one interval boundary in a cycle.
void curve_cyclic_fct(Curve& block) {
  const auto length = [&] { return static_cast<float>(block.scaling.input_interval); };
  float x = difference(block.shifted_input(), IntFlo{block.origin});
  if (x >= length()) {
    x -= length();
    block.origin = wrapping_add(block.origin, block.scaling.input_interval);
    block.pass_output_interval(+1);
    block.scaling = block.wanted_scaling();
    x = std::min(x, length());
  } else if (x < 0.0f) {
    block.scaling = block.wanted_scaling();
    block.origin = wrapping_sub(block.origin, block.scaling.input_interval);
    block.pass_output_interval(-1);
    x = std::max(x + length(), 0.0f);
  }
  const float y = block.value(x);
  block.put_out(y, y);
}

void curve_periodic_in_fct(Curve& block) {
  const float x = as_real(block.input.get());
  const float step = x - std::exchange(block.last_input, x);
  const auto half = static_cast<float>(block.scaling.input_interval / 2);
  if (step < -half) {
    block.pass_output_interval(+1);
  } else if (step > half) {
    block.pass_output_interval(-1);
  }
  const float y = block.value(x);
  block.put_out(y, y);
}

void start_periodic(Curve& block) {
  const Scaling& scaling = block.scaling;
  const std::int32_t passed = interval_number(block.shifted_input(), 0, scaling.input_interval);
  block.origin = wrapping_mul(passed, scaling.input_interval);
  block.pass_output_interval(passed);
  block.element.run<curve_cyclic_fct>(block);
}

void start(Curve& block) {
  if (!is_on(block)) return block.element.idle();
  block.scaling = block.wanted_scaling();
  block.interval_offset = 0;
  block.last_input = as_real(block.input.get());
  if (block.mode == Mode::Periodic) return start_periodic(block);
  if (block.mode == Mode::PeriodicInput) return block.element.run<curve_periodic_in_fct>(block);
  if (block.cam == cam_index::linear) return block.element.run<curve_lin_noncyclic_fct>(block);
  block.element.run<curve_noncyclic_fct>(block);
}

DriveError refuse_while_computing(const Curve& block) {
  return refuse_as_active(block.gear.status == GearStatus::Busy);
}

DriveError check_mode(const Curve& block, Mode mode) {
  if (mode > Mode::PeriodicInput) return ErrorCode::ParameterOutOfRange;
  if (mode != Mode::PeriodicInput) return {};
  if (block.input_offset != 0) return necessary(DfbPar::CurveInputOffset);
  if (block.output_offset != 0) return necessary(DfbPar::CurveOutputOffset);
  if (widened(block.input.get()) >= block.wanted_scaling().input_interval) {
    return {ErrorCode::NecessaryParameterTooLow, dfb_par_id(DfbPar::CurveInputFactor, 0)};
  }
  return {};
}

/// The block holds on to the version that is current now, whatever is downloaded later.
DriveError curve_wr_aut_data_index(GdvAxis& axis, Curve& block, std::uint16_t index) {
  StoredProfile* stored = nullptr;
  if (!is_one_of(index, cam_index::linear, cam_index::compensation)) {
    if (auto error = check_range_ui4(index, 1, cam_index::last)) return error;
    stored = axis.cam_profiles.current[index];
    if (stored == nullptr) return ErrorCode::CamProfileNotAvailable;
    ++stored->curve_users;
  }
  if (block.stored != nullptr) --block.stored->curve_users;
  block.stored = stored;
  block.cam = index;
  block.follower.forget();
  if (stored != nullptr) {
    block.profile = &stored->profile;
  } else {
    block.profile = index == cam_index::linear ? &one_mod : &block.gear.profile;
  }
  return {};
}

DriveError guard_input_factor(const Curve& block) {
  return refuse_as_active(is_on(block) && block.mode != Mode::Periodic);
}

/// A profile that does not start at 0 would jump at the boundary where the factor changes.
DriveError guard_output_factor(const Curve& block) {
  if (block.profile->polynomials.front().A0 != 0.0f) return refuse_while_on(block);
  return guard_input_factor(block);
}

// A gear command takes one cycle for each of its computations.

void finish_command(Curve& block, GearStatus status) {
  block.gear.status = status;
  block.element.idle();
}

void build_gear(Curve& block, std::int32_t master_distance, std::int32_t slave_distance,
                GearStatus if_exceeded) {
  OwnGear& gear = block.gear;
  CompGearPars pars = gear.pars();
  pars.master_distance = static_cast<float>(master_distance);
  pars.slave_distance = static_cast<float>(slave_distance);
  const bool holds_limits = init_compgear(pars, gear.polynomials) == GearLimit::None;
  gear.profile = {master_distance, slave_distance, gear.polynomials};
  block.follower.forget();
  finish_command(block, holds_limits ? GearStatus::Done : if_exceeded);
}

void curve_comp_check_fct(Curve& block) {
  build_gear(block, block.gear.master_distance, block.gear.slave_distance, GearStatus::Impossible);
}

/// The distance found becomes a whole number on the side that the limits allow.
void build_with_result(Curve& block) {
  constexpr float up_with_margin = 1.1f;
  OwnGear& gear = block.gear;
  const bool is_master = gear.command == GearCommand::MinMasterDistance;
  const std::int32_t distance = saturate(is_master ? gear.result + up_with_margin : gear.result);
  gear.result = static_cast<float>(distance);
  build_gear(block, is_master ? distance : gear.master_distance,
             is_master ? gear.slave_distance : distance, GearStatus::ResultExceedsLimits);
}

std::optional<float> limit_distance(const OwnGear& gear) {
  switch (gear.command) {
    case GearCommand::MinMasterDistance: return sx_min_compgear(gear.pars());
    case GearCommand::MaxPositiveSlaveDistance: return sy_pos_max_compgear(gear.pars());
    default: return sy_neg_max_compgear(gear.pars());
  }
}

void find_distance(Curve& block) {
  const std::optional<float> distance = limit_distance(block.gear);
  if (!distance) return finish_command(block, GearStatus::Impossible);
  block.gear.result = *distance;
  block.element.run<build_with_result>(block);
}

/// The cycle that served the request computes nothing yet.
void begin_command(Curve& block) {
  if (block.gear.command == GearCommand::Check) {
    return block.element.run<curve_comp_check_fct>(block);
  }
  block.element.run<find_distance>(block);
}

DriveError curve_wr_comp_cmd(Curve& block, GearCommand command) {
  if (auto error = refuse_while_computing(block)) return error;
  if (command < GearCommand::Check || command > GearCommand::MaxNegativeSlaveDistance) {
    return ErrorCode::ParameterOutOfRange;
  }
  block.gear.command = command;
  block.gear.status = GearStatus::Busy;
  block.gear.result = 0.0f;
  block.element.run<begin_command>(block);
  return {};
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Curve>;
constexpr auto while_off = refuse_while_on<Curve>;
constexpr auto gear = &Curve::gear;
constexpr auto limits = &OwnGear::limits;

constexpr Row rows[] = {
    Row::parameter<&Curve::mode>(CurveMode)
        .guard<refuse_while_computing>()
        .check<check_mode>()
        .then<start>(),
    Row::input<&Curve::input>(CurveInput).guard<while_off>(),
    Row::parameter<&Curve::cam>(CurveCamIndex).guard<while_off>().writer<curve_wr_aut_data_index>(),
    Row::reading<&Curve::result, position>(CurveResult),
    Row::reading<&Curve::result, position, fraction>(CurveResultFraction),
    Row::reading<&Curve::result, real>(CurveResultReal),
    Row::reading<&Curve::relative, position>(CurveRelative),
    Row::reading<&Curve::relative, position, fraction>(CurveRelativeFraction),
    Row::reading<&Curve::relative, real>(CurveRelativeReal),
    Row::reading<&Curve::interval_offset>(CurveIntervalOffset),
    Row::parameter<&Curve::input_factor>(CurveInputFactor)
        .guard<guard_input_factor>()
        .range(1, max_integer),
    Row::parameter<&Curve::output_factor>(CurveOutputFactor).guard<guard_output_factor>(),
    Row::parameter<gear, &OwnGear::command>(CurveGearCommand)
        .guard<while_off>()
        .writer<curve_wr_comp_cmd>(),
    Row::parameter<gear, &OwnGear::master_distance>(CurveGearMasterDistance).range(1, max_integer),
    Row::parameter<gear, &OwnGear::slave_distance>(CurveGearSlaveDistance),
    Row::parameter<gear, &OwnGear::entrance_gradient>(CurveGearEntranceGradient),
    Row::parameter<gear, &OwnGear::exit_gradient>(CurveGearExitGradient),
    Row::parameter<gear, &OwnGear::master_speed>(CurveGearMasterSpeed).range(epsilon, max_real),
    Row::parameter<gear, limits, &GearLimits::max_speed>(CurveGearMaxSpeed)
        .check<check_speed_range>(),
    Row::parameter<gear, limits, &GearLimits::min_speed>(CurveGearMinSpeed)
        .check<check_signed_speed_range>(),
    Row::parameter<gear, limits, &GearLimits::acceleration1>(CurveGearAcceleration1)
        .range(epsilon, max_real),
    Row::parameter<gear, limits, &GearLimits::acceleration2>(CurveGearAcceleration2)
        .range(epsilon, max_real),
    Row::reading<gear, &OwnGear::status>(CurveGearStatus),
    Row::reading<gear, &OwnGear::result>(CurveGearResult),
    Row::parameter<&Curve::input_offset>(CurveInputOffset).guard<while_off>(),
    Row::parameter<&Curve::output_offset>(CurveOutputOffset).guard<while_off>(),
};

}  // namespace

void add_curve_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
