// The blocks that show an axis's state, values and errors.

#include <gmock/gmock.h>

#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

struct Status : AxisRig {
  /// Leaves the axis with at least two records: the drive's refusal and the block's error.
  void fail_a_move() {
    make_ready();
    ASSERT_EQ(set_parameter(Parameter::PositiveSoftwareLimit, 5), Outcome::done());
    ASSERT_EQ(execute(MC_MoveAbsolute,
                      {.Position = 10, .Velocity = 10, .Acceleration = 100, .Deceleration = 100}),
              Outcome::failed(ErrorCode::InvalidInput));
    ASSERT_GE(axis.message.count(), 2);
  }

  char text[400]{};
};

TEST_F(Status, AnUnknownStateIsAnErrorUntilTheAxisIsBackInAKnownOne) {
  make_ready();
  auto& status = add(MC_ReadStatus, {.Enable = true});
  run_cycles();
  ASSERT_TRUE(status.StandStill);
  mc::McObj& object = *axis.nc_object->mc_obj;
  object.set_state(McAxisState{0x900});
  run_cycles();
  EXPECT_EQ(Outcome::of(status), Outcome::failed(ErrorCode::UnknownAxisState));
  EXPECT_FALSE(status.Busy);
  object.set_state(McAxisState::StandStill);
  run_cycles();
  EXPECT_EQ(Outcome::of(status), Outcome::done());
  EXPECT_TRUE(status.StandStill);
}

TEST_F(Status, TheErrorTextModuleNameIsCutToTheFieldOfTheAxisStructure) {
  make_ready();
  auto& errors = add(MC_ReadAxisError, {.DataAddress = text, .DataLength = 123});
  std::ranges::fill(errors.DataObjectName, 'n');  // 14 characters without a terminator.
  errors.Enable = true;
  run_cycles();
  EXPECT_EQ(text_of(axis.message.text.text_set), "nnnnnnnnnnn");
  EXPECT_EQ(axis.message.text.buffer_length, 123);

  auto& records =
      add(MC_QX_ReadAxisError,
          {.Mode = ReadErrorMode::Text,
           .Configuration = {.LineLength = 80, .DataLength = 321, .DataAddress = text}});
  std::ranges::fill(records.Configuration.DataObjectName, 'q');  // 16 characters.
  records.Enable = true;
  run_cycles();
  EXPECT_EQ(text_of(axis.message.text.text_set), "qqqqqqqqqqq");
  EXPECT_EQ(axis.message.text.buffer_length, 321);
}

TEST_F(Status, EachEdgeOfAcknowledgeTakesOneRecord) {
  fail_a_move();
  const unsigned before = axis.message.count();
  auto& errors = add(MC_ReadAxisError, {.Enable = true});
  ASSERT_TRUE(run_until([&] { return errors.Valid; }));
  EXPECT_EQ(errors.AxisErrorCount, before);
  for (unsigned left = before; left != 0; --left) {
    errors.Acknowledge = true;
    ASSERT_TRUE(run_until([&] { return errors.AxisErrorCount == left - 1; })) << left;
    errors.Acknowledge = false;
    run_cycles(3);
    EXPECT_EQ(errors.AxisErrorCount, left - 1) << "no second record for one edge";
  }
  EXPECT_TRUE(errors.Valid);
  EXPECT_EQ(errors.AxisErrorID, ErrorCode::None);
}

TEST_F(Status, OneEdgeAcknowledgesAllRecordsInTheModeThatSaysSo) {
  fail_a_move();
  auto& records =
      add(MC_QX_ReadAxisError, {.Mode = ReadErrorMode::NoTextAcknowledgeAll, .Enable = true});
  ASSERT_TRUE(run_until([&] { return records.ErrorRecordAvailable; }));
  EXPECT_EQ(records.AxisError.Number, ErrorCode{5001});
  EXPECT_EQ(records.AxisError.ErrorType, ErrorType::Error);
  records.Acknowledge = true;
  run_cycles();
  records.Acknowledge = false;
  ASSERT_TRUE(run_until([&] { return axis.message.count() == 0; }));
  run_cycles(2);
  EXPECT_FALSE(records.ErrorRecordAvailable);
  EXPECT_TRUE(records.Valid);
}

