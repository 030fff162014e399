// The six interfaces through which an axis reaches its hardware, each a process variable.
// An interface that is absent or simulated points to none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <kvx10/arithmetic.hpp>
#include <kvx10/gdv_io.hpp>

namespace kvx10::gdv {

struct GdvAxis;
struct GdvEncoder;

/// Tells whether a module is still running.
struct LifeCounter {
  std::uint8_t last = 255;

  bool changes_to(std::uint8_t now) {
    const bool changed = now != last;
    last = now;
    return changed;
  }
};

struct EncoderInterface {
  const GdvEncoder16Pv* narrow = nullptr;
  const GdvEncoder32Pv* wide = nullptr;
  LifeCounter life;
  std::uint16_t last_time_stamp = 0;
  std::int32_t tolerance_us = 0;
  std::int64_t last_counter = 0;
  /// The encoder's counting range in increments, taken over with its parameters.
  std::int64_t range = 0;

  bool bound() const { return narrow != nullptr || wide != nullptr; }
};

// `monitored` is set at switch-on, and cleared at switch-off or by the interface's first error.

struct DriveInterface {
  GdvIfType type = GdvIfType::Simulated;
  GdvDriveHead* head = nullptr;
  GdvDriveSignals* signals = nullptr;
  std::int16_t* narrow_value = nullptr;
  std::int32_t* wide_value = nullptr;
  LifeCounter life;
  bool monitored = false;

  bool bound() const { return head != nullptr; }
  bool is_servo() const { return type == GdvIfType::Servo; }
  bool is_open_loop() const { return is_one_of(type, GdvIfType::Stepper16, GdvIfType::Stepper32); }

  /// A 16-bit step count simply wraps.
  void write_value(std::int32_t value) {
    if (wide_value) {
      *wide_value = value;
    } else {
      *narrow_value = static_cast<std::int16_t>(value);
    }
  }
};

struct TriggerInterface {
  static constexpr std::uint8_t unsettled = 2;

  const GdvTimedTriggerPv* timed = nullptr;
  const GdvLevelTriggerPv* level_only = nullptr;
  LifeCounter life;
  std::uint8_t last_activations = 0;
  std::uint8_t last_deactivations = 0;
  bool monitored = false;
  /// Whether the level was high (1) or low (0) when the status last took it over; `unsettled`
  /// while it is forced and after forcing or the active levels change. Only taking over a level
  /// and forcing write a trigger's status, so while the level stays the same the status shows it.
  std::uint8_t settled_level = unsettled;

  bool bound() const { return timed != nullptr || level_only != nullptr; }
  /// Unbound and settled at low: until forcing or the active levels change, a cycle finds nothing.
  bool at_rest() const { return !bound() && settled_level == 0; }
};

struct DigitalIoInterface {
  using LifeCounters = std::array<std::uint8_t, 5>;

  GdvDigitalIoPv* pv = nullptr;
  LifeCounters last_life_counters{};
  bool monitored = false;
};

/// Whether each of the counters differs from its last value.
bool every_counter_changed(const DigitalIoInterface::LifeCounters& now,
                           const DigitalIoInterface::LifeCounters& last);

/// The triggers and the drive's head lead, which share a line: the cycle of a simulated axis reads
/// the triggers while one has something to read (`GdvAxis::reads_triggers`), and nothing else of
/// the interfaces.
struct IoInterfaces {
  std::array<TriggerInterface, 2> triggers{};
  DriveInterface drive;
  DigitalIoInterface digital;
  std::array<EncoderInterface, 2> encoders{};

  /// Sets the drive's enable output, and monitors the modules while it is set.
  void enable(bool on);
};

/// The next cycle takes each trigger's level over anew.
void read_triggers_anew(GdvAxis& axis);

/// Gives a trigger the module that an axis without a hardware variable reads it from.
void connect_level_trigger(GdvAxis& axis, std::size_t index, const GdvLevelTriggerPv& module);

/// Binds what the axis's hardware variable names; without one the axis is simulated. Logs why it
/// fails.
bool bind_interfaces(GdvAxis& axis);

// Steps of the drive cycle.
void gdv_cyc_EncIf(GdvAxis& axis);
void gdv_cyc_DiDoIf(GdvAxis& axis);
void gdv_cyc_TrigIf(GdvAxis& axis);
void gdv_cyc_DrvIf(GdvAxis& axis);

EncoderInterface& interface_of(GdvAxis& axis, const GdvEncoder& encoder);

/// Splits the counting range and the counter into revolutions and increments anew.
void gdv_calc_parameter_EncIf(GdvAxis& axis, GdvEncoder& encoder);

}  // namespace kvx10::gdv
