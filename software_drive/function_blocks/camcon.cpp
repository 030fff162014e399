// CAMCON: one track of a cam switch. Its output is 1 while a position lies within one of the cams
// of a repeating interval.
#include <cmath>

#include "function_blocks/block.hpp"
#include "runtime/edge_detector.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t record_count = 5;
constexpr std::uint32_t max_cams = 64;
constexpr float max_delay = 10.0f;

enum class Start : std::uint32_t {
  AtOnce = 1,
  AtOnceWithOutput = 2,  ///< also sets the output for the present position
  AtNextInterval = 4,
  AtEvent = 5,  ///< one interval from the position of each event
};

/// Added to a start mode.
constexpr std::uint32_t forwards_only = 16;

enum class Selection : std::uint32_t {
  Keep = 0,
  AtOnce = 1,
  AtOnceWithOutput = 2,
  AtIntervalBoundary = 4,
};

/// The switch points of a track: each cam's start and end, meant to be in ascending order.
struct TrackRecord {
  std::uint32_t capacity() const { return static_cast<std::uint32_t>(storage.size() / 2); }

  DriveError check_usable() const {
    const bool is_filled = point_count != 0 && storage[point_count - 1] != 0.0f;
    return is_filled ? DriveError{} : ErrorCode::SwitchPositionsNotAscending;
  }

  std::span<float> storage;  ///< sized by the first cam count written
  std::size_t point_count = 0;
};

struct Camcon : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Start start() const { return Start{mode & ~forwards_only}; }
  bool switches_backwards() const { return (mode & forwards_only) == 0; }
  bool is_inside_cam() const { return next_point % 2 != 0; }
  std::size_t point_count() const { return records[active_record].point_count; }
  float point(std::size_t index) const { return records[active_record].storage[index]; }
  float length() const { return static_cast<float>(interval); }

  void switch_to(std::size_t index) {
    next_point = index;
    output = is_inside_cam() ? 1 : 0;
  }

  void move_interval(std::int32_t distance) { origin.whole = wrapping_add(origin.whole, distance); }

  std::uint32_t mode = 0;
  PositionSource input;
  IntegerSource event;
  std::int32_t start_position = 0;
  std::int32_t interval = 1;
  float on_delay = 0.0f;  ///< s, like the next two
  float off_delay = 0.0f;
  float filter_time = 0.0f;
  float hysteresis = 0.0f;

  std::uint32_t edited_record = 0;
  std::uint32_t cam_count = 0;
  std::uint32_t cam_number = 0;  ///< from 1
  float cam_start = 0.0f;
  float cam_end = 0.0f;
  std::uint32_t named_record = 0;
  Selection selection = Selection::Keep;

  std::uint32_t output = 0;
  float speed = 0.0f;  ///< units/s, filtered
  std::uint32_t active_record = 0;
  std::uint32_t upcoming_record = 0;  ///< becomes active at the next interval boundary
  std::array<TrackRecord, record_count> records{};

  IntFlo position;
  IntFlo origin;               ///< of the present interval
  std::size_t next_point = 0;  ///< the first that lies ahead
  std::int32_t look_back = 0;  ///< how far the next interval boundary behind is, while waiting
  std::int32_t event_origin = 0;
  EdgeDetector event_edge;
};

/// Reads the input, and tells where in the interval it will be when the output has switched.
float get_x_v(const GdvAxis& axis, Camcon& block) {
  const IntFlo previous = std::exchange(block.position, block.input.get());
  const float gain = 1.0f / (block.filter_time + axis.cycle.seconds);
  block.speed =
      difference(block.position, previous) * gain + block.filter_time * gain * block.speed;
  const float delay = block.is_inside_cam() ? block.off_delay : block.on_delay;
  return difference(block.position, block.origin) + block.speed * delay;
}

void search_set_cam(Camcon& block) {
  const auto points = block.records[block.active_record].storage.first(block.point_count());
  const float position = difference(block.position, block.origin);
  block.next_point =
      static_cast<std::size_t>(std::ranges::upper_bound(points, position) - points.begin());
  // Before the first cam, the last one may still reach over from the interval before.
  if (block.next_point == 0 && position + block.length() < points.back()) {
    block.next_point = points.size() - 1;
    block.move_interval(-block.interval);
  }
}

