// The process variables through which a software-drive axis reaches its I/O modules. The
// application declares them and maps the modules' channels onto their members.
//
// A module changes its life counter in every cycle. Time stamps are the low 16 bits of the system
// time in microseconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvx10 {

enum class GdvIfType : std::uint16_t {
  Off = 0,
  Encoder16 = 100,
  Encoder32 = 101,
  Stepper16 = 110,
  Stepper32 = 111,
  StepperWithLoop16 = 112,
  StepperWithLoop32 = 113,
  Servo = 120,
  TimedTrigger = 130,
  LevelTrigger = 131,
  DigitalIo = 140,
  Simulated = 1000,
};

/// `AX_HwPv`: the type of each interface of one axis, and the name of the variable that carries it.
struct GdvHardwarePv {
  using Name = std::array<char, 34>;

  GdvIfType EncIf1_Typ{};
  GdvIfType EncIf2_Typ{};
  GdvIfType DrvIf_Typ{};
  GdvIfType TrigIf1_Typ{};
  GdvIfType TrigIf2_Typ{};
  GdvIfType DiDoIf_Typ{};
  Name EncIf1_Name{};
  Name EncIf2_Name{};
  Name DrvIf_Name{};
  Name TrigIf1_Name{};
  Name TrigIf2_Name{};
  Name DiDoIf_Name{};
  std::array<std::uint8_t, 40> reserved{};
};
static_assert(sizeof(GdvHardwarePv) == 256 && offsetof(GdvHardwarePv, DiDoIf_Name) == 182);

/// `Counter` is `std::uint16_t` or `std::uint32_t`. Everything comes from the module.
template <class Counter>
struct GdvEncoderPv {
  std::uint8_t life_counter = 0;
  std::uint8_t module_ok = 0;  ///< 1 = OK.
  std::uint16_t time_stamp = 0;
  Counter counter = 0;
  Counter latched = 0;             ///< The counter at the last reference pulse.
  std::uint8_t latch_counter = 0;  ///< Changes with every reference pulse.
  std::array<std::uint8_t, 3> reserved{};
};
using GdvEncoder16Pv = GdvEncoderPv<std::uint16_t>;
using GdvEncoder32Pv = GdvEncoderPv<std::uint32_t>;
static_assert(sizeof(GdvEncoder16Pv) == 12 && offsetof(GdvEncoder16Pv, latch_counter) == 8);
static_assert(sizeof(GdvEncoder32Pv) == 16 && offsetof(GdvEncoder32Pv, latch_counter) == 12);

/// What both kinds of drive interface begin with.
struct GdvDriveHead {
  std::uint8_t life_counter = 0;
  std::uint8_t drive_ok = 0;     ///< 1 = the power stage is OK.
  std::uint16_t time_stamp = 0;  ///< To the module: when the value is to take effect.
};

/// What follows the value in both kinds of drive interface.
struct GdvDriveSignals {
  std::uint8_t accelerating = 0;   ///< To a stepper module.
  std::uint8_t standstill = 0;     ///< To a stepper module.
  std::uint8_t enable_input = 0;   ///< From the module.
  std::uint8_t release_brake = 0;  ///< To the module.
};

struct GdvDrive16Pv {
  GdvDriveHead head;
  std::int16_t value = 0;  ///< To the module: a step count, or a speed within +-32767.
  GdvDriveSignals signals;
  std::array<std::uint8_t, 2> reserved{};
};
static_assert(sizeof(GdvDrive16Pv) == 12 && offsetof(GdvDrive16Pv, signals) == 6);

struct GdvDrive32Pv {
  GdvDriveHead head;
  std::int32_t value = 0;  ///< To the module: a step count.
  GdvDriveSignals signals;
};
static_assert(sizeof(GdvDrive32Pv) == 12 && offsetof(GdvDrive32Pv, signals) == 8);

/// A trigger input whose module counts and stamps the edges.
struct GdvTimedTriggerPv {
  std::uint8_t life_counter = 0;
  std::uint8_t activations = 0;
  std::uint8_t deactivations = 0;
  std::uint8_t level = 0;
  std::uint16_t activation_time = 0;
  std::uint16_t deactivation_time = 0;
};
static_assert(sizeof(GdvTimedTriggerPv) == 8);

struct GdvLevelTriggerPv {
  std::uint8_t life_counter = 0;
  std::uint8_t level = 0;
  std::array<std::uint8_t, 2> reserved{};
};
static_assert(sizeof(GdvLevelTriggerPv) == 4);

struct GdvDigitalIoPv {
  std::array<std::uint8_t, 5> life_counters{};
  std::uint8_t drive_ready = 0;  ///< 1 = ready.
  std::uint8_t positive_end_switch = 0;
  std::uint8_t negative_end_switch = 0;
  std::uint8_t reference_switch = 0;
  std::uint8_t drive_enable = 0;  ///< To the module.
  std::array<std::uint8_t, 2> reserved{};
};
static_assert(sizeof(GdvDigitalIoPv) == 12 && offsetof(GdvDigitalIoPv, drive_enable) == 9);

}  // namespace kvx10
