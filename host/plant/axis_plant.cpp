#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <kvx10/arithmetic.hpp>
#include <kvx10/bytes.hpp>
#include <kvx10/crc32.hpp>
#include <kvx10/host/plants.hpp>

namespace kvx10::host {
namespace {

double seconds_of(Duration time) { return std::chrono::duration<double>{time}.count(); }

std::uint16_t time_stamp_of(Duration time) { return static_cast<std::uint16_t>(time.count()); }

void show_life(std::uint8_t& counter, bool silent) {
  if (!silent) ++counter;
}

/// Moves each of a module's counters on, every one in a step of its own.
template <std::size_t count>
void show_life(std::array<std::uint8_t, count>& counters, bool silent) {
  if (silent) return;
  [&]<std::size_t... index>(std::index_sequence<index...>) {
    (++counters[index], ...);
  }(std::make_index_sequence<count>{});
}

/// A name for an interface's variable that is unique and fits into the hardware structure.
std::string interface_name(const std::string& hardware_name, const std::string& suffix) {
  const std::string name = hardware_name + suffix;
  if (name.size() < sizeof(GdvHardwarePv::Name)) return name;
  return "Plant" + std::to_string(crc32(bytes_of_text(hardware_name))) + suffix;
}

template <class Pv>
Variable variable_of(Pv& pv) {
  return {.address = &pv, .size = sizeof pv};
}

// An encoder's scale is its settings or the plant's copy of them; both have the same names.

/// The increments below `position`, rounded down and saturated. The cut towards zero is the count
/// but for a negative value with a fraction, where it lies one above.
template <class Scale>
std::int64_t count_at(const Scale& encoder, double position) {
  const double increments = position * encoder.increments_per_unit;
  const auto cut = saturate<std::int64_t>(increments);
  const bool above = increments < static_cast<double>(cut);
  return above && cut != std::numeric_limits<std::int64_t>::min() ? cut - 1 : cut;
}

/// The count of the last reference pulse at or below `count`.
template <class Scale>
std::int64_t pulse_below(const Scale& encoder, std::int64_t count) {
  return count - floor_mod(count - encoder.reference_pulse, encoder.increments_per_revolution);
}

/// What the module's counter shows at `count`. Only the settings have a counting range.
template <class Counter, class Scale>
Counter shown(const Scale& encoder, std::int64_t count) {
  if constexpr (requires { encoder.counting_range; }) {
    if (encoder.counting_range != 0) count = floor_mod(count, encoder.counting_range);
  }
  return static_cast<Counter>(count);
}

template <class Counter, class Scale>
void count_movement(GdvEncoderPv<Counter>& pv, const Scale& settings, double from, double to) {
  const std::int64_t count = count_at(settings, to);
  const std::int64_t old_pulse = pulse_below(settings, count_at(settings, from));
  const std::int64_t pulse = pulse_below(settings, count);
  pv.counter = shown<Counter>(settings, count);
  if (pulse == old_pulse) return;
  pv.latched = shown<Counter>(
      settings, pulse > old_pulse ? pulse : pulse + settings.increments_per_revolution);
  ++pv.latch_counter;
}

void record_edge(GdvTimedTriggerPv& pv, bool high, Duration time) {
  pv.level = high;
  ++(high ? pv.activations : pv.deactivations);
  (high ? pv.activation_time : pv.deactivation_time) = time_stamp_of(time);
}

/// Records the edges of a mark that the load has passed at constant speed during the last cycle.
void pass_mark(GdvTimedTriggerPv& pv, Zone mark, double from, double to, Duration now,
               Duration cycle) {
  const auto time_at = [&](double edge) {
    const double share_left = (to - edge) / (to - from);
    return now - Duration{std::llround(share_left * static_cast<double>(cycle.count()))};
  };
  if (std::max(from, to) < mark.from || std::min(from, to) > mark.to) return;
  const bool upwards = to > from;
  if (!mark.contains(from)) record_edge(pv, true, time_at(upwards ? mark.from : mark.to));
  if (!mark.contains(to)) record_edge(pv, false, time_at(upwards ? mark.to : mark.from));
}

/// Where the load was at the begin and at the end of the last cycle.
struct Travel {
  double from;
  double to;
};

template <class Counter, class Scale>
void present_encoder(GdvEncoderPv<Counter>& pv, const Scale& settings, const PlantFaults& faults,
                     Travel travel, Duration now) {
  show_life(pv.life_counter, faults.encoder_silent);
  pv.module_ok = !faults.encoder_not_ok;
  pv.time_stamp = time_stamp_of(now + faults.encoder_delay);
  count_movement(pv, settings, travel.from, travel.to);
}

/// The timed variable holds the trigger's state for both types; a level that the application sets
/// changes `early` before `now`. `mark` is null without one.
void present_trigger(GdvTimedTriggerPv& pv, const Zone* mark, bool set_high, Duration early,
                     bool silent, Travel travel, Duration now, Duration cycle) {
  show_life(pv.life_counter, silent);
  if (mark && !set_high) pass_mark(pv, *mark, travel.from, travel.to, now, cycle);
  const bool high = set_high || (mark && mark->contains(travel.to));
  if (high != (pv.level != 0)) record_edge(pv, high, now - early);
}

template <class Pv>
void present_drive(Pv& pv, const PlantFaults& faults) {
  show_life(pv.head.life_counter, faults.drive_silent);
  pv.head.drive_ok = !faults.drive_not_ok;
  pv.signals.enable_input = 1;
}

/// The end switches lie at `positive` and `negative`; `reference_switch` is null without one.
void present_digital_io(GdvDigitalIoPv& pv, const PlantFaults& faults, double position,
                        double positive, double negative, const Zone* reference_switch) {
  show_life(pv.life_counters, faults.digital_io_silent);
  pv.drive_ready = !faults.drive_not_ready;
  pv.positive_end_switch = position >= positive;
  pv.negative_end_switch = position <= negative;
  pv.reference_switch = reference_switch && reference_switch->contains(position);
}

}  // namespace

AxisPlant::AxisPlant(GdvIfType drive_type, const Mechanics& settings)
    : position_{settings.start_position},
      wide_output_{is_one_of(drive_type, GdvIfType::Stepper32, GdvIfType::StepperWithLoop32)},
      other_{std::make_unique<OtherVariables>(OtherVariables{.mechanics = settings})} {
  if (wide_output_) std::construct_at(&usual_.drive.wide);
  other_->hardware = {.DrvIf_Typ = drive_type, .DiDoIf_Typ = GdvIfType::DigitalIo};
  take_mechanics();
}

void AxisPlant::take_mechanics() {
  const Mechanics& mechanics = other_->mechanics;
  const auto width = [](GdvIfType type) {
    if (type == GdvIfType::Encoder32) return EncoderWidth::Wide;
    return type == GdvIfType::Encoder16 ? EncoderWidth::Narrow : EncoderWidth::Off;
  };
  const auto kind = [](GdvIfType type) {
    if (type == GdvIfType::Off) return TriggerKind::Off;
    return type == GdvIfType::LevelTrigger ? TriggerKind::Level : TriggerKind::Timed;
  };
  const auto& [first, second] = mechanics.triggers;
  fitted_ = {.encoders = {width(mechanics.encoder.type), width(mechanics.second_encoder.type)},
             .triggers = {kind(first.type), kind(second.type)},
             .marks = {first.mark.has_value(), second.mark.has_value()},
             .reference_switch = mechanics.reference_switch.has_value(),
             .brake = mechanics.brake.has_value(),
             .ranged_encoder = mechanics.encoder.counting_range != 0};
  const EncoderSettings& encoder = mechanics.encoder;
  reach_ = {.travel = mechanics.travel,
            .positive_end_switch = mechanics.positive_end_switch.value_or(Zone::endless),
            .negative_end_switch = mechanics.negative_end_switch.value_or(-Zone::endless),
            .encoder = {.increments_per_unit = encoder.increments_per_unit,
                        .increments_per_revolution = encoder.increments_per_revolution,
                        .reference_pulse = encoder.reference_pulse}};
}

std::vector<Variable> AxisPlant::connect(const std::string& hardware_name) {
  const Mechanics& mechanics = other_->mechanics;
  GdvHardwarePv& hardware = other_->hardware;
  hardware.EncIf1_Typ = mechanics.encoder.type;
  hardware.EncIf2_Typ = mechanics.second_encoder.type;
  hardware.TrigIf1_Typ = mechanics.triggers[0].type;
  hardware.TrigIf2_Typ = mechanics.triggers[1].type;

  std::vector<Variable> variables{{hardware_name, &hardware, sizeof hardware}};
  const auto declare = [&](GdvHardwarePv::Name& name, const char* suffix, Variable variable) {
    variable.name = interface_name(hardware_name, suffix);
    set_text(name, variable.name);
    variables.push_back(std::move(variable));
  };
  const auto encoder = [](GdvIfType type, GdvEncoder16Pv& narrow, GdvEncoder32Pv& wide) {
    return type == GdvIfType::Encoder16 ? variable_of(narrow) : variable_of(wide);
  };
  const auto trigger = [&](std::size_t index, GdvIfType type) {
    return type == GdvIfType::LevelTrigger ? variable_of(other_->level_triggers[index])
                                           : variable_of(usual_.triggers[index]);
  };
  declare(hardware.EncIf1_Name, "_Enc1",
          encoder(hardware.EncIf1_Typ, other_->narrow_encoder, usual_.encoder));
  declare(hardware.EncIf2_Name, "_Enc2",
          encoder(hardware.EncIf2_Typ, other_->narrow_second_encoder, other_->wide_second_encoder));
  declare(hardware.DrvIf_Name, "_Drv",
          has_wide_output() ? variable_of(usual_.drive.wide) : variable_of(usual_.drive.narrow));
  declare(hardware.TrigIf1_Name, "_Trig1", trigger(0, hardware.TrigIf1_Typ));
  declare(hardware.TrigIf2_Name, "_Trig2", trigger(1, hardware.TrigIf2_Typ));
  declare(hardware.DiDoIf_Name, "_DiDo", variable_of(usual_.digital));
  return variables;
}

// One step of the hardware of an axis in every cycle, in one piece: the motor's own travel is the
// only call that it makes.
[[gnu::flatten]] void AxisPlant::step(Duration now, Duration cycle) {
  if (fitted_.brake) operate_brake(cycle);
  const double from = move(cycle);
  present_encoders(from, now);
  present_triggers(from, now, cycle);
  has_wide_output() ? present_drive(usual_.drive.wide, faults)
                    : present_drive(usual_.drive.narrow, faults);
  const Zone* reference_switch = nullptr;
  if (fitted_.reference_switch) reference_switch = &*other_->mechanics.reference_switch;
  present_digital_io(usual_.digital, faults, position_, reach_.positive_end_switch,
                     reach_.negative_end_switch, reference_switch);
}

void AxisPlant::set_trigger(unsigned number, bool high, Duration early) {
  const std::size_t index = number - 1;
  trigger_requests_.at(index) = {.high = high, .early = early != Duration{}};
  other_->trigger_early[index] = early;
}

std::uint16_t AxisPlant::output_time_stamp() const {
  return (has_wide_output() ? usual_.drive.wide.head : usual_.drive.narrow.head).time_stamp;
}

GdvDriveSignals AxisPlant::signals() const {
  return has_wide_output() ? usual_.drive.wide.signals : usual_.drive.narrow.signals;
}

void AxisPlant::operate_brake(Duration cycle) {
  OtherVariables& brake = *other_;
  const BrakeSettings& settings = *brake.mechanics.brake;
  const bool release = signals().release_brake != 0;
  brake.brake_moving = release != brake.brake_open ? brake.brake_moving + cycle : Duration{};
  if (brake.brake_moving >= (release ? settings.release_time : settings.engage_time)) {
    brake.brake_open = release;
    brake.brake_moving = {};
  }
}

double AxisPlant::move(Duration cycle) {
  const double seconds = seconds_of(cycle);
  const double commanded = commanded_travel(seconds);
  const bool free = enabled() && !brake_holds() && !faults.blocked;
  const double distance = (free ? commanded : 0) + std::exchange(pushed_, 0);
  const double from = position_;
  position_ = std::clamp(from + distance, reach_.travel.from, reach_.travel.to);
  speed_ = (position_ - from) / seconds;
  return from;
}

/// An encoder or trigger of type `Off` has no variable, and nothing reads what it would show.
void AxisPlant::present_encoders(double from, Duration now) {
  const Travel travel{from, position_};
  const auto present = [&](EncoderWidth width, const auto& scale, GdvEncoder16Pv& narrow,
                           GdvEncoder32Pv& wide) {
    if (width == EncoderWidth::Wide) present_encoder(wide, scale, faults, travel, now);
    if (width == EncoderWidth::Narrow) present_encoder(narrow, scale, faults, travel, now);
  };
  // The usual encoder 1 counts through its variable's range, as the plant's copy of its scale
  // has it; one with a range of its own is presented from its settings.
  if (fitted_.ranged_encoder) [[unlikely]] {
    present(fitted_.encoders[0], other_->mechanics.encoder, other_->narrow_encoder, usual_.encoder);
  } else {
    present(fitted_.encoders[0], reach_.encoder, other_->narrow_encoder, usual_.encoder);
  }
  present(fitted_.encoders[1], other_->mechanics.second_encoder, other_->narrow_second_encoder,
          other_->wide_second_encoder);
}

void AxisPlant::present_triggers(double from, Duration now, Duration cycle) {
  const Travel travel{from, position_};
  for (std::size_t index = 0; index < usual_.triggers.size(); ++index) {
    const TriggerKind kind = fitted_.triggers[index];
    if (kind == TriggerKind::Off) continue;
    GdvTimedTriggerPv& pv = usual_.triggers[index];
    TriggerRequest& request = trigger_requests_[index];
    const Duration early =
        std::exchange(request.early, false) ? other_->trigger_early[index] : Duration{};
    const Zone* mark = nullptr;
    if (fitted_.marks[index]) mark = &*other_->mechanics.triggers[index].mark;
    present_trigger(pv, mark, request.high, early, faults.trigger_silent, travel, now, cycle);
    if (kind == TriggerKind::Level) other_->level_triggers[index] = {pv.life_counter, pv.level};
  }
}

}  // namespace kvx10::host
