/*
 * The tests write parameters and download cam profiles, then compare the answer to each step with
 * the error expected, often down to its detail value. Several of them are sequences on one bench,
 * where a step is refused or taken because of what earlier steps left behind, so their order is
 * part of the test. The profile tests go on to show which stored version of a profile a running
 * automat, a curve or an upload keeps.
 */
#include <kvx10/dfb.hpp>
#include <kvx10/par_catalogue.hpp>

#include "software_drive/cam/automat_bench.hpp"

namespace kvx10::test {
namespace {

using enum ParId;
using E = ErrorCode;

// A table row of two members expects the write to be taken, since the answer defaults to ok.
struct Write {
  ParId id;
  double value;
  DriveError answer = ok;
};

// A row's value is a double, so where a parameter id is itself the value to write, its number is
// put there.
constexpr double source(ParId id) { return to_underlying(id); }

void expect_answers(AutomatBench& drive, std::initializer_list<Write> writes) {
  for (const auto& [id, value, answer] : writes) {
    // The rows of a table share one call site, so the message names the parameter and the value
    // that failed.
    EXPECT_EQ(drive.try_put(id, value), answer) << to_underlying(id) << " = " << value;
  }
}

TEST(AutomatParameters, EveryCataloguedOneIsServed) {
  DriveBench drive;
  for (const ParDescription& par : par_catalogue) {
    if (par.text.find("Cam automat: ") == std::string_view::npos) continue;
    EXPECT_TRUE(drive.parameters.find(drive.state(), par.id)) << par.text;
  }
}

TEST(AutomatParameters, AProgrammeThatCannotWorkIsRefused) {
  for (const Slave slave : {Slave::Axis, Slave::VirtualAxis}) {
    // The table leaves its values in the drive, so each slave starts it on a fresh bench.
    AutomatBench drive{slave};
    // Rows build on each other. Mode 30 is refused while state 0 is chosen and taken in state 1.
    // The lead-in of 5 needs that mode, and once it is set the mode can't go back to 0. The check
    // of state 1 fails in turn for next state 2, not yet programmed, and for next state 1 with
    // this event type, and passes with 255.
    expect_answers(
        drive, {{AutomatSetSignal, 1},
                {AutomatSetSignal, 16, E::ParameterOutOfRange},
                {AutomatReset, 15, {E::UnsignedAboveMaximum, 14}},
                {AutomatStateIndex, 15, E::ParameterOutOfRange},
                {AutomatCamIndex, 0},
                {AutomatCheckState, 0},
                {AutomatCamIndex, 0xFFFF, E::CamProfileInStateZero},
                {AutomatCompensationMode, 30, E::ParameterOutOfRange},

                {AutomatStateIndex, 1},
                {AutomatCheckState, 1, E::NoValidCamProfile},
                {AutomatCamIndex, 5, E::CamProfileNotAvailable},
                {AutomatCamIndex, 15, {E::UnsignedAboveMaximum, 14}},
                {AutomatCamIndex, 0xFFFF},
                {AutomatMasterFactor, 0, {E::SignedBelowMinimum, 1}},
                {AutomatInitialRepeatCount, 0, {E::UnsignedBelowMinimum, 1}},
                {AutomatLeadInDistance, 5, {E::NecessaryParameterInvalid, AutomatCompensationMode}},
                {AutomatCompensationMode, 40, E::ParameterOutOfRange},
                {AutomatCompensationMode, 30},
                {AutomatLeadInDistance, 5},
                {AutomatCompensationMode, 0, {E::NecessaryParameterInvalid, AutomatLeadInDistance}},

                {AutomatEventIndex, 3},
                {AutomatEventType, Slot::combined, E::ParameterOutOfRange},
                {AutomatEventType, 14, E::ParameterOutOfRange},
                {AutomatEventAttribute, 1, E::ParameterOutOfRange},
                {AutomatEventType, Slot::negative_end},
                {AutomatNextState, 15, {E::UnsignedAboveMaximum, 14}},
                {AutomatNextState, 2},
                {AutomatCheckState, 1, E::CamEventToUninitializedState},
                {AutomatNextState, 1},
                {AutomatCheckState, 1, E::CamEventTypeImpossible},
                {AutomatNextState, 255},
                {AutomatCheckState, 1},
                {AutomatEventSource2, source(UserReal1), {E::InvalidCyclicReadParId, UserReal1}},

                {AutomatRelativeStartIndex, 2},
                {AutomatRelativeStartPosition, 700},
                {AutomatStartInterval, 699, {E::SignedBelowMinimum, 700}},
                {AutomatRelativeStartIndex, 3},
                {AutomatRelativeStartPosition, 699, {E::SignedBelowMinimum, 700}},

                {AutomatStartState, 1},
                {AutomatStartDistance, -1},
                {AutomatCommand, 260, {E::CamStartParameterOutOfRange, AutomatCompensationMode}}});
    // The refused command must leave the automat without an actual state.
    EXPECT_EQ(drive.get(AutomatActualState), 255);
  }
}

TEST(AutomatParameters, StatesShareAtMostThreeMastersOfTheirOwn) {
  AutomatBench drive;
  // Four states name three different masters, as UserInteger2 comes twice. The limit thus counts
  // masters and not states.
  for (int state = 1; const ParId master : {UserInteger2, UserReal1, UserInteger2, UserReal2}) {
    drive.put(AutomatStateIndex, state++);
    drive.put(AutomatStateMaster, master);
  }
  drive.put(AutomatStateIndex, 5);
  // TestInteger would be the fourth different master.
  EXPECT_EQ(drive.try_put(AutomatStateMaster, TestInteger), E::ParameterOutOfRange);
}

TEST(AutomatParameters, TheStructureIsFixedOnlyWhileTheAutomatMovesTheAxis) {
  AutomatBench drive;
  drive.start(0);
  const auto structure = {AutomatReset,      AutomatFunctionMode,   AutomatStartEventMode,
                          AutomatEventType,  AutomatEventAttribute, AutomatCompensationMode,
                          AutomatStateMaster};
  for (const ParId id : structure) EXPECT_EQ(drive.write(id, 0), E::NotWritableWhileCamActive);
  // The halt takes the axis from the automat, after which the writes refused above are accepted
  // with the same value 0.
  drive.set(HaltWithDeceleration, 1000);
  for (const ParId id : structure) drive.set(id, 0);
  drive.set(AutomatReset, 255);
  EXPECT_EQ(drive.get(AutomatStatus), 0);
}

TEST(CamProfileStore, ADownloadComesBackUnchangedOverBothChannels) {
  DriveBench drive;
  EXPECT_EQ(drive.try_read(ParId::CamProfileData), E::UploadNotAvailable);
  EXPECT_EQ(drive.write(CheckCamProfile, 1), E::CamProfileNotAvailable);
  for (const Channel channel : {Channel::Service, Channel::Mailbox}) {
    // The profile fills 48 bytes and the rest stays 0xAB, so the comparison also shows that bytes
    // behind the profile's data come back untouched.
    Block block(2320, 0xAB);
    copy_bytes(block, bytes_of(parabola).first(48));
    EXPECT_EQ(drive.download(ParId::CamProfileData, block, channel), ok);
    EXPECT_EQ(drive.upload(ParId::CamProfileData, channel), block);
  }
  drive.set(CheckCamProfile, 1);
  EXPECT_EQ(drive.write(CheckCamProfile, 2), DriveError(E::UnsignedAboveMaximum, 1));
  // The same profile passed the check before. The result depends on the limits set at the time, so
  // raising the master speed is enough to fail it.
  drive.set(AutomatMaxMasterSpeed, 1e5);
  EXPECT_EQ(drive.write(CheckCamProfile, 1), DriveError(E::CamPolynomialExceedsLimit, 3));
}

TEST(CamProfileStore, AFaultyDownloadIsRefusedAndAnInexactOneTaken) {
  DriveBench drive;
  // One byte less than the 48 of the parabola, and one more than the 2320 that the test above
  // downloads.
  for (const std::size_t length : {47, 2321}) {
    EXPECT_EQ(drive.download(ParId::CamProfileData, Block(length)),
              DriveError(E::CamProfileFormat, 8));
  }
  auto profile = parabola;
  EXPECT_EQ(download_profile(drive, 21, profile), DriveError(E::UnsignedAboveMaximum, 20));
  profile.Polynomials[0].A0 = 0.001f;
  EXPECT_EQ(download_profile(drive, 5, profile), DriveError(E::CamProfileFormat, 2));
  // The profile refused at index 5 is taken at index 17: the start value of 0.001 is held against
  // it at the lower index alone.
  EXPECT_EQ(download_profile(drive, 17, profile), ok);
  profile.Polynomials[0].A1 = 0.0005f;
  EXPECT_EQ(download_profile(drive, 18, profile).code, E::CamEndDiffersFromPeriod);
  // The differing end was reported for the download, yet the check that follows answers ok.
  EXPECT_EQ(drive.write(CheckCamProfile, 1), ok);
}

TEST(CamProfileStore, ARunningPeriodKeepsItsProfile) {
  AutomatBench drive;
  ASSERT_EQ(download_profile(drive, 1, parabola), ok);
  drive.program(1, {.cam = 1, .master_factor = 1, .slave_factor = 1});
  drive.start(1);
  // Five downloads in a row succeed during the first period, so versions that nobody came to use
  // must give way to the next.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(download_profile(drive, 1, {1000, 2000, 1, {{{.A1 = 2, .SectionEnd = 1000}}}}), ok);
  }
  drive.run_to(1100);
  // The parabola ends its period of 1000 at 500. The new profile applies from there with slope 2,
  // and 100 units further on this gives 500 + 2 * 100 = 700.
  EXPECT_NEAR(drive.slave, 700, 0.01);
}

TEST(CamProfileStore, AVersionStaysWhileAnAutomatACurveOrAnUploadUsesIt) {
  AutomatBench drive;
  const ParId curve_index = dfb_par_id(DfbPar::CurveCamIndex, 0);
  drive.set(CreateFunctionBlock, curve_index);
  ASSERT_EQ(download_profile(drive, 1, parabola), ok);
  // From here each version gets a user before the next download: the automat takes the first, the
  // curve the second and the upload the third. The fourth download then finds no version to
  // replace.
  drive.start(0);
  ASSERT_EQ(download_profile(drive, 1, parabola), ok);
  drive.set(curve_index, 1);
  ASSERT_EQ(download_profile(drive, 1, parabola), ok);
  ASSERT_EQ(drive.try_read(ParId::CamProfileData), ok);

  EXPECT_EQ(download_profile(drive, 1, parabola), E::CamProfileInUse);
  // Pointing the curve at another index releases its version, which makes room for one download.
  drive.set(curve_index, cam_index::compensation);
  EXPECT_EQ(download_profile(drive, 1, parabola), ok);

  // The automats see only indices 1 to 14: above them a running automat holds no version.
  for (int download = 0; download < 4; ++download) {
    // Four downloads are as many as it took above for index 1 to be refused.
    EXPECT_EQ(download_profile(drive, 17, parabola), ok);
  }
}

}  // namespace
}  // namespace kvx10::test
