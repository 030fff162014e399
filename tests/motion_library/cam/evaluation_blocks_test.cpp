/*
 * Evaluates cam profiles in the controller: slave and master positions, sampled points, and
 * sections that are turned into a profile and back. A profile reaches the blocks either by address
 * or by the name of a data object, and the fixture's `line` is simple enough for the expected
 * results to be worked out by hand. Tests that use a name have to store the object first. The
 * round trips feed the result of one block into another and compare the curves, and the remaining
 * tests pin down which error each wrong input gives.
 */
#include <vector>

#include <gtest/gtest.h>

#include "cam_rig.hpp"

namespace kvx10::test {
namespace {

struct Evaluation : CamRig {
  // The slave is at master × 100 / 360, for example 50 at 180.
  CamProfileData line = line_profile(360, 100);

  template <class Fb>
  static void name(Fb& fb, std::string_view text) {
    // Leaves the last byte of the array alone; the callers start from a zeroed structure, so the
    // text stays terminated.
    text.copy(fb.DataObjectName, sizeof fb.DataObjectName - 1);
  }

  // `DataAddress` is set even when a name is given. With an empty name the block reads `line` from
  // memory; with a name it uses the data object.
  MC_QX_GetCamSlavePosition_typ& slave_at(float master, std::string_view object = {}) {
    MC_QX_GetCamSlavePosition_typ inputs{.DataAddress = &line,
                                         .MasterPosition = master,
                                         .MasterFactor = 1,
                                         .SlaveFactor = 1,
                                         .Execute = true};
    name(inputs, object);
    return add(MC_QX_GetCamSlavePosition, inputs);
  }

