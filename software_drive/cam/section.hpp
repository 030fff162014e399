// The stretch of master travel that a cam automat is running through, and what the slave does
// along it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cam/long_distance.hpp"
#include "cam/math/online_speed.hpp"
#include "cam/math/profile.hpp"

namespace kvx10::gdv {

/// A state's profile, stretched by the state's factors. It holds its own copy of the profile's
/// lengths and polynomials' place, so that the cycle does not read the stored profile.
struct StateCam {
  StateCam() = default;
  StateCam(CamProfile profile, std::int32_t master_factor, std::int32_t slave_factor,
           double source_factor)
      : profile{profile},
        master_factor{master_factor},
        slave_factor{slave_factor},
        source_factor{source_factor},
        straight{is_line(profile)} {}

  std::int32_t master_length() const { return wrapping_mul(master_factor, profile.master_period); }
  double slave_length() const { return gain() * profile.slave_period; }

  /// The slave's travel at master distance `x`.
  double value(double x, ProfileFollower& follower) const {
    if (straight) return gain() * x / master_factor;
    return gain() * follower.value(profile.polynomials, x / master_factor, SectionEnds::Rising);
  }

  double value(double x) const {
    ProfileFollower follower;
    return value(x, follower);
  }

  /// Slave units per master unit at master distance `x`.
  float ratio(double x) const {
    return scaled(slope_at(profile.polynomials, static_cast<float>(x / master_factor)));
  }

  float exit_ratio() const { return scaled(exit_slope(profile.polynomials)); }

  double gain() const { return slave_factor * source_factor; }
  float scaled(float slope) const {
    return static_cast<float>(gain() / master_factor * widened(slope));
  }

  /// One of the built-in lines of slope 1, which need no polynomial.
  static bool is_line(const CamProfile& profile) {
    const CamPolynomial* const first = profile.polynomials.data();
    return first == one_mod.polynomials.data() || first == zero_mod.polynomials.data();
  }

  CamProfile profile = zero_mod;  ///< given only with the construction, which notes `straight`
  std::int32_t master_factor = 1;
  std::int32_t slave_factor = 0;
  double source_factor = 1.0;  ///< from the slave factor source, as of this cycle
  bool straight = true;        ///< the profile is one of the built-in lines
};

enum class CamType : std::uint32_t { Cam = 0, Compensation = 1 };

/// The polynomials of the running compensation, in master and slave units.
struct WorkProfile {
  Polynomials polynomials() const { return {records.data(), count}; }

  /// Closes a compensation of `sections` polynomials with a straight line. A master can pass the
  /// end of a short compensation in the cycle that enters it, and a cubic carried on beyond its
  /// section would throw the slave off.
  void close(std::size_t sections, double slave_length, float exit_ratio) {
    records[sections] = {.A0 = static_cast<float>(slave_length), .A1 = exit_ratio};
    count = sections + 1;
  }

  std::array<CamPolynomial, gear_sections + 1> records{};
  std::size_t count = 1;
};

/// The part of a cam that a compensation stands in for.
struct LeadIn {
  std::int32_t master = 0;
  double slave = 0.0;
};

/// What the cycle of a cam reads and writes comes first; the slave length, the lead-in and the
/// online speed serve compensations and the ends of a section.
struct Section {
  /// Begins the state's cam at the origin.
  void run_cam() {
    follower.forget();
    type = CamType::Cam;
    follows_online_speed = false;
    master_length = cam.master_length();
    slave_length = cam.slave_length();
  }

  /// Moves the origin on by the given distances.
  void advance(double master, double slave) {
    origin = advanced(origin, master);
    slave_offset = advanced(slave_offset, slave);
  }

  IntFlo origin;        ///< the master position at which the section begins
  IntFlo slave_offset;  ///< the slave position there
  double master_length = 0.0;
  double distance = 0.0;  ///< of the master from the origin

  CamType type = CamType::Cam;
  bool follows_online_speed = false;  ///< the compensation is not the work profile
  StateCam cam;                       ///< runs now, or after the compensation
  /// Follows the cam or the work profile. Told to forget whenever either gets new polynomials.
  ProfileFollower follower;
  double slave_length = 0.0;
  LeadIn lead_in;
  OnlineSpeed online_speed;
};

}  // namespace kvx10::gdv
