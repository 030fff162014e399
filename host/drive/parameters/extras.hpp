// The parameters that a real drive has beyond the kernel's, or treats differently.
//
// They are rows of the kernel's own table, so they also work in cyclic data, as inputs of function
// blocks and in traces. None of them models anything physical: what a real drive would measure,
// a test sets.
#pragma once

#include <array>
#include <cstdint>

#include <kvx10/gdv/kernel.hpp>
#include <kvx10/par_catalogue.hpp>

#include "drive/axis_kernel.hpp"

namespace kvx10::host {

/// An encoder with a homing command of its own.
struct HomingEncoder {
  gdv::IntFlo position;
  std::int32_t offset = 0;  ///< The position less the raw count.
  std::uint32_t home_valid = 0;
  std::int32_t home_position = 0;
  std::uint32_t cycles_to_pulse = 0;   ///< 0 unless homing waits for the reference pulse.
  std::uint32_t load_revolutions = 1;  ///< Of its position data block.
};

struct Encoders {
  /// The virtual encoder, then the encoders 1 to 3.
  std::array<HomingEncoder, 4> all{};
  gdv::IntFlo last_motor_position;
  std::uint32_t position_data_index = 0;
  std::array<std::int32_t, 8> position_data{};
};

struct Functions {
  std::uint32_t setup_state = 0;
  std::uint32_t torque_status = 0;
  std::uint32_t brake_status = 0;
  std::uint32_t brake_test_cycles = 0;
  float motor_speed = 0;  ///< Revolutions per second.
};

/// Values that are only kept, by their place in the catalogue.
struct StoredValues {
  std::array<std::uint32_t, par_catalogue.size()> words{};
  std::array<float, par_catalogue.size()> reals{};
};

struct Extras {
  CouplingSources& sources;
  GdvIfCfg& interface;
  Encoders encoders{};
  Functions functions{};
  StoredValues stored{};
};

inline constexpr auto extras_of = gdv::extension<Extras>;

/// The table of every emulated drive.
const gdv::ParameterTable& drive_parameters();

/// Serves a write with the row that the kernel itself has for it, without the access checks.
DriveError pass_to_kernel(gdv::GdvAxis& axis, const gdv::ParWrite& write);
const gdv::ParameterTable& kernel_parameters();

void start_extras(gdv::GdvAxis& axis, Extras& extras);

/// After each cycle of the kernel.
void run_extras(gdv::GdvAxis& axis, Extras& extras);

// The groups.
void add_stored_parameters(gdv::ParameterTable& table);
void preset_stored_parameters(gdv::GdvAxis& axis);

void add_coupling_parameters(gdv::ParameterTable& table);

void add_encoder_parameters(gdv::ParameterTable& table);
void run_encoders(const gdv::GdvAxis& axis, Encoders& encoders);

void add_function_parameters(gdv::ParameterTable& table);
void run_functions(const gdv::GdvAxis& axis, Functions& functions);

void add_digital_io(gdv::ParameterTable& table);
void create_digital_io(gdv::GdvAxis& axis);

}  // namespace kvx10::host
