// The cycle of the drive, trigger and digital interfaces.

#include "io/interfaces.hpp"

#include <cstring>
#include <utility>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

/// Reports a failed module once per switch-on, and ramps the output down.
void fail(GdvAxis& axis, bool& monitored, DriveError error) {
  if (!std::exchange(monitored, false)) return;
  axis.errors.enter(error);
  init_emergency_ramp(axis, axis.stop.error_ramp);
}

/// Takes over a trigger's level, and returns whether that was an edge.
bool detect_edge(GdvAxis& axis, TriggerInterface& trigger, Input input, std::uint8_t level) {
  // Reduced to 0 or 1, a level can never equal `unsettled`, so the first level after a reset gets
  // past the comparison below.
  const auto high = static_cast<std::uint8_t>(level != 0);
  if (trigger.settled_level == high || axis.inputs.forced.has(input)) return false;
  trigger.settled_level = high;
  // An input that is active at low turns this round: level 0 with active_high unset makes it
  // active. If the status already shows that, the level is settled but no edge is returned.
  const bool active = (high != 0) == axis.inputs.active_high.has(input);
  if (active == axis.status.is_active(input)) return false;
  set_input(axis.status, axis.input_status, input, active);
  return true;
}

/// The system time nearest to now that ends in these 16 bits.
std::uint32_t extend_time_stamp(std::uint32_t now_us, std::uint16_t stamp) {
  // The signed 16-bit difference is the stamp's age: 131077 - 65520 = 65557, cut to 21, gives
  // 131056, whose low 16 bits are 65520 again. This holds for ages up to 32767 µs.
  return now_us - static_cast<std::uint32_t>(static_cast<std::int16_t>(now_us - stamp));
}

// The level only updates the status here; edges come from the module's own counters and stamps. A
// pulse shorter than a cycle leaves the level unchanged but moves both counters, and is still
// reported.
void gdv_TriggerFunction(GdvAxis& axis, TriggerInterface& trigger, Input input) {
  const GdvTimedTriggerPv& pv = *trigger.timed;
  const std::uint32_t now_us = axis.kernel.time_us;
  detect_edge(axis, trigger, input, pv.level);
  if (std::exchange(trigger.last_activations, pv.activations) != pv.activations) {
    get_trigger_time(axis, input, Edge::BecameActive,
                     extend_time_stamp(now_us, pv.activation_time));
  }
  if (std::exchange(trigger.last_deactivations, pv.deactivations) != pv.deactivations) {
    get_trigger_time(axis, input, Edge::BecameInactive,
                     extend_time_stamp(now_us, pv.deactivation_time));
  }
}

void gdv_TriggerDIGinFunction(GdvAxis& axis, TriggerInterface& trigger, Input input) {
  if (!detect_edge(axis, trigger, input, trigger.level_only->level)) return;
  const Edge edge = axis.status.is_active(input) ? Edge::BecameActive : Edge::BecameInactive;
  // The module gives no stamp, so the edge gets the time of the cycle that found it.
  get_trigger_time(axis, input, edge, axis.kernel.time_us);
}

void read_trigger_module(GdvAxis& axis, TriggerInterface& trigger, Input input) {
  const auto life = trigger.timed ? trigger.timed->life_counter : trigger.level_only->life_counter;
  if (!trigger.life.changes_to(life)) {
    fail(axis, trigger.monitored,
         {ErrorCode::TriggerModuleNotOk, input == Input::Trigger1 ? 1 : 2});
  } else if (trigger.timed) {
    gdv_TriggerFunction(axis, trigger, input);
  } else {
    gdv_TriggerDIGinFunction(axis, trigger, input);
  }
}

void read_trigger(GdvAxis& axis, TriggerInterface& trigger, Input input) {
  if (trigger.bound()) {
    read_trigger_module(axis, trigger, input);
  } else {
    // An unbound trigger reads as low. Once that level is settled, at_rest() holds and
    // gdv_cyc_TrigIf can clear reads_triggers.
    detect_edge(axis, trigger, input, 0);
  }
}

}  // namespace

