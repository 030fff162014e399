/*
 * Turns slave points into a cam profile and back, with function blocks that run over several
 * cycles on the rig. The first test holds the shared equation workspace, which keeps the
 * calculation waiting, and then provokes two input errors. The second samples a calculated cam
 * into points, rebuilds a profile from them and compares the two by position, slope and curvature.
 */
#include <vector>

#include <gtest/gtest.h>

#include "cam_rig.hpp"
#include "frame/cam/polynomial.hpp"
#include "frame/locks.hpp"

namespace kvx10::test {
namespace {

struct Points : CamRig {
  mc::McList& library() { return mc::list_of(*axis.nc_object->mc_obj); }
};

TEST_F(Points, TheBlockWaitsForTheEquationWorkspace) {
  run_cycles();
  std::uint8_t key = 0;
  ASSERT_TRUE(mc::lockMcEquSys(library(), key));
  const std::vector<float> slaves{0, 50, 100};
  CamProfileData profile{};
  auto& calculation = add(MC_QX_CalcCamFromPoints, {.SlavePointsAddress = slaves.data(),
                                                    .NumberOfPoints = 3,
                                                    .DataAddress = &profile,
                                                    .Options = {.MasterPeriod = 360},
                                                    .Execute = true});
  // With the lock held elsewhere the block has to wait: it stays busy, and the count of 0 shows
  // that no half-made profile is visible.
  run_cycles(10);
  EXPECT_TRUE(calculation.Busy);
  EXPECT_EQ(profile.PolynomialCount, 0U);
  mc::unlockMcEquSys(library(), key);
  EXPECT_EQ(await(calculation), Outcome::done());
  // Three points bound two intervals, with one polynomial each.
  EXPECT_EQ(profile.PolynomialCount, 2U);
  EXPECT_FALSE(library().equations.lock.is_held());

  EXPECT_EQ(execute(MC_QX_CalcCamFromPoints, {.NumberOfPoints = 3, .DataAddress = &profile}),
            Outcome::failed(ErrorCode::DataAddressInvalid));
  EXPECT_EQ(execute(MC_QX_CalcCamFromPoints, {.SlavePointsAddress = slaves.data(),
                                              .NumberOfPoints = 3,
                                              .DataAddress = &profile,
                                              .Options = {.Mode = 0x600, .MasterPeriod = 360}}),
            Outcome::failed(ErrorCode::InterpolationModeInvalid));
}

TEST_F(Points, ASampledCamIsRebuiltFromItsPointsAndOptions) {
  const CamSection sections[] = {{.MotionLaw = 7}, {.MasterPos = 360, .SlavePos = 100}};
  CamProfileData original{};
  ASSERT_EQ(
      execute(MC_QX_CalcCamFromSections, {.SectionsAddress = sections, .DataAddress = &original}),
      Outcome::done());
  store_object("Sine", original);

  // One point per master unit from 0 to 360, both ends included, hence 361.
  std::vector<float> slaves(361);
  MC_QX_CalcPointsFromCam_typ sample{
      .SlavePointsAddress = slaves.data(), .NumberOfPoints = 361, .Execute = true};
  // copy writes the four letters and no terminator, so the name relies on the zeros the
  // initializer left behind them.
  std::string_view{"Sine"}.copy(sample.DataObjectName, 12);
  auto& sampled = add(MC_QX_CalcPointsFromCam, sample);
  ASSERT_EQ(await(sampled), Outcome::done());

  CamProfileData rebuilt{};
  ASSERT_EQ(execute(MC_QX_CalcCamFromPoints, {.SlavePointsAddress = slaves.data(),
                                              .NumberOfPoints = 361,
                                              .DataAddress = &rebuilt,
                                              .Options = sampled.Options}),
            Outcome::done());
  // Quarter steps also test between the points. 0.25 is exact in binary, so the loop reaches 360
  // itself.
  for (float master = 0; master <= 360; master += 0.25f) {
    float expected = 0;
    float actual = 0;
    ASSERT_EQ(mc::camSlavePosition(&original, master, 1, 1, expected), ErrorCode::None);
    ASSERT_EQ(mc::camSlavePosition(&rebuilt, master, 1, 1, actual), ErrorCode::None);
    ASSERT_NEAR(actual, expected, 0.01) << master;
  }
  // A polynomial counts from the start of its own section, so h is the last section's length and
  // not the master period.
  const auto end_of = [](const CamProfileData& profile, unsigned order) {
    const auto polynomials = profile.polynomials();
    const double h = static_cast<double>(profile.MasterPeriod) -
                     static_cast<double>(section_start(polynomials, polynomials.size() - 1));
    return mc::derivative(polynomials.back(), h, order);
  };
  for (unsigned order : {1U, 2U}) {
    EXPECT_NEAR(mc::derivative(rebuilt.Polynomials[0], 0, order),
                mc::derivative(original.Polynomials[0], 0, order), 1e-6);
    EXPECT_NEAR(end_of(rebuilt, order), end_of(original, order), 1e-6);
  }
}

}  // namespace
}  // namespace kvx10::test
