#include "frame/cam/evaluation.hpp"

#include <kvx10/arithmetic.hpp>

namespace kvx10::mc {
namespace {

/// A master position in profile units that lies within the period. NaN does not.
[[nodiscard]] bool within_period(const CamProfileData& profile, float master) {
  return master >= 0 && master <= static_cast<float>(profile.MasterPeriod);
}

/// Checks the profile and the factor, and scales the master position into profile units.
[[nodiscard]] ErrorCode scale_master(const CamProfileData* profile, float master,
                                     std::uint32_t master_factor, float& scaled) {
  if (profile == nullptr) return ErrorCode::DataAddressInvalid;
  if (master_factor == 0) return ErrorCode::InvalidInput;
  if (const ErrorCode error = check_cam_profile(profile); error != ErrorCode::None) return error;
  scaled = master / static_cast<float>(master_factor);
  return within_period(*profile, scaled) ? ErrorCode::None : ErrorCode::InvalidInput;
}

/// Walks the profile forward from a start position in steps of one scaled unit. Positions are
/// held in double precision, so that every step advances however long the period is.
class MasterSearch {
 public:
  MasterSearch(const CamProfileData& profile, std::uint32_t master_factor, std::size_t segment)
      : polynomials_{profile.polynomials()},
        factor_{static_cast<double>(master_factor)},
        end_{static_cast<double>(profile.MasterPeriod) * factor_},
        segment_{segment} {}

  /// The first step position after which the value falls below `target`.
  ErrorCode falling(double x, float target, float& result) {
    for (; x < end_; x += 1) {
      if (!enter_segment_of(x)) return ErrorCode::CamValueNotCalculable;
      if (value_after(x) < target) return found(x, result);
    }
    return ErrorCode::CamValueNotCalculable;
  }

  /// The first step position after which the value rises above `target`.
  ErrorCode rising(double x, float target, float& result) {
    for (; x < end_; x += 1) {
      if (!enter_segment_of(x)) return found(scaled(polynomials_.back().SectionEnd), result);
      if (value_after(x) > target) return found(x, result);
    }
    return ErrorCode::CamValueNotCalculable;
  }

 private:
  /// Moves on by one segment at most, as a step crosses at most one section end.
  [[nodiscard]] bool enter_segment_of(double x) {
    if (x >= scaled(polynomials_[segment_].SectionEnd)) ++segment_;
    return segment_ < polynomials_.size();
  }

  /// The value one step ahead of `x`, on the current segment.
  [[nodiscard]] float value_after(double x) const {
    const double start = scaled(section_start(polynomials_, segment_));
    const auto h = static_cast<float>((x - start + 1) / factor_);
    return polynomials_[segment_].value(h);
  }

  [[nodiscard]] double scaled(float master) const { return factor_ * static_cast<double>(master); }

  ErrorCode found(double x, float& result) const {
    if (x >= end_) return ErrorCode::CamValueNotCalculable;
    result = static_cast<float>(x);
    return ErrorCode::None;
  }

  std::span<const CamPolynomial> polynomials_;
  double factor_;
  double end_;  ///< The period in scaled units, which no step reaches.
  std::size_t segment_;
};

}  // namespace

ErrorCode check_cam_profile(const CamProfileData* profile) {
  if (profile == nullptr) return ErrorCode::DataAddressInvalid;
  if (!profile->has_valid_count()) return ErrorCode::CamPolynomialCountInvalid;
  return profile->ends_at_master_period() ? ErrorCode::None : ErrorCode::InvalidInput;
}

float cam_period_end_value(const CamProfileData& profile) {
  return profile.Polynomials[0].A0 + static_cast<float>(profile.SlavePeriod);
}

std::size_t cam_segment_of(const CamProfileData& profile, float master) {
  const auto polynomials = profile.polynomials();
  std::size_t segment = 0;
  while (segment + 1 < polynomials.size() && polynomials[segment].SectionEnd < master) ++segment;
  return segment;
}

ErrorCode camSlavePosition(const CamProfileData* profile, float master, std::uint32_t master_factor,
                           std::int32_t slave_factor, float& result) {
  float u = 0;
  if (const ErrorCode error = scale_master(profile, master, master_factor, u);
      error != ErrorCode::None) {
    return error;
  }
  const auto factor = static_cast<float>(slave_factor);
  if (saturate<std::uint32_t>(u) == profile->MasterPeriod) {
    result = factor * cam_period_end_value(*profile);
    return ErrorCode::None;
  }
  const std::size_t segment = cam_segment_of(*profile, u);
  const auto polynomials = profile->polynomials();
  result = factor * polynomials[segment].value(u - section_start(polynomials, segment));
  return ErrorCode::None;
}

ErrorCode camMasterPosition(const CamProfileData* profile, float start, float slave,
                            std::uint32_t master_factor, std::int32_t slave_factor, float& result) {
  float m = 0;
  if (const ErrorCode error = scale_master(profile, start, master_factor, m);
      error != ErrorCode::None) {
    return error;
  }
  if (slave_factor == 0) return slave == 0 ? ErrorCode::None : ErrorCode::InvalidInput;
  const float target = slave / static_cast<float>(slave_factor);
  if (target != target) return ErrorCode::InvalidInput;

  const auto polynomials = profile->polynomials();
  if (polynomials.back().SectionEnd < m) {
    return target == cam_period_end_value(*profile) ? ErrorCode::None
                                                    : ErrorCode::CamValueNotCalculable;
  }
  const std::size_t segment = cam_segment_of(*profile, m);
  const float at_start = polynomials[segment].value(m - section_start(polynomials, segment));
  MasterSearch search{*profile, master_factor, segment};
  const double factor = master_factor;
  return target < at_start ? search.falling(static_cast<double>(m) * factor, target, result)
                           : search.rising(start, target, result);
}

}  // namespace kvx10::mc