TEST_F(Status, WithoutAModuleNameTheOneThatTheAxisStartedWithIsUsed) {
  machine.add_module(
      host::make_error_text_module("deutsch", {.error = [](ErrorCode code, host::ErrorText& row) {
                                     if (code == ErrorCode{5001}) row = {"Hinter der Endlage", ""};
                                   }}));
  described.with_parameters([](KVX10AXIS_typ& p) { set_text(p.message.text.text_set, "deutsch"); });
  fail_a_move();
  axis.message.text.format = text_format::terminate_lines;
  axis.message.text.columns = 100;
  auto& errors = add(MC_ReadAxisError, {.DataAddress = text, .DataLength = sizeof text});
  errors.Enable = true;
  ASSERT_TRUE(run_until([&] { return errors.Valid; })) << to_underlying(errors.ErrorID);
  EXPECT_STREQ(text + 100, "Hinter der Endlage");
}

TEST_F(Status, BufferInputsThatDoNotFitTogetherAreRefused) {
  make_ready();
  const std::tuple<bool, std::uint16_t, const char*, ErrorCode> cases[] = {
      {true, 0, "", ErrorCode::InvalidInput},
      {false, 0, "deutsch", ErrorCode::DataAddressInvalid},
      {false, 40, "", ErrorCode::InvalidInput},
      {true, 40, "", ErrorCode::NoDataObjectName},
  };
  for (const auto& [with_buffer, length, name, error] : cases) {
    MC_ReadAxisError_typ inputs{.DataAddress = with_buffer ? text : nullptr, .DataLength = length};
    set_text(inputs.DataObjectName, name);
    EXPECT_EQ(execute(MC_ReadAxisError, inputs), Outcome::failed(error)) << name << length;
  }
}

TEST_F(Status, ACyclicPositionThatTheDriveSendsStaysWithinThePeriod) {
  described.with_period(3600, units_factor);
  make_ready();
  auto& sent = add(MC_QX_ReadCyclicPosition, {.ParID = ParId::SetPosition, .Enable = true});
  ASSERT_TRUE(run_until([&] { return sent.Valid; })) << to_underlying(sent.ErrorID);
  EXPECT_EQ(sent.CyclicPosition.Integer, 0);

  double highest = 0;
  each_cycle([&] {
    const double shown = sent.CyclicPosition.Integer + double{sent.CyclicPosition.Real};
    highest = std::max(highest, shown);
    EXPECT_GE(shown, 0);
    EXPECT_LT(shown, 360);
  });
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 12.5F,
                                      .Velocity = 500,
                                      .Acceleration = 1000,
                                      .Deceleration = 1000,
                                      .Direction = Direction::BeyondPeriod}),
            Outcome::done());
  run_cycles(5);
  EXPECT_EQ(axis.monitor.position, 125);
  EXPECT_EQ(sent.CyclicPosition.Integer, 12);
  EXPECT_FLOAT_EQ(sent.CyclicPosition.Real, 0.5F);
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 400,
                                      .Velocity = 500,
                                      .Acceleration = 1000,
                                      .Deceleration = 1000,
                                      .Direction = Direction::BeyondPeriod}),
            Outcome::done());
  run_cycles(5);
  EXPECT_GT(highest, 359);
  EXPECT_EQ(axis.monitor.position, 4000);
  EXPECT_EQ(sent.CyclicPosition.Integer, 40);
}

TEST_F(Status, TheRecordsOfTheWholeNetworkAreReadWithoutAnAxis) {
  make_ready();
  auto& records = add(MC_QX_ReadAxisError, {.Axis = whole_network, .Enable = true});
  ASSERT_TRUE(run_until([&] { return records.Valid; })) << to_underlying(records.ErrorID);
  EXPECT_FALSE(records.Error);
  EXPECT_FALSE(records.ErrorRecordAvailable);
  records.Enable = false;
  run_cycles();
  EXPECT_EQ(Outcome::of(records), Outcome::none());
}

}  // namespace
}  // namespace kvx10::test
