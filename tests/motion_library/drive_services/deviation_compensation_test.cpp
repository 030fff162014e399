/*
 * Runs MC_QX_MechPosDeviationComp against an emulated drive and checks which parameters it writes,
 * in what order and with what values. A test fills a parameter struct with pointers to position
 * and deviation tables, enables the block, cycles until State 12 or an error, then reads the
 * drive's record of writes. Clearing that record just before the step under test matters, because
 * the assertions use positions in it and first or last entries. The drive's answer is played by
 * the test itself, which sets DeviationStatus by hand.
 */
#include <cmath>
#include <cstring>

#include <gmock/gmock.h>

#include <kvx10/dfb.hpp>
#include <kvx10/mc/deviation_compensation.hpp>

#include "frame/cam/data_objects.hpp"
#include "support/axis_rig.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::test {
namespace {

using testing::Contains;
using testing::Not;

// The parameter struct takes these tables by address, so they sit at namespace scope and outlive
// the block using them. The middle point alone deviates, by 0.01 at position 50.
constexpr float positions[] = {25, 50, 75};
constexpr float deviations[] = {0, 0.01F, 0};

/// The emulated drive, ten drive units to the unit.
struct DeviationCompensation : AxisRig {
  DeviationCompensation() { use_emulated_drive(); }

  // A valid single-table set, also used as the base that the refusal cases spoil one field at a
  // time. PositionSource is left at its default, which makes the set position the curve's input.
  static DeviationCompensationParameters one_cam() {
    return {.Mode = 3,
            .PositionsAddress = positions,
            .DeviationsAddress = deviations,
            .NumberOfPoints = 3};
  }

  // The block publishes only its first DfbIndex, counted from first_library_dfb_instance. With two
  // cams the second instance follows directly: which = 0 feeds the positive source, which = 1 the
  // negative.
  static ParId curve(DfbPar par, const MC_QX_MechPosDeviationComp_typ& fb, unsigned which = 0) {
    return dfb_par_id(par, first_library_dfb_instance + fb.DfbIndex + which);
  }

  /// Where each of the ParIDs was first written, among all writes.
  std::vector<ParId> written() { return drive().written_par_ids(); }

