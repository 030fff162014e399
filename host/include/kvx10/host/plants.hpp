// Models of the hardware behind a software-drive axis: a motor with its load, an encoder, switches,
// hard stops, triggers and a brake. The motor follows its command exactly and has no inertia.
//
// Positions are those of the machine, in units; homing does not change them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <kvx10/export.hpp>
#include <kvx10/gdv_io.hpp>
#include <kvx10/host/plant.hpp>

namespace kvx10::host {

/// A stretch of the axis's travel, ends included.
struct Zone {
  static constexpr double endless = std::numeric_limits<double>::infinity();

  double from = -endless;
  double to = endless;

  [[nodiscard]] bool contains(double position) const { return position >= from && position <= to; }
};

struct EncoderSettings {
  GdvIfType type = GdvIfType::Encoder32;  ///< Or `Encoder16`, or `Off`.
  double increments_per_unit = 1;         ///< Negative for an encoder that counts backwards.
  std::int64_t increments_per_revolution = 10000;
  std::int64_t reference_pulse = 0;  ///< The count at which one pulse lies; one in each revolution.
  /// The count at which the module's counter starts again from 0, at most the range of its
  /// variable; 0 for that range.
  std::int64_t counting_range = 0;
};

struct TriggerSettings {
  GdvIfType type = GdvIfType::TimedTrigger;  ///< Or `LevelTrigger`, or `Off`.
  std::optional<Zone> mark;                  ///< Where the sensor is high.
};

/// A brake that holds the load unless the drive has asked for its release for long enough.
struct BrakeSettings {
  Duration release_time{};
  Duration engage_time{};
};

/// All switches are high while they are active.
struct Mechanics {
  double start_position = 0;
  Zone travel;  ///< Between the hard stops.
  std::optional<Zone> reference_switch;
  std::optional<double> positive_end_switch;  ///< Active from here upwards.
  std::optional<double> negative_end_switch;  ///< Active from here downwards.
  std::optional<BrakeSettings> brake;
  EncoderSettings encoder;
  EncoderSettings second_encoder{.type = GdvIfType::Off};
  std::array<TriggerSettings, 2> triggers{};
};

/// What can go wrong. A silent module no longer changes its life counter.
struct PlantFaults {
  bool blocked = false;  ///< The load does not move.
  bool encoder_silent = false;
  bool encoder_not_ok = false;
  bool drive_silent = false;
  bool drive_not_ok = false;
  bool drive_not_ready = false;
  bool trigger_silent = false;
  bool digital_io_silent = false;
  Duration encoder_delay{};  ///< Added to the encoder's time stamp.
};

/// Everything but the motor. The mechanics (through `change_mechanics`) and `faults` may be
/// changed while the machine runs, except for the types of the interfaces.
///
/// A step of the plant reads and writes a few lines only: the state of the load, the faults and
/// what is fitted on the line of the plant's head; the interfaces' variables of the usual types,
/// which the drive reads and writes in every cycle between two steps, on a line of their own; and
/// the copy of what a step reads of the mechanics in every cycle, which `change_mechanics` takes
/// anew, with a servo's own setting behind it on the last line. The mechanics as given, and what
/// only `connect`, a second encoder, a counting range of encoder 1, a brake, a reference switch, a
/// mark or an early trigger needs, lie apart.
class KVX10_EXPORT AxisPlant : public Plant {
  /// The drive's variable, in the width that `wide_output_` gives.
  union DriveVariable {
    DriveVariable() : narrow{} {}

    GdvDrive16Pv narrow;
    GdvDrive32Pv wide;
  };

  /// A 32-bit encoder 1, timed triggers, the drive of either width and the digital module.
  struct UsualVariables {
    GdvEncoder32Pv encoder;
    DriveVariable drive;
    std::array<GdvTimedTriggerPv, 2> triggers;
    GdvDigitalIoPv digital;
  };

  /// The mechanics as given, the hardware structure, the variables of the other types, the
  /// brake's state and the trigger times that the application sets.
  struct OtherVariables {
    Mechanics mechanics;
    GdvHardwarePv hardware;
    GdvEncoder16Pv narrow_encoder;
    GdvEncoder16Pv narrow_second_encoder;
    GdvEncoder32Pv wide_second_encoder;
    std::array<GdvLevelTriggerPv, 2> level_triggers{};
    std::array<Duration, 2> trigger_early{};
    bool brake_open = false;
    Duration brake_moving{};
  };

  /// What the application has asked of a trigger's sensor for the next cycle.
  struct TriggerRequest {
    bool high = false;
    bool early = false;  ///< Its edge comes the time in `OtherVariables` before the cycle.
  };

