// MC_QX_CalcPointsFromCam: a cam data object sampled into slave points, with the options that
// rebuild it from them.

#include <algorithm>
#include <cmath>

#include <kvx10/mc/cam.hpp>

#include "frame/block.hpp"
#include "frame/cam/data_objects.hpp"
#include "frame/cam/evaluation.hpp"
#include "frame/cam/polynomial.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_CalcPointsFromCam_typ;

enum class State : std::uint8_t { Idle = 0, Calculate = 1, Finished = 200 };

constexpr BlockKind<> kind{
    .id = FbId::CalcPointsFromCam, .finished = State::Finished, .edge_ends_error = true};

constexpr std::uint16_t fewest_points = 3;
constexpr std::uint16_t spline_mode = 0x100;

/// Master points that rise from (about) 0 to an integer. A first point below 0 passes here and
/// fails in the evaluation.
ErrorCode check_master_points(std::span<const float> points) {
  const float last = points.back();
  if (!(points.front() < cam_tolerance) ||
      !(last - static_cast<float>(saturate<std::uint32_t>(last)) < cam_tolerance)) {
    return ErrorCode::BoundaryParametersInvalid;
  }
  const auto falls = [](float before, float after) { return !(after >= before); };
  return std::ranges::adjacent_find(points, falls) != points.end()
             ? ErrorCode::MasterPositionsNotMonotonic
             : ErrorCode::None;
}

Step start(Instance& fb) {
  std::ranges::copy(fb.DataObjectName, fb.DataObjectNameValue);
  fb.MasterPointsValue = fb.MasterPointsAddress;
  fb.SlavePointsValue = fb.SlavePointsAddress;
  fb.NumberOfPointsValue = fb.NumberOfPoints;
  if (fb.SlavePointsValue == nullptr) return fail(ErrorCode::DataAddressInvalid);
  if (fb.NumberOfPointsValue < fewest_points) return fail(ErrorCode::InvalidInput);
  if (const float* masters = fb.MasterPointsValue.get()) {
    if (const auto obstacle = fail_on(check_master_points({masters, fb.NumberOfPointsValue}))) {
      return *obstacle;
    }
  }
  const CamProfileData* profile = nullptr;
  if (const auto obstacle = fail_on(find_cam_profile(name_text(fb.DataObjectNameValue), profile))) {
    return *obstacle;
  }
  if (const auto obstacle = fail_on(check_cam_profile(profile))) return *obstacle;
  fb.ProfileAddress = profile;
  return go_to(State::Calculate);
}

/// The options with which the points rebuild the profile: its ends keep their slopes and
/// curvatures.
CamFromPointsOptions options_for(const CamProfileData& profile) {
  const auto polynomials = profile.polynomials();
  const CamPolynomial& last = polynomials.back();
  const double h = static_cast<double>(profile.MasterPeriod) -
                   static_cast<double>(section_start(polynomials, polynomials.size() - 1));
  return {.Mode = spline_mode,
          .MasterPeriod = saturate<std::int32_t>(std::int64_t{profile.MasterPeriod}),
          .StartSlope = polynomials.front().A1,
          .StartCurvature = 2 * polynomials.front().A2,
          .EndSlope = static_cast<float>(derivative(last, h, 1)),
          .EndCurvature = static_cast<float>(derivative(last, h, 2))};
}

Step calculate(Instance& fb) {
  const CamProfileData& profile = *fb.ProfileAddress.get();
  const std::size_t count = fb.NumberOfPointsValue;
  const float* masters = fb.MasterPointsValue.get();
  float* slaves = fb.SlavePointsValue.get();
  const auto period = static_cast<float>(profile.MasterPeriod);
  const float step = period / static_cast<float>(count - 1);
  for (std::size_t i = 0; i < count; ++i) {
    float master = i + 1 == count ? period : static_cast<float>(i) * step;
    if (masters != nullptr) master = masters[i];
    if (const auto obstacle = fail_on(camSlavePosition(&profile, master, 1, 1, slaves[i]))) {
      return *obstacle;
    }
  }
  slaves[count - 1] = static_cast<float>(std::round(static_cast<double>(slaves[count - 1])));
  fb.OptionsValue = options_for(profile);
  return done().traced();
}

Step pass(Instance& fb) { return is_in(fb, State::Idle) ? start(fb) : calculate(fb); }

}  // namespace
}  // namespace kvx10::mc

void MC_QX_CalcPointsFromCam(MC_QX_CalcPointsFromCam_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->Options = fb->Done ? fb->OptionsValue : kvx10::CamFromPointsOptions{};
}
