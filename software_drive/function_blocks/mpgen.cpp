// MPGEN: generates a position that travels to a target, paced by time or by a master, or that runs
// at a commanded speed. The cam automat takes it as an additive master or slave position.
#include <cmath>
#include <optional>

#include "function_blocks/block.hpp"
#include "function_blocks/move_profile.hpp"

namespace kvx10::gdv {
namespace {

enum class Mode : std::uint32_t {
  Off,
  ByTime,
  ByMaster,            ///< as quickly as the limits allow at the maximum master speed
  OverMasterDistance,  ///< jolt-limited
  Speed,
  InMasterZone,  ///< like ByMaster, but only while the master is within a zone of its interval
};

enum class Status : std::uint32_t { Off, Ready, Busy, AtSpeed, Pending };

struct SpeedRun {
  float step = 0.0f;  ///< units per cycle
  float step_change = 0.0f;
  float ramp_time = 0.0f;
};

struct Zone {
  /// The master's place in the present interval.
  float relative(IntFlo master) const { return difference(master, IntFlo{origin}); }
  float length() const { return static_cast<float>(interval); }

  /// Moves to the next interval (+1) or the one before (-1).
  void shift(std::int32_t direction, float& position) {
    origin = wrapping_add(origin, direction * interval);
    position -= static_cast<float>(direction) * length();
  }

  std::int32_t first_origin = 0;
  std::int32_t interval = (1 << 30) - 1;
  float start = 0.0f;
  float end = 0.0f;  ///< may reach into the next interval

  std::int32_t origin = 0;
  float previous = 0.0f;  ///< the master's place in the last cycle
  std::int32_t seen_target = 0;
  float move_start = 0.0f;
  float direction = 1.0f;
  std::optional<float> partial_move;  ///< the distance, when the zone cannot take the whole move
};

struct Mpgen : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  std::int32_t wanted_target() const {
    return target_input.par_id != 0 ? target_input.get() : target;
  }
  float distance_to_go() const { return difference(IntFlo{target}, output.position); }
  /// Turns the master's travel into profile time.
  float time_per_master_unit() const { return 1.0f / max_master_speed; }

  Mode mode = Mode::Off;
  std::int32_t target = 0;
  IntegerSource target_input;
  float target_speed = 0.0f;
  RealSource target_speed_input;
  PositionSource master;
  float max_master_speed = 1.0f;
  std::int32_t master_distance = 1;
  TravelLimits limits;

  PositionOutput output;
  Status status = Status::Off;
  std::uint32_t error_count = 0;