  /// How a step presents an encoder.
  enum class EncoderWidth : std::uint8_t { Off, Narrow, Wide };
  /// How a step presents a trigger; both kinds keep their state in the timed variable.
  enum class TriggerKind : std::uint8_t { Off, Timed, Level };

  /// What of the mechanics is there, as far as a step must know it.
  struct Fitted {
    std::array<EncoderWidth, 2> encoders{};
    std::array<TriggerKind, 2> triggers{};
    std::array<bool, 2> marks{};
    bool reference_switch = false;
    bool brake = false;
    bool ranged_encoder = false;  ///< Encoder 1 has a counting range of its own.
  };

  /// How an encoder's increments lie on the travel, as in its settings.
  struct EncoderScale {
    double increments_per_unit;
    std::int64_t increments_per_revolution;
    std::int64_t reference_pulse;
  };

  /// What a step reads of the mechanics in every cycle; an end switch that is not there lies
  /// endlessly far.
  struct Reach {
    Zone travel;
    double positive_end_switch;
    double negative_end_switch;
    EncoderScale encoder;
  };

  double position_;
  double speed_ = 0;
  double pushed_ = 0;

 public:
  PlantFaults faults;

 private:
  Fitted fitted_;
  const bool wide_output_;
  std::array<TriggerRequest, 2> trigger_requests_{};

  alignas(64) UsualVariables usual_;
  std::unique_ptr<OtherVariables> other_;

  Reach reach_;

 public:
  std::vector<Variable> connect(const std::string& hardware_name) override;
  void step(Duration now, Duration cycle) override;

  [[nodiscard]] const Mechanics& mechanics() const { return other_->mechanics; }
  /// Lets `edit` change the mechanics, which the next step then follows.
  template <class Edit>
  void change_mechanics(Edit edit) {
    edit(other_->mechanics);
    take_mechanics();
  }

  [[nodiscard]] double position() const { return position_; }
  [[nodiscard]] double speed() const { return speed_; }  ///< units/s, over the last cycle

  /// Moves the load by hand during the next cycle, whatever holds it.
  void push(double distance) { pushed_ += distance; }

  /// Sets the level of trigger 1 or 2, `early` before the next cycle begins.
  void set_trigger(unsigned number, bool high, Duration early = {});

  // What the drive has last written.
  [[nodiscard]] std::int32_t output() const {
    return has_wide_output() ? usual_.drive.wide.value : usual_.drive.narrow.value;
  }
  [[nodiscard]] std::uint16_t output_time_stamp() const;
  [[nodiscard]] GdvDriveSignals signals() const;
  [[nodiscard]] bool enabled() const { return usual_.digital.drive_enable != 0; }

  [[nodiscard]] bool brake_holds() const { return fitted_.brake && !other_->brake_open; }

 protected:
  AxisPlant(GdvIfType drive_type, const Mechanics& settings);

  /// How far the last output moves a free motor in `seconds`. Called in every cycle.
  virtual double commanded_travel(double seconds) = 0;

  [[nodiscard]] bool has_wide_output() const { return wide_output_; }

 private:
  /// Takes what a step reads from the mechanics as they are now.
  void take_mechanics();

  /// With a brake.
  void operate_brake(Duration cycle);
  /// Returns where the load was at the begin of the cycle.
  double move(Duration cycle);
  // The load has gone from `from` to where it is now.
  void present_encoders(double from, Duration now);
  void present_triggers(double from, Duration now, Duration cycle);
};

/// An amplifier that runs the motor at the speed it is given.
class KVX10_EXPORT ServoPlant : public AxisPlant {
 public:
  /// `speed_at_max_output` is in units/s; the default is that of the drive.
  explicit ServoPlant(const Mechanics& settings = {}, double speed_at_max_output = 100000)
      : AxisPlant{GdvIfType::Servo, settings}, speed_at_max_output_{speed_at_max_output} {}

  /// A closed loop needs a position gain: 50 1/s, without a limit on the proportional action.
  void suit(KVX10AXIS_typ& parameters) const override;

 private:
  double commanded_travel(double seconds) override;

  double speed_at_max_output_;
};

/// A stepper module. Steps that it is given while the load cannot move are lost.
class KVX10_EXPORT StepperPlant : public AxisPlant {
 public:
  explicit StepperPlant(const Mechanics& settings = {}, double units_per_step = 1,
                        GdvIfType type = GdvIfType::Stepper32)
      : AxisPlant{type, settings}, units_per_step_{units_per_step} {}

  /// The steps that the module has been given while it was enabled, with their signs.
  [[nodiscard]] std::int64_t steps() const { return steps_; }

 private:
  double commanded_travel(double seconds) override;

  double units_per_step_;
  std::int32_t last_output_ = 0;
  std::int64_t steps_ = 0;
};

}  // namespace kvx10::host