/// Taken as one word each, two sets of counters differ in every counter when their XOR has no zero
/// byte. Subtracting one from each byte borrows into the top bit of the lowest zero byte, and only
/// a zero byte below can make that happen for a byte that is not zero.
bool every_counter_changed(const DigitalIoInterface::LifeCounters& now,
                           const DigitalIoInterface::LifeCounters& last) {
  constexpr std::uint64_t ones = 0x01'0101'0101;
  constexpr std::uint64_t tops = ones << 7;
  static_assert(sizeof now <= sizeof ones);
  std::uint64_t now_word = 0;
  std::uint64_t last_word = 0;
  // On a little-endian target the counters fill the low five bytes, where `ones` and `tops` have
  // their bits; the upper three stay zero and are masked out.
  std::memcpy(&now_word, now.data(), sizeof now);
  std::memcpy(&last_word, last.data(), sizeof last);
  const std::uint64_t differences = now_word ^ last_word;
  // `~differences` drops bytes whose own top bit is set: 0x90 - 1 = 0x8F would otherwise look like
  // a borrow. An unchanged counter gives 0x00 - 1 = 0xFF, keeps its top bit and makes the result
  // false.
  return ((differences - ones) & ~differences & tops) == 0;
}

void IoInterfaces::enable(bool on) {
  if (digital.pv) digital.pv->drive_enable = on ? 1 : 0;
  drive.monitored = digital.monitored = triggers[0].monitored = triggers[1].monitored = on;
}

void read_triggers_anew(GdvAxis& axis) {
  for (TriggerInterface& trigger : axis.io.triggers) {
    // Makes the next detect_edge compare the level with the status again, even if the level itself
    // has not changed.
    trigger.settled_level = TriggerInterface::unsettled;
  }
  axis.reads_triggers = true;
}

void connect_level_trigger(GdvAxis& axis, std::size_t index, const GdvLevelTriggerPv& module) {
  // Only the address is kept, so the module's variable must outlive its use by the axis. An index
  // beyond the two triggers makes at() throw.
  axis.io.triggers.at(index).level_only = &module;
  axis.reads_triggers = true;
}

void gdv_cyc_TrigIf(GdvAxis& axis) {
  auto& triggers = axis.io.triggers;
  read_trigger(axis, triggers[0], Input::Trigger1);
  read_trigger(axis, triggers[1], Input::Trigger2);
  axis.reads_triggers = !(triggers[0].at_rest() && triggers[1].at_rest());
}

void gdv_cyc_DiDoIf(GdvAxis& axis) {
  DigitalIoInterface& digital = axis.io.digital;
  if (!digital.pv) return;
  const auto& counters = digital.pv->life_counters;
  const bool alive = every_counter_changed(counters, digital.last_life_counters);
  // Taken over before the monitoring test, so that the first cycle after switch-on compares with
  // the counters of the cycle before it, not with those from the last switch-off.
  digital.last_life_counters = counters;
  if (!digital.monitored) return;

  if (!alive) {
    digital.monitored = false;
    axis.errors.enter(ErrorCode::DiDoModuleNotOk);
    init_emergency_stop(axis, axis.stop.error_ramp, AfterStop::SwitchOff);
  }
  // After a dead module this test still runs, but fail() then finds `monitored` cleared and adds
  // no second error.
  if (digital.pv->drive_ready != 1 && axis.controller.state == ControllerState::On) {
    fail(axis, digital.monitored, ErrorCode::DiDoDriveNotReady);
  }
}

// Needs a bound drive, as head and signals are used untested. The stamp and the brake output are
// written even in a cycle that reports an error.
void gdv_cyc_DrvIf(GdvAxis& axis) {
  DriveInterface& drive = axis.io.drive;
  if (!drive.life.changes_to(drive.head->life_counter)) {
    fail(axis, drive.monitored, ErrorCode::DriveModuleNotOk);
  } else if (drive.head->drive_ok != 1 && axis.controller.state == ControllerState::On) {
    fail(axis, drive.monitored, ErrorCode::DriveOkNotSet);
  }
  // Only the low 16 bits are sent: a time of 65000 µs and a delay of 1000 µs give 66000, sent as
  // 464.
  drive.head->time_stamp =
      static_cast<std::uint16_t>(axis.kernel.time_us + to_word(axis.loop.command.delay_us));
  drive.signals->release_brake = axis.brake.release_commanded ? 1 : 0;
}

}  // namespace kvx10::gdv
