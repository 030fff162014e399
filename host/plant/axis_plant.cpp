#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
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

/// The increments below `position`, rounded down and saturated. The cut towards zero is the count
/// but for a negative value with a fraction, where it lies one above.
std::int64_t count_at(const EncoderSettings& encoder, double position) {
  const double increments = position * encoder.increments_per_unit;
  const auto cut = saturate<std::int64_t>(increments);
  const bool above = increments < static_cast<double>(cut);
  return above && cut != std::numeric_limits<std::int64_t>::min() ? cut - 1 : cut;
}

/// The count of the last reference pulse at or below `count`.
std::int64_t pulse_below(const EncoderSettings& encoder, std::int64_t count) {
  return count - floor_mod(count - encoder.reference_pulse, encoder.increments_per_revolution);
}

template <class Counter>
void count_movement(GdvEncoderPv<Counter>& pv, const EncoderSettings& settings, double from,
                    double to) {
  const std::int64_t count = count_at(settings, to);
  const std::int64_t old_pulse = pulse_below(settings, count_at(settings, from));
  const std::int64_t pulse = pulse_below(settings, count);
  pv.counter = static_cast<Counter>(count);
  if (pulse == old_pulse) return;
  pv.latched =
      static_cast<Counter>(pulse > old_pulse ? pulse : pulse + settings.increments_per_revolution);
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

}  // namespace

AxisPlant::AxisPlant(GdvIfType drive_type, const Mechanics& settings)
    : mechanics{settings},
      position_{settings.start_position},
      previous_position_{settings.start_position},
      wide_output_{is_one_of(drive_type, GdvIfType::Stepper32, GdvIfType::StepperWithLoop32)},
      hardware_{.DrvIf_Typ = drive_type, .DiDoIf_Typ = GdvIfType::DigitalIo} {}

std::vector<Variable> AxisPlant::connect(const std::string& hardware_name) {
  hardware_.EncIf1_Typ = mechanics.encoder.type;
  hardware_.EncIf2_Typ = mechanics.second_encoder.type;
  hardware_.TrigIf1_Typ = mechanics.triggers[0].type;
  hardware_.TrigIf2_Typ = mechanics.triggers[1].type;

  std::vector<Variable> variables{{hardware_name, &hardware_, sizeof hardware_}};
  const auto declare = [&](GdvHardwarePv::Name& name, const char* suffix, Variable variable) {
    variable.name = interface_name(hardware_name, suffix);
    set_text(name, variable.name);
    variables.push_back(std::move(variable));
  };
  const auto encoder = [](Encoder& pvs, GdvIfType type) {
    return type == GdvIfType::Encoder16 ? variable_of(pvs.narrow) : variable_of(pvs.wide);
  };
  const auto trigger = [](Trigger& pvs, GdvIfType type) {
    return type == GdvIfType::LevelTrigger ? variable_of(pvs.level_only) : variable_of(pvs.timed);
  };
  declare(hardware_.EncIf1_Name, "_Enc1", encoder(encoders_[0], hardware_.EncIf1_Typ));
  declare(hardware_.EncIf2_Name, "_Enc2", encoder(encoders_[1], hardware_.EncIf2_Typ));
  declare(hardware_.DrvIf_Name, "_Drv",
          has_wide_output() ? variable_of(wide_drive_) : variable_of(narrow_drive_));
  declare(hardware_.TrigIf1_Name, "_Trig1", trigger(triggers_[0], hardware_.TrigIf1_Typ));
  declare(hardware_.TrigIf2_Name, "_Trig2", trigger(triggers_[1], hardware_.TrigIf2_Typ));
  declare(hardware_.DiDoIf_Name, "_DiDo", variable_of(digital_));
  return variables;
}

void AxisPlant::step(Duration now, Duration cycle) {
  operate_brake(cycle);
  move(cycle);
  present_encoder(encoders_[0], mechanics.encoder, now);
  present_encoder(encoders_[1], mechanics.second_encoder, now);
  present_trigger(triggers_[0], mechanics.triggers[0], now, cycle);
  present_trigger(triggers_[1], mechanics.triggers[1], now, cycle);
  present_drive();
  present_digital_io();
}

