// The PLCopen parameters of an axis, read and written through the library and the software drive.

#include <gmock/gmock.h>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

struct Parameters : AxisRig {};

TEST_F(Parameters, TheSpeedLimitGoesToTheDriveAndTheDriveRefusesAFasterMove) {
  make_ready();
  writes.clear();
  ASSERT_EQ(set_parameter(Parameter::MaxVelocity, 20), Outcome::done());
  // One limit is written for both directions. 20 units/s are 200 drive units/s, sent as the bit
  // pattern of a float; the integer 200 would not match.
  EXPECT_THAT(
      writes,
      ElementsAre(DriveWrite{ParId::MaxPositiveSpeed, std::bit_cast<std::int32_t>(200.0F)},
                  DriveWrite{ParId::MaxNegativeSpeed, std::bit_cast<std::int32_t>(200.0F)}));
  EXPECT_EQ(parameter(Parameter::MaxVelocity), 20);
  EXPECT_EQ(parameter(Parameter::MaxSystemVelocity), 20);
  EXPECT_EQ(axis.limits.maximum.positive_speed, 200);

  // The speed is not cut to the limit: the drive refuses it.
  EXPECT_EQ(execute(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100}),
            Outcome::failed(ErrorCode::InvalidInput));
  // Exactly the limit is allowed. A velocity move does not become done, so an empty outcome means
  // that it is running without an error.
  EXPECT_EQ(execute(MC_MoveVelocity, {.Velocity = 20, .Acceleration = 100, .Deceleration = 100}),
            Outcome::none())
      << "busy at the limit";
}

TEST_F(Parameters, ValuesOutsideTheirRangesAreRefused) {
  described.with_period(3600, units_factor);
  use_virtual_axis();
  make_ready();
  // Each row holds the number, a value to refuse and the axis, where null stands for the rig's
  // own. NaN has separate rows because it is neither below nor above a bound. Some rows are gaps
  // between accepted values: StopSetting refuses 4 but takes 255, IgnoreSoftwareLimits refuses 2
  // and 4 but takes 3, and the virtual axis refuses limit set 1 but takes 2.
  const std::tuple<Parameter, float, KVX10AXIS_typ*> refused[] = {
      {Parameter::Override, 20001, nullptr},
      {Parameter::Override, NAN, nullptr},
      {Parameter::ApproachThreshold, -1, nullptr},
      {Parameter::PositionInterpolation, 3, nullptr},
      {Parameter::VelocityInterpolation, 4.5F, nullptr},
      {Parameter::LimitSet, 3, nullptr},
      {Parameter::LimitSet, 1, &virtual_axis},
      {Parameter::StopSetting, 4, nullptr},
      {Parameter::IgnoreSoftwareLimits, 2, nullptr},
      {Parameter::IgnoreSoftwareLimits, 4, nullptr},
      {Parameter::MaxJerk, 0, nullptr},
      {Parameter::MaxJerk, NAN, nullptr},
  };
  for (const auto& [number, value, which] : refused) {
    EXPECT_EQ(set_parameter(number, value, which),
              Outcome::failed(ErrorCode::InvalidParameterValue))
        << to_underlying(number) << " := " << value;
  }
}

TEST_F(Parameters, SettingsOfTheLibraryNeedNoDrive) {
  use_virtual_axis();
  make_ready(0, &virtual_axis);
  // Drops what making the axis ready has sent, so that the empty list at the end speaks for the
  // settings alone.
  writes.clear();
  EXPECT_EQ(set_parameter(Parameter::LimitSet, 2, &virtual_axis), Outcome::done());
  EXPECT_EQ(parameter(Parameter::LimitSet, &virtual_axis), 2);
  EXPECT_EQ(set_parameter(Parameter::StopSetting, 255), Outcome::done());
  EXPECT_EQ(set_parameter(Parameter::ApproachThreshold, 1.5F), Outcome::done());
  // 1.5 has an exact binary form, so it must come back unchanged and needs no tolerance.
  EXPECT_EQ(parameter(Parameter::ApproachThreshold), 1.5F);
  EXPECT_THAT(writes, IsEmpty());
}

TEST_F(Parameters, IgnoringTheSoftwareEndsIsTheDrivesToo) {
  described.with_period(3600, units_factor);
  make_ready();
  writes.clear();
  EXPECT_EQ(set_parameter(Parameter::IgnoreSoftwareLimits, 3), Outcome::done());
  // The value goes to the drive as it is, without the units factor, since it selects a mode and is
  // no position.
  EXPECT_THAT(writes, ElementsAre(DriveWrite{ParId::SoftwareEndMode, 3}));
  EXPECT_EQ(parameter(Parameter::IgnoreSoftwareLimits), 3);
}