void cycl_fct_event(const GdvAxis& axis, Camcon& block);

void await_event(Camcon& block) {
  block.event_edge.last = block.event.get();
  block.element.run<cycl_fct_event>(block);
}

/// Crosses an interval boundary. False when that ends the interval that an event has started.
bool cross_boundary(Camcon& block) {
  block.active_record = block.upcoming_record;
  block.next_point = 0;
  const bool is_over = block.start() == Start::AtEvent && block.origin.whole != block.event_origin;
  if (is_over) await_event(block);
  return !is_over;
}

/// Passes at most one switch point. False when the block has gone back to waiting.
bool switch_forwards(Camcon& block, float x) {
  if (block.next_point < block.point_count()) {
    if (x - block.hysteresis >= block.point(block.next_point)) {
      block.switch_to(block.next_point + 1);
    }
  } else if (x >= block.length()) {
    block.move_interval(block.interval);
    if (!cross_boundary(block)) return false;
    if (x - block.length() - block.hysteresis >= block.point(0)) block.switch_to(1);
  }
  return true;
}

void switch_backwards(Camcon& block, float x) {
  if (block.next_point == 0) {
    if (!(x < 0.0f) || !cross_boundary(block)) return;
    block.move_interval(-block.interval);
    block.next_point = block.point_count();
    x += block.length();
  }
  if (x + block.hysteresis < block.point(block.next_point - 1)) {
    block.switch_to(block.next_point - 1);
  }
}

void cycl_fct_pos_neg(const GdvAxis& axis, Camcon& block) {
  const float x = get_x_v(axis, block);
  if (block.speed >= 0.0f && !switch_forwards(block, x)) return;
  if (block.speed <= 0.0f && block.switches_backwards()) switch_backwards(block, x);
}

void cycl_fct_iv(const GdvAxis& axis, Camcon& block) {
  const float x = get_x_v(axis, block);
  const bool is_behind = x < -static_cast<float>(block.look_back) && block.switches_backwards();
  if (is_behind) block.move_interval(wrapping_neg(block.look_back));
  if (is_behind || x >= 0.0f) block.element.run<cycl_fct_pos_neg>(block);
}

void cycl_fct_event(const GdvAxis& axis, Camcon& block) {
  if (!block.event_edge.rose(block.event.get())) {
    get_x_v(axis, block);
    return;
  }
  block.origin = block.input.get();
  block.event_origin = block.origin.whole;
  block.element.run<cycl_fct_pos_neg>(block);
  cycl_fct_pos_neg(axis, block);
}

void start_at_once(Camcon& block) {
  block.origin = {interval_start(block.position, block.start_position, block.interval)};
  search_set_cam(block);
  if (block.start() == Start::AtOnceWithOutput) block.switch_to(block.next_point);
  block.element.run<cycl_fct_pos_neg>(block);
}

void start_at_next_interval(Camcon& block) {
  const double distance = long_distance(IntFlo{block.start_position}, block.position);
  const std::int32_t intervals = saturate(std::ceil(std::abs(distance) / block.interval));
  block.look_back = wrapping_mul(block.interval, intervals);
  block.origin = {wrapping_add(block.start_position, distance > 0.0 ? block.look_back : 0)};
  block.element.run<cycl_fct_iv>(block);
}

void start(Camcon& block) {
  if (!is_on(block)) return block.element.idle();
  block.active_record = block.upcoming_record;
  block.position = block.input.get();
  block.speed = 0.0f;
  block.next_point = 0;
  switch (block.start()) {
    case Start::AtOnce:
    case Start::AtOnceWithOutput: return start_at_once(block);
    case Start::AtNextInterval: return start_at_next_interval(block);
    case Start::AtEvent: return await_event(block);
  }
}

DriveError check_mode(const Camcon& block, std::uint32_t mode) {
  using enum Start;
  if (mode == 0) return {};
  if (!is_one_of(Start{mode & ~forwards_only}, AtOnce, AtOnceWithOutput, AtNextInterval, AtEvent)) {
    return ErrorCode::ParameterOutOfRange;
  }
  return block.records[block.upcoming_record].check_usable();
}

