/*
 * Checks how parameter requests are looked up, checked and answered, and how cyclic sources are
 * bound to parameters. The tests go from plain reads and writes over list layouts and range checks
 * to parameters that exist only after something was published or created. The last ones use source
 * objects directly: bind() checks and resolves an id, and get() then reads the current value. Axis
 * numbers in parameters start at 1, while drive.axis() counts from 0.
 */
#include <cmath>

#include <gmock/gmock.h>

#include <kvx10/par_catalogue.hpp>

#include "axis.hpp"
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

TEST(Dispatch, RefusesWhatARowDoesNotAllow) {
  DriveBench drive;
  for (const int number : {0, 1599, 1600, 2048, 64200, 65535}) {
    EXPECT_EQ(drive.try_read(static_cast<ParId>(number)), ErrorCode::InvalidParId) << number;
    EXPECT_EQ(drive.write(static_cast<ParId>(number), 1), ErrorCode::InvalidParId) << number;
  }
  EXPECT_EQ(drive.write(ParId::SetPosition, 1), ErrorCode::ParameterReadOnly);
  EXPECT_EQ(drive.try_read(ParId::ControllerCommand), ErrorCode::ParameterWriteOnly);

  drive.switch_on();
  EXPECT_EQ(drive.write(ParId::Encoder1Increments, 5), ErrorCode::NotWritableWhileControllerOn);
  EXPECT_EQ(drive.read(ParId::Encoder1Increments), 10000);
}