  // Looks for the master position that belongs to `slave`, beginning at `start`; the factors of 1
  // leave the profile unscaled.
  MC_QX_GetCamMasterPosition_typ& master_for(float start, float slave) {
    return add(MC_QX_GetCamMasterPosition, {.DataAddress = &line,
                                            .MasterStartPosition = start,
                                            .SlavePosition = slave,
                                            .MasterFactor = 1,
                                            .SlaveFactor = 1,
                                            .Execute = true});
  }
};

TEST_F(Evaluation, TheSlavePositionOfALineFromMemoryAndByName) {
  auto& middle = slave_at(180);
  ASSERT_EQ(await(middle), Outcome::done());
  EXPECT_NEAR(middle.SlavePosition, 50, 1e-4);
  auto& end = slave_at(360);
  ASSERT_EQ(await(end), Outcome::done());
  // Compared exactly, unlike the middle: the end of the profile has to give the full travel
  // without a rounding error.
  EXPECT_EQ(end.SlavePosition, 100.0f);

  MC_QX_SaveCamProfileObj_typ save{.DataAddress = &line, .Execute = true};
  name(save, "Line");
  ASSERT_EQ(execute(MC_QX_SaveCamProfileObj, save), Outcome::done());
  line = {};  // From now on only the data object holds the profile.
  auto& by_name = slave_at(180, "Line");
  ASSERT_EQ(await(by_name), Outcome::done());
  EXPECT_NEAR(by_name.SlavePosition, 50, 1e-4);
  // Fails although `DataAddress` points to a structure, so a missing object is not replaced by the
  // profile in memory.
  EXPECT_EQ(await(slave_at(180, "Missing")), Outcome::failed(ErrorCode::NoCamName));

  // The falling edge clears the result together with the status outputs.
  by_name.Execute = false;
  run_cycles();
  EXPECT_EQ(by_name.SlavePosition, 0.0f);
  EXPECT_EQ(Outcome::of(by_name), Outcome::none());
}

TEST_F(Evaluation, TheMasterPositionIsSearchedForwardOnly) {
  // The exact answer is 49.9 × 360 / 100 = 179.64; the search returns 179, the whole master
  // position before it. From 200 the line is already at 55.6 and keeps rising, so the value is not
  // found.
  auto& found = master_for(0, 49.9f);
  ASSERT_EQ(await(found), Outcome::done());
  EXPECT_EQ(found.MasterPosition, 179.0f);
  EXPECT_EQ(await(master_for(200, 49.9f)), Outcome::failed(ErrorCode::CamValueNotCalculable));
  auto& nothing =
      add(MC_QX_GetCamMasterPosition,
          {.DataAddress = &line, .MasterStartPosition = 10, .MasterFactor = 1, .Execute = true});
  ASSERT_EQ(await(nothing), Outcome::done()) << "a slave factor of 0 finds the position 0";
  EXPECT_EQ(nothing.MasterPosition, 0.0f);
}

TEST_F(Evaluation, AxesScaleTheInputsAndTheResult) {
  // Ten drive units to the unit: master 18 becomes 180 in the profile, which gives slave 50, and
  // that is 5 units of the slave.
  use_virtual_axis().with_period(0, 10);
  auto& scaled = add(MC_QX_GetCamSlavePosition, {.Master = &virtual_axis,
                                                 .Slave = &virtual_axis,
                                                 .DataAddress = &line,
                                                 .MasterPosition = 18,
                                                 .MasterFactor = 1,
                                                 .SlaveFactor = 1,
                                                 .Execute = true});
  ASSERT_EQ(await(scaled), Outcome::done());
  EXPECT_NEAR(scaled.SlavePosition, 5, 1e-5);
  // A zeroed structure that was never set up as an axis has to be recognised and refused.
  KVX10AXIS_typ no_axis{};
  EXPECT_EQ(
      await(add(MC_QX_GetCamSlavePosition,
                {.Slave = &no_axis, .DataAddress = &line, .MasterFactor = 1, .Execute = true})),
      Outcome::failed(ErrorCode::AxisStructureInvalid));
}

TEST_F(Evaluation, InputsAreCheckedInTheirOrder) {
  struct Case {
    MC_QX_GetCamSlavePosition_typ inputs;
    ErrorCode error;
  };
  // NaN fails every ordered comparison, so a bare check for `< 0` would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CamProfileData too_long = line;
  too_long.PolynomialCount = 65;
  // The elements are not const because `Execute` is set in the loop; the temporary vector lives
  // until the loop ends. The third case leaves `MasterFactor` at 0, and the last lies one unit
  // beyond the master period of 360.
  for (Case& each : std::vector<Case>{
           {{.DataAddress = &line, .MasterPosition = -1, .MasterFactor = 1},
            ErrorCode::InvalidInput},
           {{.DataAddress = &line, .MasterPosition = nan, .MasterFactor = 1},
            ErrorCode::InvalidInput},
           {{.DataAddress = &line, .MasterPosition = 1}, ErrorCode::InvalidInput},
           {{.MasterPosition = 1, .MasterFactor = 1}, ErrorCode::DataAddressInvalid},
           {{.DataAddress = &too_long, .MasterFactor = 1}, ErrorCode::CamPolynomialCountInvalid},
           {{.DataAddress = &line, .MasterPosition = 361, .MasterFactor = 1},
            ErrorCode::InvalidInput}}) {
    each.inputs.Execute = true;
    EXPECT_EQ(await(add(MC_QX_GetCamSlavePosition, each.inputs)), Outcome::failed(each.error));
  }
}

TEST_F(Evaluation, SamplingGivesThePointsAndTheOptionsThatRebuildTheProfile) {
  CamProfileData curve{360, 100, 1};
  // The slave is 0.1 x + 0.001 x², its slope 0.1 + 0.002 x and its curvature 0.002; the expected
  // options below follow from these.
  curve.Polynomials[0] = {.A1 = 0.1f, .A2 = 0.001f, .SectionEnd = 360};
  curve.SlavePeriod = 166;  // 36 + 129.6, rounded
  store_object("Curve", curve);
  // Filled with -1, a value the curve never takes, so that a point left unwritten is noticed.
  std::vector<float> slaves(3, -1);
  MC_QX_CalcPointsFromCam_typ inputs{
      .SlavePointsAddress = slaves.data(), .NumberOfPoints = 3, .Execute = true};
  name(inputs, "Curve");
  auto& sampled = add(MC_QX_CalcPointsFromCam, inputs);
  ASSERT_EQ(await(sampled), Outcome::done());
  EXPECT_NEAR(slaves[0], 0, 1e-6);
  // Without master points the samples are evenly spaced: three points over 360 lie at 0, 180 and
  // 360. At 180 the curve gives 18 + 32.4 = 50.4.
  EXPECT_NEAR(slaves[1], 18 + 32.4, 1e-4);
  EXPECT_EQ(slaves[2], 166.0f) << "the last point is rounded";
  EXPECT_EQ(sampled.Options.Mode, 0x100);
  EXPECT_EQ(sampled.Options.MasterPeriod, 360);
  EXPECT_FLOAT_EQ(sampled.Options.StartSlope, 0.1f);
  EXPECT_FLOAT_EQ(sampled.Options.StartCurvature, 0.002f);
  // At the end the slope is 0.1 + 0.72 = 0.82.
  EXPECT_NEAR(sampled.Options.EndSlope, 0.1 + 0.002 * 360, 1e-5);
  EXPECT_NEAR(sampled.Options.EndCurvature, 0.002, 1e-7);
  sampled.Execute = false;
  run_cycles();
  EXPECT_EQ(sampled.Options.Mode, 0) << "valid only while done";
}

TEST_F(Evaluation, SamplingRefusesMasterPointsThatDoNotFit) {
  store_object("Line", line);
  std::vector<float> slaves(3);
  struct Case {
    std::vector<float> masters;
    ErrorCode error;
  };
  // The first point has to be 0 and the last the master period of 360. Positions outside 0 to 360
  // are reported as invalid input instead. The third case breaks two rules, for it also ends at
  // 100, and the wrong order is the one reported.
  for (const Case& each : {Case{{0.5f, 100, 360}, ErrorCode::BoundaryParametersInvalid},
                           Case{{0, 100, 359.5f}, ErrorCode::BoundaryParametersInvalid},
                           Case{{0, 200, 100}, ErrorCode::MasterPositionsNotMonotonic},
                           Case{{-1, 100, 360}, ErrorCode::InvalidInput},
                           Case{{0, 100, 400}, ErrorCode::InvalidInput}}) {
    MC_QX_CalcPointsFromCam_typ inputs{.MasterPointsAddress = each.masters.data(),
                                       .SlavePointsAddress = slaves.data(),
                                       .NumberOfPoints = 3,
                                       .Execute = true};
    name(inputs, "Line");
    EXPECT_EQ(await(add(MC_QX_CalcPointsFromCam, inputs)), Outcome::failed(each.error));
  }
  // Two points are refused even without master positions of their own, whereas three are enough in
  // the test above.
  MC_QX_CalcPointsFromCam_typ two{
      .SlavePointsAddress = slaves.data(), .NumberOfPoints = 2, .Execute = true};
  name(two, "Line");
  EXPECT_EQ(await(add(MC_QX_CalcPointsFromCam, two)), Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(Evaluation, SectionsOfASavedCamRebuildIt) {
  // The last section rises by 45 over 160, which is 0.28125, the slope given at both of its ends,
  // with no curvature. Its polynomial therefore shrinks to a straight line, although motion law 4
  // was asked for.
  const CamSection points[] = {
      {.SlavePos = 5, .Slope = 0.1f, .MotionLaw = 4},
      {.MasterPos = 100, .SlavePos = 40, .Slope = 0.5f, .Curvature = 0.001f, .MotionLaw = 4},
      {.MasterPos = 200, .SlavePos = 60, .Slope = 0.28125f, .MotionLaw = 4},
      {.MasterPos = 360, .SlavePos = 105, .Slope = 0.28125f}};
  CamProfileData original{};
  ASSERT_EQ(
      execute(MC_QX_CalcCamFromSections, {.SectionsAddress = points, .DataAddress = &original}),
      Outcome::done());
  store_object("Sections", original);

  // The 7 in `Reserved` shows whether the block overwrites a field that it has no value for.
  std::vector<CamSection> sections(4, CamSection{.Reserved = 7});
  MC_QX_CalcSectionsFromCam_typ inputs{.SectionsAddress = sections.data(), .Execute = true};
  name(inputs, "Sections");
  ASSERT_EQ(await(add(MC_QX_CalcSectionsFromCam, inputs)), Outcome::done());
  EXPECT_EQ(sections[1].MotionLaw, 4);
  EXPECT_EQ(sections[2].MotionLaw, 1) << "a polynomial of the first degree is a straight line";
  EXPECT_EQ(sections[3].MotionLaw, 0);
  // The profile begins at 5 and travels 100.
  EXPECT_EQ(sections[3].SlavePos, 105.0f) << "the profile's start plus its travel";
  EXPECT_EQ(sections[3].Reserved, 7);

  CamProfileData rebuilt{};
  ASSERT_EQ(execute(MC_QX_CalcCamFromSections,
                    {.SectionsAddress = sections.data(), .DataAddress = &rebuilt}),
            Outcome::done());
  EXPECT_EQ(rebuilt.PolynomialCount, original.PolynomialCount);
  // Compares the curves and not the coefficients, since the third section comes back with a
  // different motion law. Steps of 0.5 are exact in binary, so the loop does reach 360.
  for (float master = 0; master <= 360; master += 0.5f) {
    float expected = 0;
    float actual = 0;
    ASSERT_EQ(mc::camSlavePosition(&original, master, 1, 1, expected), ErrorCode::None);
    ASSERT_EQ(mc::camSlavePosition(&rebuilt, master, 1, 1, actual), ErrorCode::None);
    EXPECT_NEAR(actual, expected, 1e-4) << master;
  }
}

TEST_F(Evaluation, ADataObjectMustHoldThePolynomialsThatItsHeaderCounts) {
  CamProfileData short_object = line_profile(360, 100, 3);
  const host::Buffer bytes = bytes_of_profile(short_object);
  // The header counts three polynomials, but the module ends after the first. Trusting the count
  // would mean reading beyond the data.
  plc().install_module(host::make_data_module("Short", NcModuleType::CamProfile,
                                              Bytes{bytes}.first(cam_profile_size(1))));
  std::vector<CamSection> sections(4);
  MC_QX_CalcSectionsFromCam_typ inputs{.SectionsAddress = sections.data(), .Execute = true};
  name(inputs, "Short");
  EXPECT_EQ(await(add(MC_QX_CalcSectionsFromCam, inputs)),
            Outcome::failed(ErrorCode::CamPolynomialCountInvalid));
  EXPECT_EQ(await(slave_at(10, "Short")), Outcome::failed(ErrorCode::CamPolynomialCountInvalid));
  // The sections still have their initial values, so the check comes before the first write.
  EXPECT_EQ(sections[1].MotionLaw, 0) << "nothing written";
}

TEST_F(Evaluation, TheSectionsBlockReportsThePointThatFailed) {
  // The last point is at 100.5, not at a whole master position. `ErrorSection` counts from 0, so 2
  // names this third point.
  const CamSection points[] = {{.MotionLaw = 1},
                               {.MasterPos = 100, .SlavePos = 5, .MotionLaw = 1},
                               {.MasterPos = 100.5f, .SlavePos = 10}};
  CamProfileData profile{};
  auto& calculation = add(MC_QX_CalcCamFromSections,
                          {.SectionsAddress = points, .DataAddress = &profile, .Execute = true});
  EXPECT_EQ(await(calculation), Outcome::failed(ErrorCode::LastCamPointPositionInvalid));
  EXPECT_EQ(calculation.ErrorSection, 2);
  // `DataAddress` is valid here; the missing sections are reported with the same error as a
  // missing profile.
  EXPECT_EQ(execute(MC_QX_CalcCamFromSections, {.DataAddress = &profile}),
            Outcome::failed(ErrorCode::DataAddressInvalid));
}

}  // namespace
}  // namespace kvx10::test