DriveError camcon_wr_max_cam(GdvAxis& axis, Camcon& block, std::uint32_t cams) {
  TrackRecord& record = block.records[block.edited_record];
  if (record.storage.empty()) record.storage = axis.kernel.pool.allocate_array<float>(2 * cams);
  if (record.storage.empty()) return ErrorCode::DriveOutOfMemory;
  if (auto error = check_range_ui4(cams, 1, record.capacity())) return error;
  record.point_count = 2 * cams;
  block.cam_count = cams;
  return {};
}

DriveError check_cam_number(const Camcon& block, std::uint32_t number) {
  return check_range_ui4(number, 1, block.records[block.edited_record].capacity());
}

DriveError camcon_wr_cam_s2(Camcon& block, float end) {
  if (end < block.cam_start) return ErrorCode::SwitchPositionsNotAscending;
  if (block.cam_number != 0) {
    // Another record may be edited by now than when the number was written.
    if (auto error = check_cam_number(block, block.cam_number)) return error;
    const auto cam = block.records[block.edited_record].storage.subspan(2 * (block.cam_number - 1));
    cam[0] = block.cam_start;
    cam[1] = end;
  }
  block.cam_end = end;
  return {};
}

DriveError check_record(const Camcon& block, std::uint32_t record) {
  return block.records[record].check_usable();
}

void switch_select_mode(Camcon& block) {
  block.upcoming_record =
      block.selection == Selection::Keep ? block.active_record : block.named_record;
  if (!is_one_of(block.selection, Selection::AtOnce, Selection::AtOnceWithOutput)) return;
  block.active_record = block.named_record;
  if (!is_on(block)) return;
  search_set_cam(block);
  if (block.selection == Selection::AtOnceWithOutput) block.switch_to(block.next_point);
}

using enum DfbPar;
using Row = ParRow<Camcon>;

constexpr Row rows[] = {
    Row::parameter<&Camcon::mode>(CamconMode)
        .guard<refuse_restart<Camcon>>()
        .check<check_mode>()
        .then<start>(),
    Row::input<&Camcon::input>(CamconInput).guard<refuse_while_on<Camcon>>(),
    Row::parameter<&Camcon::start_position>(CamconStartPosition).guard<refuse_while_on<Camcon>>(),
    Row::parameter<&Camcon::interval>(CamconInterval).range(1, max_interval),
    Row::parameter<&Camcon::on_delay>(CamconOnDelay).range(0.0f, max_delay),
    Row::parameter<&Camcon::off_delay>(CamconOffDelay).range(0.0f, max_delay),
    Row::parameter<&Camcon::filter_time>(CamconFilterTime).range(0.0f, max_delay),
    Row::parameter<&Camcon::hysteresis>(CamconHysteresis).range(0.0f, max_real_position),
    Row::parameter<&Camcon::cam_count>(CamconCamCount)
        .range(1u, max_cams)
        .writer<camcon_wr_max_cam>(),
    Row::parameter<&Camcon::cam_number>(CamconCamIndex).check<check_cam_number>(),
    Row::parameter<&Camcon::cam_start>(CamconCamStart).range(0.0f, max_real_position),
    Row::parameter<&Camcon::cam_end>(CamconCamEnd)
        .range(0.0f, max_real_position)
        .writer<camcon_wr_cam_s2>(),
    Row::parameter<&Camcon::output>(CamconOutput).range(0u, 1u),
    Row::reading<&Camcon::speed>(CamconInputSpeed),
    Row::input<&Camcon::event>(CamconEventInput),
    Row::parameter<&Camcon::edited_record>(CamconEditedRecord).range(0u, record_count - 1),
    Row::parameter<&Camcon::named_record>(CamconSelectedRecord)
        .range(0u, record_count - 1)
        .check<check_record>()
        .then<switch_select_mode>(),
    Row::parameter<&Camcon::selection>(CamconSelectMode)
        .one_of<Selection::Keep, Selection::AtOnce, Selection::AtOnceWithOutput,
                Selection::AtIntervalBoundary>()
        .then<switch_select_mode>(),
    Row::reading<&Camcon::active_record>(CamconActiveRecord),
};

}  // namespace

void add_camcon_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
