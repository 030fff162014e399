// Reading an axis's error records as text lines in one call.

#include <gmock/gmock.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/host/error_texts.hpp>
#include <kvx10/mc.hpp>

namespace kvx10::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

/// A move beyond the positive software end at 50 leaves the drive's error and the block's.
class ErrorTexts : public testing::Test {
 protected:
  // Builds the error once for every test: each block starts when the one before reports success,
  // and the move to 100 then fails at the limit of 50.
  ErrorTexts() {
    machine.add_axis("Feeder", feeder).on_software_drive(1).with_parameters([](auto& p) {
      p.limits.positive_software_end = 50;
    });
    plc.emplace(machine);
    plc->add_program(TaskClass{1}, [this] {
      MC_Power(&power);
      home.Execute = power.Status;
      MC_Home(&home);
      move.Execute = home.Done;
      MC_MoveAbsolute(&move);
    });
    // Ends as soon as the move reports its error; 5 s is the limit after which the setup counts as
    // failed.
    EXPECT_TRUE(plc->run_until([this] { return move.Error; }, 5s));
  }

  // The machine and the function blocks below all refer to this axis, so it's declared ahead of
  // them.
  KVX10AXIS_typ feeder{};
  Machine machine;
  std::optional<Controller> plc;
  MC_Power_typ power{.Axis = &feeder, .Enable = true};
  MC_Home_typ home{.Axis = &feeder, .HomingMode = HomingMode::Direct};
  MC_MoveAbsolute_typ move{
      .Axis = &feeder, .Position = 100, .Velocity = 50, .Acceleration = 100, .Deceleration = 100};
};

TEST_F(ErrorTexts, GivesEveryRecordWithItsLinesAndAcknowledgesThem) {
  const std::vector<AxisErrorText> errors = read_error_texts(*plc, feeder);
  ASSERT_EQ(errors.size(), 2U);
  // The drive's record comes first and the block's second.
  EXPECT_EQ(errors[0].number, ErrorCode{5001});
  EXPECT_EQ(errors[1].number, ErrorCode::InvalidInput);
  EXPECT_THAT(errors[1].lines,
              ElementsAre("Invalid input parameter", "PLCopen_FB: FB_MC_MoveAbsolute"));
  for (const AxisErrorText& error : errors) {
    for (const std::string& line : error.lines) {
      // No line length is given here, so the default of 80 applies.
      EXPECT_LE(line.size(), 80U);
      EXPECT_NE(line.back(), ' ');
    }
  }
  EXPECT_EQ(feeder.message.count(), 0);
  EXPECT_EQ(feeder.message.text.columns, 0);  // as the start left it
  // The first call acknowledged both records, which leaves nothing for a second one.
  EXPECT_THAT(read_error_texts(*plc, feeder), IsEmpty());
}

// A word without a blank in it runs on to the next line.
TEST_F(ErrorTexts, BreaksLinesAtBlanksToTheLineLengthGiven) {
  // With 16 columns "Invalid input parameter", 23 characters, breaks at its second blank.
  // "FB_MC_MoveAbsolute" alone has 18 and fits on no line, so its first four characters fill the
  // line up to 16 and the rest follows on the next.
  const std::vector<AxisErrorText> errors = read_error_texts(*plc, feeder, {.columns = 16});
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_THAT(errors[1].lines,
              ElementsAre("Invalid input", "parameter", "PLCopen_FB: FB_M", "C_MoveAbsolute"));
}

TEST_F(ErrorTexts, ReportsTheBlocksError) {
  // A text module that doesn't exist makes the reading itself fail, and the exception carries the
  // error number.
  EXPECT_THAT([&] { read_error_texts(*plc, feeder, {.text_module = "Nowhere"}); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("error 29294")));
  // This axis was never added to the machine.
  KVX10AXIS_typ undeployed{};
  EXPECT_THROW(read_error_texts(*plc, undeployed), std::runtime_error);
}

}  // namespace
}  // namespace kvx10::host