TEST(Dispatch, AValueTakesOnlyTheBytesOfItsType) {
  DriveBench drive;
  // The parameter takes one byte, so 2 is stored and the 0xFF bytes are dropped. They must not
  // come back in the answer either, whose unused bytes are 0.
  const Block data{2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(drive.request(RequestKind::Write, ParId::MonitorIndex, data).error, ok);
  EXPECT_EQ(drive.request(RequestKind::Read, ParId::MonitorIndex).data, (Block{2, 0, 0, 0, 0, 0}));
}

TEST(Dispatch, ListsCarryWhatTheCatalogueTellsThePeers) {
  DriveBench drive;
  for (const auto& described : par_catalogue) {
    const gdv::ParRef parameter = drive.parameters.find(drive.state(), described.id);
    // Entries that the simulated drive does not have are skipped, as are those that are not lists.
    if (!parameter || described.type != ParType::Structure) continue;
    std::vector<ParType> expected;
    for (const ParId component : described.components()) {
      const ParType type = par_type(component);
      // Inside a list, the drive's table has UI4 where the catalogue says DataBlock.
      expected.push_back(type == ParType::DataBlock ? ParType::UI4 : type);
    }
    // The row's array of types can be longer than the list, so just the counted part is compared.
    EXPECT_THAT(std::span(parameter.row->types).first(parameter.row->count),
                testing::ElementsAreArray(expected))
        << described.text;
  }
}

TEST(RangeChecks, NameTheBoundAndRefuseWhatIsNoOrdinaryNumber) {
  EXPECT_EQ(gdv::check_range_fl(2, 0, 2), ok);
  EXPECT_EQ(gdv::check_range_fl(3, 0, 2), DriveError(ErrorCode::RealAboveMaximum, 2.0f));
  EXPECT_EQ(gdv::check_range_fl(0, 1, 2), DriveError(ErrorCode::RealBelowMinimum, 1.0f));
  // 1e-40 lies within the bounds but is a subnormal float, and infinity lies above them; both get
  // the same error as NaN, so the kind of number is judged before its size.
  for (const float value : {NAN, INFINITY, 1e-40f}) {
    EXPECT_EQ(gdv::check_range_fl(value, 0, gdv::max_real), ErrorCode::InvalidFloat);
  }
  EXPECT_EQ(gdv::check_range_i4(-3, -2, 2), DriveError(ErrorCode::SignedBelowMinimum, -2));
  EXPECT_EQ(gdv::check_range_ui4_par(ParId::DataPointBitOffset, 9, 0, 8),
            DriveError(ErrorCode::NecessaryParameterTooHigh, 922));
}

TEST(SystemVariables, ReadOnlyWhatHasBeenPublished) {
  DriveBench drive{{.axes = 2}};
  EXPECT_EQ(drive.write(ParId::SystemVariable5Address, 1), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(drive.read(ParId::SystemVariable5), 0);

  const float temperature = 21.5f;
  const void* const published[] = {&temperature};
  drive.kernel.publish(published);
  // Addresses count from 1: with one published variable, 1 is the sole valid address, and the same
  // write was refused before publishing. It is chosen through the first axis and read through the
  // second, so the two share the choice.
  drive.set(ParId::SystemVariable5Address, 1);
  EXPECT_EQ(drive.axis(1).read(ParId::SystemVariable5), 21.5);
  EXPECT_EQ(drive.write(ParId::SystemVariable5Address, 0), ErrorCode::ParameterOutOfRange);
  EXPECT_EQ(drive.write(ParId::SystemVariable5Address, 2), ErrorCode::ParameterOutOfRange);
}

TEST(FunctionBlocks, ExistOnlyOnceCreatedAndOnlyOnTheirAxis) {
  DriveBench drive{{.axes = 2}};
  const ParId variable = dfb_par_id(DfbPar::VarInteger0, 10);
  EXPECT_EQ(drive.try_read(variable), ErrorCode::InvalidParId);
  // The block to create is named by the id of one of its parameters.
  drive.set(ParId::CreateFunctionBlock, variable);
  drive.set(variable, 77);
  // Creating a block of another kind under the same number 10 must not reset the value written
  // before.
  drive.set(ParId::CreateFunctionBlock, dfb_par_id(DfbPar::VarReal0, 10));
  EXPECT_EQ(drive.read(variable), 77);

  EXPECT_EQ(drive.axis(1).try_read(variable), ErrorCode::InvalidParId);
  EXPECT_EQ(drive.try_read(dfb_par_id(DfbPar::VarInteger0, 2)), ErrorCode::InvalidParId);
  EXPECT_EQ(drive.try_read(dfb_par_id(DfbPar::VarInteger0 + 30, 10)), ErrorCode::InvalidParId);
  for (const int number : {113, 26 * 512, 29 * 512, 65535}) {
    EXPECT_EQ(drive.write(ParId::CreateFunctionBlock, number), ErrorCode::ParameterOutOfRange)
        << number;
  }
}

TEST(Sources, EachKindTakesOnlyItsDataTypes) {
  DriveBench drive;
  gdv::GdvAxis& axis = drive.state();
  drive.set(ParId::UserInteger1, -5);
  drive.set(ParId::UserReal1, 2.5);

  gdv::PositionSource position;
  EXPECT_EQ(position.bind(axis, ParId::UserReal1), ok);
  // A real value arrives wholly in the float part, even where it exceeds 1; an integer fills the
  // other part.
  EXPECT_EQ(position.get(), (gdv::IntFlo{0, 2.5f}));
  EXPECT_EQ(position.bind(axis, ParId::UserInteger1), ok);
  EXPECT_EQ(position.bind(axis, ParId::IgnoreLimitSwitches), ErrorCode::ParameterOutOfRange);
  for (const ParId id : {ParId::ErrorRecord, ParId::SequenceData, ParId::ControllerCommand,
                         ParId::CrosslinkEncoder2Position, ParId::ServoSpeedAtMaxOutput}) {
    EXPECT_EQ(position.bind(axis, id), DriveError(ErrorCode::InvalidCyclicReadParId, id));
  }
  // The refused attempts above leave the last successful binding, UserInteger1, in place.
  EXPECT_EQ(position.get(), gdv::IntFlo{-5});
  EXPECT_EQ(position.bind(axis, ParId::ReceiveChannel1Position), ok);
  // Binding succeeds although there is nothing to read yet, so a caller has to look at error() as
  // well.
  EXPECT_NE(position.error(), 0U) << "the channel has no data yet";

  EXPECT_EQ(gdv::IntegerSource{}.bind(axis, ParId::UserReal1).code,
            ErrorCode::InvalidCyclicReadParId);
  EXPECT_EQ(gdv::RealSource{}.bind(axis, ParId::UserInteger1).code,
            ErrorCode::InvalidCyclicReadParId);
  // None is accepted as a source, even though it names no real parameter.
  EXPECT_EQ(gdv::RealSource{}.bind(axis, ParId::None), ok);
}

TEST(Sources, ACrosslinkIsResolvedOnceOnAnotherAxis) {
  DriveBench drive{{.axes = 2}};
  gdv::IntegerSource source;
  drive.set(ParId::CrosslinkParId, ParId::UserInteger1);
  // No axis has been chosen for the crosslink yet, so it cannot be resolved.
  EXPECT_EQ(source.bind(drive.state(), ParId::CrosslinkParId).code,
            ErrorCode::InvalidCyclicReadParId);
  EXPECT_EQ(drive.write(ParId::CrosslinkAxis, 7), ErrorCode::ParameterOutOfRange);

  drive.set(ParId::CrosslinkAxis, 2);
  EXPECT_EQ(source.bind(drive.state(), ParId::CrosslinkParId), ok);
  // The link was resolved when it was bound. Pointing the parameter at axis 1 afterwards does not
  // redirect the source, which still reads the second axis and sees the 99 written there later.
  drive.set(ParId::CrosslinkAxis, 1);
  drive.axis(1).set(ParId::UserInteger1, 99);
  EXPECT_EQ(source.get(), 99);
}

}  // namespace
}  // namespace kvx10::test
