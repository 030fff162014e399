// A cam profile calculated from a table of master and slave points.
//
// The points are split into at most 64 intervals of about equal arc length; each interval gets a
// polynomial by one of three methods (a cubic spline, quintics through the slopes and curvatures
// of the points, or least-squares fits made continuous afterwards), and the ends of the cam then
// get the slopes and curvatures that the options ask for, or equal ones for a cyclic cam.
//
// The calculation uses the library's one equation workspace: whoever calls it holds the
// workspace's lock (`lockMcEquSys`) for the call. It runs to its end in that call and allocates
// nothing.
#pragma once

#include <cstdint>

#include <kvx10/cam_profile.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/mc/cam.hpp>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// Writes the profile through the points. `masters` may be null: the points then lie evenly over
/// `options.MasterPeriod`, which must be above 0 (29307). Otherwise the first lies at 0 (29283),
/// the last at an integer (29287), and each exceeds the one before by at least 2⁻²³ (29288).
/// Further errors: 29284 too few points, 29257 no slaves, 29306 an unknown mode, 29290 a maximum
/// count above 64, 29308 a system without solution or a result that is no number, 29309 too few
/// boundaries or points for the method.
[[nodiscard]] ErrorCode CalculateCamFromPoints(EquationWorkspace& workspace, const float* masters,
                                               const float* slaves, std::uint16_t count,
                                               const CamFromPointsOptions& options,
                                               CamProfileData& profile);

}  // namespace kvx10::mc