void AxisPlant::set_trigger(unsigned number, bool high, Duration early) {
  Trigger& trigger = triggers_.at(number - 1);
  trigger.set_high = high;
  trigger.set_early = early;
}

std::int32_t AxisPlant::output() const {
  return has_wide_output() ? wide_drive_.value : narrow_drive_.value;
}

std::uint16_t AxisPlant::output_time_stamp() const {
  return (has_wide_output() ? wide_drive_.head : narrow_drive_.head).time_stamp;
}

GdvDriveSignals AxisPlant::signals() const {
  return has_wide_output() ? wide_drive_.signals : narrow_drive_.signals;
}

void AxisPlant::operate_brake(Duration cycle) {
  if (!mechanics.brake) return;
  const bool release = signals().release_brake != 0;
  brake_moving_ = release != brake_open_ ? brake_moving_ + cycle : Duration{};
  if (brake_moving_ >= (release ? mechanics.brake->release_time : mechanics.brake->engage_time)) {
    brake_open_ = release;
    brake_moving_ = {};
  }
}

void AxisPlant::move(Duration cycle) {
  const double seconds = seconds_of(cycle);
  const double commanded = commanded_travel(seconds);
  const bool free = enabled() && !brake_holds() && !faults.blocked;
  const double distance = (free ? commanded : 0) + std::exchange(pushed_, 0);
  previous_position_ = position_;
  position_ = std::clamp(position_ + distance, mechanics.travel.from, mechanics.travel.to);
  speed_ = (position_ - previous_position_) / seconds;
}

void AxisPlant::present_encoder(Encoder& encoder, const EncoderSettings& settings,
                                Duration now) const {
  const auto present = [&](auto& pv) {
    show_life(pv.life_counter, faults.encoder_silent);
    pv.module_ok = !faults.encoder_not_ok;
    pv.time_stamp = time_stamp_of(now + faults.encoder_delay);
    count_movement(pv, settings, previous_position_, position_);
  };
  if (settings.type == GdvIfType::Encoder16) present(encoder.narrow);
  if (settings.type == GdvIfType::Encoder32) present(encoder.wide);
}

void AxisPlant::present_trigger(Trigger& trigger, const TriggerSettings& settings, Duration now,
                                Duration cycle) const {
  GdvTimedTriggerPv& pv = trigger.timed;
  show_life(pv.life_counter, faults.trigger_silent);
  if (settings.mark && !trigger.set_high) {
    pass_mark(pv, *settings.mark, previous_position_, position_, now, cycle);
  }
  const bool high = trigger.set_high || (settings.mark && settings.mark->contains(position_));
  if (high != (pv.level != 0)) record_edge(pv, high, now - trigger.set_early);
  trigger.set_early = {};
  trigger.level_only = {pv.life_counter, pv.level};
}

void AxisPlant::present_drive() {
  const auto present = [&](auto& pv) {
    show_life(pv.head.life_counter, faults.drive_silent);
    pv.head.drive_ok = !faults.drive_not_ok;
    pv.signals.enable_input = 1;
  };
  has_wide_output() ? present(wide_drive_) : present(narrow_drive_);
}

void AxisPlant::present_digital_io() {
  if (!faults.digital_io_silent) {
    for (std::uint8_t& counter : digital_.life_counters) ++counter;
  }
  digital_.drive_ready = !faults.drive_not_ready;
  digital_.positive_end_switch = position_ >= mechanics.positive_end_switch.value_or(Zone::endless);
  digital_.negative_end_switch =
      position_ <= mechanics.negative_end_switch.value_or(-Zone::endless);
  digital_.reference_switch =
      mechanics.reference_switch && mechanics.reference_switch->contains(position_);
}

}  // namespace kvx10::host