TEST_F(Parameters, NumbersThatCannotBeWrittenOrReadAreRefused) {
  use_virtual_axis();
  make_ready();
  const auto invalid = Outcome::failed(ErrorCode::InvalidParameterNumber);
  // Some of these can be read but not written: MaxSystemVelocity, for one, is read in the first
  // test. The same error is expected for them as for a number like 999.
  for (const Parameter number : {Parameter::CommandedPosition, Parameter::MaxSystemVelocity,
                                 Parameter::UnitsFactor, Parameter{17}, Parameter{999}}) {
    EXPECT_EQ(set_parameter(number, 1), invalid) << to_underlying(number);
  }
  // The number is valid for the rig's own axis. On the virtual axis it is refused as a number,
  // before the value matters.
  EXPECT_EQ(set_parameter(Parameter::PositiveSoftwareLimit, 1, &virtual_axis), invalid);
  // A failed read comes back as NaN, which is unequal even to itself, hence `isnan` and not a
  // comparison.
  EXPECT_TRUE(std::isnan(parameter(Parameter{17})));
  EXPECT_TRUE(std::isnan(parameter(Parameter::HalfEncoderRange, &virtual_axis)));

  EXPECT_EQ(execute(MC_WriteBoolParameter,
                    {.ParameterNumber = Parameter::PositiveLimitEnabled, .Execute = true}),
            invalid)
      << "no boolean parameter can be written";
  // Kept as an instance, because its Value is read after the call and not just its outcome.
  auto& enabled = add(MC_ReadBoolParameter, {.ParameterNumber = Parameter::PositiveLimitEnabled});
  EXPECT_EQ(execute(enabled), Outcome::done());
  EXPECT_TRUE(enabled.Value);
  EXPECT_EQ(execute(MC_ReadBoolParameter,
                    {.Axis = &virtual_axis, .ParameterNumber = Parameter::PositiveLimitEnabled}),
            invalid);
}

TEST_F(Parameters, TheOverrideIsShownInTheCommandedSpeed) {
  make_ready();
  // 5000 stands for one half, as the commanded speed below shows: 40 · 0.5 = 20.
  ASSERT_EQ(set_parameter(Parameter::Override, 5000), Outcome::done());
  EXPECT_EQ(axis.basis.override.speed, 5000);
  auto& move = add(MC_MoveVelocity, {.Velocity = 40, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return speed() >= 19.9; }));
  // The commanded speed is the scaled 20, not the 40 at the input of the move. It is compared
  // exactly, while the measured speed gets a tolerance.
  EXPECT_EQ(parameter(Parameter::CommandedVelocity), 20);
  EXPECT_NEAR(parameter(Parameter::ActualVelocity), 20, 0.01);
}

TEST_F(Parameters, TheLimitSetStandsInForASpeedAndRampsOfZero) {
  make_ready();
  ASSERT_EQ(set_parameter(Parameter::PositiveVelocity, 30), Outcome::done());
  ASSERT_EQ(set_parameter(Parameter::PositiveAcceleration, 300), Outcome::done());
  ASSERT_EQ(set_parameter(Parameter::PositiveDeceleration, 300), Outcome::done());
  ASSERT_EQ(set_parameter(Parameter::NegativeAcceleration, 300), Outcome::done());
  ASSERT_EQ(set_parameter(Parameter::NegativeDeceleration, 300), Outcome::done());
  // Selects the set whose values were written above. They are to take the place of the inputs that
  // the move leaves at zero.
  ASSERT_EQ(set_parameter(Parameter::LimitSet, 2), Outcome::done());
  // Cleared after the settings, so that the writes checked below are those of the move.
  writes.clear();
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 10}), Outcome::done());
  // The target of 10 units goes out as 100 drive units.
  EXPECT_THAT(writes, Contains(DriveWrite{ParId::StartAbsoluteMove, 100}));
  EXPECT_THAT(writes,
              testing::Not(Contains(testing::Field(&DriveWrite::par_id, ParId::PositiveSpeed))))
      << "the drive has the speed of the set already";
  EXPECT_EQ(position(), 10);
}

}  // namespace
}  // namespace kvx10::test