  // A ParID that was not written gives all.size(), so it compares as later than every real write.
  static std::ptrdiff_t place(const std::vector<ParId>& all, ParId par_id) {
    return std::ranges::find(all, par_id) - all.begin();
  }
  // Searches from the back and converts to a forward index: a match in the final element gives
  // size - 1, and no match gives -1, which compares as earlier than every real write.
  static std::ptrdiff_t last_place(const std::vector<ParId>& all, ParId par_id) {
    const auto found = std::ranges::find(all.rbegin(), all.rend(), par_id);
    return all.rend() - found - 1;
  }
};

TEST_F(DeviationCompensation, ATableBecomesACamThatTheDriveAddsToItsPosition) {
  plc();
  drive().requests.clear();
  auto& compensation = add(MC_QX_MechPosDeviationComp, {.Parameters = one_cam(), .Enable = true});
  // Stopping on Error as well ends the wait at once on a failure, and the message then shows the
  // ErrorID.
  ASSERT_TRUE(run_until([&] { return compensation.State == 12 || compensation.Error; }))
      << to_underlying(compensation.ErrorID);
  ASSERT_FALSE(compensation.Error) << to_underlying(compensation.ErrorID);
  EXPECT_FLOAT_EQ(compensation.CompensationInfo.Offset, 25.0F);
  EXPECT_EQ(compensation.PositiveCamIndex, 15);
  EXPECT_EQ(mc::name_text(mc::object_of(axis).channel->cams.at(15).name), "pbc_pos");

  const std::vector<ParId> all = written();
  const ParId mode = curve(DfbPar::CurveMode, compensation);
  EXPECT_EQ(drive().writes_of(ParId::CreateFunctionBlock).at(0).value<ParId>(), mode);
  // DeviationMode is written at least twice: once before the curve is set up, and once as the very
  // last write, when curve and sources are in place. An activation moved earlier would break the
  // check on the last place.
  EXPECT_LT(place(all, ParId::DeviationMode), place(all, mode));
  EXPECT_LT(last_place(all, mode), place(all, ParId::DeviationNegativeSource));
  EXPECT_EQ(last_place(all, ParId::DeviationMode), static_cast<std::ptrdiff_t>(all.size()) - 1);
  EXPECT_EQ(drive().writes_of(ParId::DeviationMode).back().value<std::uint16_t>(), 3);
  // A single table needs one curve, which feeds the positive source, so the negative source is
  // explicitly set to None.
  EXPECT_EQ(drive().writes_of(ParId::DeviationNegativeSource).at(0).value<ParId>(), ParId::None);
  EXPECT_EQ(
      drive().writes_of(curve(DfbPar::CurveCamIndex, compensation)).at(0).value<std::uint16_t>(),
      15);
  // The cam's master begins at the first position, 250 drive units on.
  EXPECT_EQ(
      drive().writes_of(curve(DfbPar::CurveInputOffset, compensation)).at(0).value<std::int32_t>(),
      -250);
  EXPECT_EQ(drive().writes_of(curve(DfbPar::CurveInput, compensation)).at(0).value<ParId>(),
            ParId::SetPosition);
  EXPECT_EQ(drive().writes_of(ParId::DeviationPositiveSource).at(0).value<ParId>(),
            curve(DfbPar::CurveResultReal, compensation));
  // State 12 means the setup has been sent, not that compensation is running. Active follows
  // DeviationStatus, which the test has not yet set.
  EXPECT_FALSE(compensation.Active);

  drive().set(ParId::DeviationStatus, std::uint16_t{7});
  ASSERT_TRUE(run_until([&] { return compensation.Active; }));
  drive().requests.clear();
  compensation.Enable = false;
  // A fixed number of cycles, because Busy cannot serve as the end condition here: the status
  // stays at 7 until the test changes it. Mode 0 has been sent by then, yet Active must hold until
  // the drive reports 0.
  run_cycles(20);
  ASSERT_FALSE(drive().writes_of(ParId::DeviationMode).empty());
  EXPECT_EQ(drive().writes_of(ParId::DeviationMode).back().value<std::uint16_t>(), 0);
  EXPECT_TRUE(compensation.Active);
  drive().set(ParId::DeviationStatus, std::uint16_t{0});
  ASSERT_TRUE(run_until([&] { return !compensation.Busy; }));
  EXPECT_FALSE(compensation.Active);
  EXPECT_FALSE(compensation.Error);

  // Again: the instance and the cam index are the same, and nothing is created anew.
  drive().requests.clear();
  compensation.Enable = true;
  ASSERT_TRUE(run_until([&] { return compensation.State == 12; }));
  EXPECT_TRUE(drive().writes_of(ParId::CreateFunctionBlock).empty());
  EXPECT_EQ(compensation.PositiveCamIndex, 15);
}

// The status is never raised here, so Active plays no part. The block must still write mode 0
// before it drops Busy, or the drive would keep the configured mode.
TEST_F(DeviationCompensation, AConfiguredCompensationIsSwitchedOffAlsoBeforeItHasBegun) {
  auto& compensation = add(MC_QX_MechPosDeviationComp, {.Parameters = one_cam(), .Enable = true});
  ASSERT_TRUE(run_until([&] { return compensation.State == 12; }));
  drive().requests.clear();
  compensation.Enable = false;
  ASSERT_TRUE(run_until([&] { return !compensation.Busy; }));
  ASSERT_FALSE(drive().writes_of(ParId::DeviationMode).empty());
  EXPECT_EQ(drive().writes_of(ParId::DeviationMode).back().value<std::uint16_t>(), 0);
}

TEST_F(DeviationCompensation, BacklashTakesACamForEachDirectionOverTheEncoderPosition) {
  constexpr float negative_deviations[] = {0, -0.01F, 0};
  const DeviationCompensationParameters parameters{.Mode = 2,
                                                   .PositionSource = 2,
                                                   .PositivePositionsAddress = positions,
                                                   .PositiveDeviationsAddress = deviations,
                                                   .PositiveNumberOfPoints = 3,
                                                   .NegativePositionsAddress = positions,
                                                   .NegativeDeviationsAddress = negative_deviations,
                                                   .NegativeNumberOfPoints = 3,
                                                   .ModeOptions = 0x10,
                                                   .BacklashCompensationTime = 0.5F};
  plc();
  // The expected curve input is read from the axis instead of being fixed, since PositionSource 2
  // takes whichever source the axis has configured.
  const auto encoder = read_par<ParId>(ParId::ActualPositionSource);
  drive().requests.clear();
  auto& compensation = add(MC_QX_MechPosDeviationComp, {.Parameters = parameters, .Enable = true});
  ASSERT_TRUE(run_until([&] { return compensation.State == 12 || compensation.Error; }));
  ASSERT_FALSE(compensation.Error) << to_underlying(compensation.ErrorID);
  // Cam indices are handed out to the negative table first, 15 then 16, while the function block
  // instances run the other way, with the positive one first. Don't derive one order from the
  // other.
  EXPECT_EQ(compensation.NegativeCamIndex, 15);
  EXPECT_EQ(compensation.PositiveCamIndex, 16);
  EXPECT_EQ(drive().writes_of(curve(DfbPar::CurveInput, compensation, 1)).at(0).value<ParId>(),
            encoder);
  EXPECT_EQ(drive().writes_of(ParId::DeviationNegativeSource).at(0).value<ParId>(),
            curve(DfbPar::CurveResultReal, compensation, 1));
  EXPECT_EQ(drive().writes_of(ParId::CreateFunctionBlock).size(), 2U);
  const std::vector<ParId> all = written();
  EXPECT_LT(place(all, ParId::DeviationCompensationTime), place(all, ParId::DeviationNoiseLimit));
  EXPECT_LT(place(all, ParId::DeviationNoiseLimit), place(all, ParId::DeviationBacklashInertia));
  // The mode written combines Mode and ModeOptions: 2 with 0x10 gives 0x12.
  EXPECT_EQ(drive().writes_of(ParId::DeviationMode).back().value<std::uint16_t>(), 0x12);
}

TEST_F(DeviationCompensation, CalculateOnlyStoresBothCamsAndSendsNothing) {
  constexpr float negative_deviations[] = {0, -0.01F, 0};
  DeviationCompensationParameters parameters{.Mode = 1,
                                             .PositivePositionsAddress = positions,
                                             .PositiveDeviationsAddress = deviations,
                                             .PositiveNumberOfPoints = 3,
                                             .NegativePositionsAddress = positions,
                                             .NegativeDeviationsAddress = negative_deviations,
                                             .NegativeNumberOfPoints = 3,
                                             .CalculateOnly = 1};
  std::strcpy(parameters.PositiveDataObjectName, "CompPos");
  std::strcpy(parameters.NegativeDataObjectName, "CompNeg");
  plc();
  drive().requests.clear();
  auto& compensation = add(MC_QX_MechPosDeviationComp, {.Parameters = parameters, .Enable = true});
  // Calculation alone is awaited through CalculationDone, not State 12. The block then stays Busy
  // until Enable is withdrawn.
  ASSERT_TRUE(run_until([&] { return compensation.CompensationInfo.CalculationDone == 1; }))
      << to_underlying(compensation.ErrorID);
  const CompensationInfo& info = compensation.CompensationInfo;
  EXPECT_NE(info.NegativeDataObjectIdent, 0);
  EXPECT_NE(info.PositiveDataObjectIdent, 0);
  EXPECT_LT(info.NegativeDataObjectIdent, info.PositiveDataObjectIdent) << "the negative first";
  EXPECT_TRUE(compensation.Busy);
  EXPECT_THAT(written(), Not(Contains(ParId::DeviationMode)));

  // The data objects now exist, and a calculation into them is refused.
  auto& again = add(MC_QX_MechPosDeviationComp, {.Parameters = parameters});
  // The first block is still enabled at this point, yet the refusal is InvalidInput and not
  // InstanceAlreadyActive.
  EXPECT_EQ(execute(again), Outcome::failed(ErrorCode::InvalidInput));
  compensation.Enable = false;
  run_cycles(2);
  EXPECT_FALSE(compensation.Busy);
}

TEST_F(DeviationCompensation, OneInstanceADriveChannelAndRealAxesOnly) {
  use_virtual_axis();
  auto& first = add(MC_QX_MechPosDeviationComp, {.Parameters = one_cam(), .Enable = true});
  ASSERT_TRUE(run_until([&] { return first.State == 12; }));
  // The first block must have reached State 12 and stay enabled, because it is what occupies the
  // instance this second one asks for.
  EXPECT_EQ(execute(MC_QX_MechPosDeviationComp, {.Parameters = one_cam()}),
            Outcome::failed(ErrorCode::InstanceAlreadyActive));
  EXPECT_EQ(execute(MC_QX_MechPosDeviationComp, {.Axis = &virtual_axis, .Parameters = one_cam()}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
  // Refusing the other two blocks must leave the running one undisturbed.
  EXPECT_FALSE(first.Error);
}

TEST_F(DeviationCompensation, TablesThatGiveNoCamAreRefusedBeforeAnythingIsSent) {
  constexpr float not_a_number[] = {25, std::numeric_limits<float>::quiet_NaN(), 75};
  // At ten drive units to the unit, 3e8 becomes 3e9, beyond the 2,147,483,647 that a 32-bit offset
  // can hold. Floats of this size are 32 apart, so steps of 64 keep the three points distinct and
  // ascending.
  constexpr float far_away[] = {3e8F, 3e8F + 64, 3e8F + 128};
  std::vector<std::pair<DeviationCompensationParameters, ErrorCode>> cases;
  // Starts each case from the valid set and changes one field, so the expected error can be traced
  // to that field.
  const auto with = [&](auto change, ErrorCode error) {
    DeviationCompensationParameters parameters = one_cam();
    change(parameters);
    cases.emplace_back(parameters, error);
  };
  with([](auto& p) { p.Mode = 5; }, ErrorCode::InvalidInput);
  with([](auto& p) { p.PositionSource = 3; }, ErrorCode::InvalidInput);
  with([](auto& p) { p.DeviationsAddress = nullptr; }, ErrorCode::DataAddressInvalid);
  // The tables hold three values, so this count has to be refused before any point is read.
  with([](auto& p) { p.NumberOfPoints = 1001; }, ErrorCode::InvalidInput);
  with([](auto& p) { p.NumberOfPoints = 1; }, ErrorCode::TooFewCurvePoints);
  with([&](auto& p) { p.DeviationsAddress = not_a_number; }, ErrorCode::InvalidInput);
  with([&](auto& p) { p.PositionsAddress = far_away; }, ErrorCode::InvalidInput);
  plc();
  drive().requests.clear();
  for (const auto& [parameters, error] : cases) {
    EXPECT_EQ(execute(MC_QX_MechPosDeviationComp, {.Parameters = parameters}),
              Outcome::failed(error));
  }
  // The record is not cleared between cases, so this one check covers all seven refusals.
  EXPECT_THAT(written(), Not(Contains(ParId::DeviationMode)));
}

}  // namespace
}  // namespace kvx10::test