  MoveProfile profile;
  IntFlo base;  ///< the output when the move began
  IntFlo master_start;
  float master_factor = 1.0f;
  std::uint32_t cycles = 0;  ///< since the move or the speed ramp began
  SpeedRun run;
  Zone zone;
};

void begin_profile(Mpgen& block) {
  block.base = block.output.position;
  block.master_start = block.master.get();
  block.master_factor = block.time_per_master_unit();
  block.cycles = 0;
  block.status = Status::Busy;
}

/// Puts out the profile at `time`. False, and no output, once its duration is over.
bool follow_profile(Mpgen& block, float time) {
  if (time >= block.profile.duration()) return false;
  block.output.set(block.base.whole, block.profile.at(time) + block.base.fraction);
  return true;
}

void arrive(Mpgen& block) {
  block.output.set(IntFlo{block.target});
  block.status = Status::Ready;
}

// Moves paced by time or by the master.

void start_move(Mpgen& block) {
  begin_profile(block);
  if (block.mode != Mode::OverMasterDistance) {
    return block.profile.calc_yt_poly3(block.distance_to_go(), block.limits);
  }
  const float duration = static_cast<float>(block.master_distance) * block.master_factor;
  const int exceeded = block.profile.calc_yt_poly7(block.distance_to_go(), duration, block.limits);
  for (int i = 0; i < exceeded; ++i) count_up(block.error_count);
}

/// Only the master's distance from its start counts, so one that turns back takes the move back.
float profile_time(const GdvAxis& axis, Mpgen& block) {
  if (block.mode == Mode::ByTime) return static_cast<float>(++block.cycles) * axis.cycle.seconds;
  return std::abs(difference(block.master.get(), block.master_start)) * block.master_factor;
}

void cycle_move(const GdvAxis& axis, Mpgen& block) {
  if (block.status != Status::Busy) {
    const IntegerSource& input = block.target_input;
    if (input.par_id == 0 || input.get() == block.output.position.whole) return;
    block.target = input.get();
    start_move(block);
  }
  if (!follow_profile(block, profile_time(axis, block))) arrive(block);
}

// The speed mode.

void start_v_comp(const CycleTime& cycle, Mpgen& block, float speed) {
  const auto [max_speed, acceleration] = block.limits;
  // A ramp to a speed that is no number would never end.
  block.target_speed = std::isnan(speed) ? 0.0f : std::clamp(speed, -max_speed, max_speed);
  const float change = block.target_speed - block.run.step / cycle.seconds;
  block.run.step_change = (change < 0.0f ? -acceleration : acceleration) * cycle.squared;
  block.run.ramp_time = std::abs(change) / acceleration;
  block.cycles = 0;
  block.status = Status::Busy;
}

void ramp_speed(const CycleTime& cycle, Mpgen& block) {
  block.run.step += block.run.step_change;
  if (static_cast<float>(++block.cycles) * cycle.seconds < block.run.ramp_time) return;
  block.run.step = cycle.seconds * block.target_speed;
  block.status = block.run.step != 0.0f ? Status::AtSpeed : Status::Ready;
}

void mpgen_cycl_fct_v(const GdvAxis& axis, Mpgen& block) {
  const RealSource& input = block.target_speed_input;
  if (input.par_id != 0 && input.get() != block.target_speed) {
    start_v_comp(axis.cycle, block, input.get());
  }
  if (block.status == Status::Busy) ramp_speed(axis.cycle, block);
  block.output.set(block.output.position + block.run.step);
}

void start_speed_mode(const GdvAxis& axis, Mpgen& block) {
  block.run = {};
  if (block.target_speed != 0.0f) start_v_comp(axis.cycle, block, block.target_speed);
  block.element.run<mpgen_cycl_fct_v>(block);
}

// Moves within a master zone.

void mpgen_cycl_fct_gear_zone_inside(Mpgen& block);
void mpgen_cycl_fct_gear_zone_outside(Mpgen& block);

void watch_target(Mpgen& block) {
  const std::int32_t target = block.wanted_target();
  if (std::exchange(block.zone.seen_target, target) == target) return;
  block.target = target;
  block.status = block.distance_to_go() == 0.0f ? Status::Ready : Status::Pending;
}

void yx_poly_zone(Mpgen& block) {
  Zone& zone = block.zone;
  zone.previous = zone.relative(block.master.get());
  const float travel = zone.direction * (zone.previous - zone.move_start);
  const bool is_running = follow_profile(block, travel * block.master_factor);
  if (is_running && travel >= 0.0f) return;

  // The move has ended, or the master has gone back behind its start.
  block.status = Status::Pending;
  block.element.run<mpgen_cycl_fct_gear_zone_inside>(block);
  if (is_running) return;
  if (!zone.partial_move) return arrive(block);
  block.output.set(block.base + *zone.partial_move);
}

/// Starts as much of a pending move as the rest of the zone has room for.
void check_calc_poly_zone(Mpgen& block, float position) {
  if (block.status == Status::Ready) return;
  Zone& zone = block.zone;
  const bool is_backwards = position < zone.previous;
  zone.direction = is_backwards ? -1.0f : 1.0f;
  // A master that has only just entered the zone starts the move at the zone's edge.
  if (is_backwards) {
    zone.move_start = zone.previous > zone.end ? zone.end : position;
  } else {
    zone.move_start = zone.previous < zone.start ? zone.start : position;
  }
  const float room = is_backwards ? zone.move_start - zone.start : zone.end - zone.move_start;
  const float reach = block.limits.reach(std::max(room, 0.0f) * block.time_per_master_unit());

  const float distance = block.distance_to_go();
  zone.partial_move.reset();
  if (std::abs(distance) > reach) zone.partial_move = std::copysign(reach, distance);
  block.profile.calc_yt_poly3(zone.partial_move.value_or(distance), block.limits);
  begin_profile(block);
  block.element.run<yx_poly_zone>(block);
}

void mpgen_cycl_fct_gear_zone_inside(Mpgen& block) {
  Zone& zone = block.zone;
  float position = zone.relative(block.master.get());
  if (position >= zone.start && position < zone.end) {
    watch_target(block);
    check_calc_poly_zone(block, position);
  } else {
    if (position >= zone.end) zone.shift(+1, position);
    block.element.run<mpgen_cycl_fct_gear_zone_outside>(block);
  }
  zone.previous = position;
}

void mpgen_cycl_fct_gear_zone_outside(Mpgen& block) {
  watch_target(block);
  Zone& zone = block.zone;
  float position = zone.relative(block.master.get());
  const bool is_ahead = position >= zone.start;
  const bool is_behind = !is_ahead && position < zone.end - zone.length();
  if (is_behind) {
    zone.shift(-1, position);
    zone.previous += zone.length();
  }
  if (is_ahead || is_behind) {
    block.element.run<mpgen_cycl_fct_gear_zone_inside>(block);
    check_calc_poly_zone(block, position);
  }
  zone.previous = position;
}

void start_zone_mode(Mpgen& block) {
  Zone& zone = block.zone;
  zone.origin = interval_start(block.master.get(), zone.first_origin, zone.interval);
  zone.seen_target = block.output.position.whole;
  float& position = zone.previous = zone.relative(block.master.get());

  const bool is_in_own_zone = position >= zone.start && position < zone.end;
  const bool is_in_zone_before = !is_in_own_zone && position < zone.end - zone.length();
  if (is_in_zone_before) zone.shift(-1, position);
  if (is_in_own_zone || is_in_zone_before) {
    return block.element.run<mpgen_cycl_fct_gear_zone_inside>(block);
  }
  block.element.run<mpgen_cycl_fct_gear_zone_outside>(block);
}

// Parameters.

DriveError refuse_while_busy(const Mpgen& block) {
  return refuse_as_active(block.status == Status::Busy);
}

/// Mode 0 is the stop, and always possible.
DriveError guard_mode(const Mpgen& block, Mode mode) {
  return refuse_as_active(mode != Mode::Off &&
                          (block.status == Status::Busy || block.mode == Mode::Speed));
}

void start(const GdvAxis& axis, Mpgen& block) {
  block.status = is_on(block) ? Status::Ready : Status::Off;
  if (block.mode == Mode::OverMasterDistance) block.error_count = 0;
  if (block.mode == Mode::Speed) return start_speed_mode(axis, block);
  if (block.mode == Mode::InMasterZone) return start_zone_mode(block);
  run_if<cycle_move>(block, is_on(block));
}

DriveError mpgen_wr_set_value(Mpgen& block, std::int32_t target) {
  if (block.mode == Mode::Speed) return ErrorCode::ParameterOutOfRange;
  block.target = target;
  if (block.mode == Mode::Off) {
    block.output.set(IntFlo{target});
  } else if (block.mode != Mode::InMasterZone) {
    start_move(block);
  }
  return {};
}

DriveError mpgen_wr_v_set_value(const GdvAxis& axis, Mpgen& block, float speed) {
  if (!is_one_of(block.mode, Mode::Off, Mode::Speed)) return ErrorCode::ParameterOutOfRange;
  block.target_speed = speed;
  if (is_on(block)) start_v_comp(axis.cycle, block, speed);
  return {};
}

DriveError check_max_speed(const GdvAxis& axis, float speed) {
  return check_range_fl(speed, epsilon, axis.cycle.max_speed());
}

void push_zone_end(Mpgen& block) { block.zone.end = std::max(block.zone.end, block.zone.start); }
void push_zone_start(Mpgen& block) {
  block.zone.start = std::min(block.zone.start, block.zone.end);
}

using enum DfbPar;
using namespace output_path;
using Row = ParRow<Mpgen>;
constexpr auto zone = &Mpgen::zone;

constexpr Row rows[] = {
    Row::parameter<&Mpgen::mode>(MpgenMode)
        .guard<guard_mode>()
        .at_most<to_underlying(Mode::InMasterZone)>()
        .then<start>(),
    Row::parameter<&Mpgen::target>(MpgenTarget)
        .guard<refuse_while_busy>()
        .writer<mpgen_wr_set_value>(),
    Row::reading<&Mpgen::output, position>(MpgenOutput),
    Row::reading<&Mpgen::output, position, fraction>(MpgenOutputFraction),
    Row::reading<&Mpgen::output, real>(MpgenOutputReal),
    Row::reading<&Mpgen::status>(MpgenStatus),
    Row::input<&Mpgen::master>(MpgenMasterInput).guard<refuse_while_busy>(),
    Row::parameter<&Mpgen::max_master_speed>(MpgenMaxMasterSpeed).range(epsilon, max_real),
    Row::parameter<&Mpgen::limits, &TravelLimits::speed>(MpgenMaxSpeed).check<check_max_speed>(),
    Row::parameter<&Mpgen::limits, &TravelLimits::acceleration>(MpgenMaxAcceleration)
        .range(epsilon, max_real),
    Row::parameter<&Mpgen::master_distance>(MpgenMasterDistance).range(1, max_interval),
    Row::input<&Mpgen::target_input>(MpgenTargetInput).guard<refuse_while_busy>(),
    Row::parameter<&Mpgen::target_speed>(MpgenTargetSpeed).writer<mpgen_wr_v_set_value>(),
    Row::input<&Mpgen::target_speed_input>(MpgenTargetSpeedInput),
    Row::parameter<&Mpgen::error_count>(MpgenErrorCount),
    Row::parameter<zone, &Zone::first_origin>(MpgenMasterStart).guard<refuse_while_on<Mpgen>>(),
    Row::parameter<zone, &Zone::interval>(MpgenMasterInterval).range(1, max_interval),
    Row::parameter<zone, &Zone::start>(MpgenZoneStart)
        .range(0.0f, max_real_position)
        .then<push_zone_end>(),
    Row::parameter<zone, &Zone::end>(MpgenZoneEnd)
        .range(0.0f, max_real_position)
        .then<push_zone_start>(),
};

}  // namespace

void add_mpgen_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
