// Homing a second encoder of the drive, which leaves the axis as it is.

#include <gmock/gmock.h>

#include <kvx10/host/plants.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// Homes encoder 2 of the software drive through MC_QX_HomeKvxEncoder and checks the position it
// takes, while the axis stays at standstill. The fixture gives the drive a servo plant with a
// second encoder, which has to be in place before make_ready(). The tests cover a repeated homing,
// one instance aborting another, and inputs that are refused.
struct HomeEncoder : AxisRig {
  std::shared_ptr<host::ServoPlant> plant = std::make_shared<host::ServoPlant>(
      host::Mechanics{.second_encoder = {.type = GdvIfType::Encoder32}});

  HomeEncoder() { described.with_plant(plant); }
};

TEST_F(HomeEncoder, TheSecondEncoderOfTheSoftwareDriveTakesThePosition) {
  make_ready();
  auto& home = add(MC_QX_HomeKvxEncoder,
                   {.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 500});
  ASSERT_EQ(execute(home), Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::Encoder2Position), 500);
  EXPECT_EQ(home.HomingOffset, 0);
  EXPECT_EQ(axis.plcopen_state, PlcopenState::StandStill);

  // The drive function block and its cyclic read serve the next homing as they are.
  writes.clear();
  // The same instance is started again with a new position. -2.5 is rounded away from zero, so the
  // drive gets -3, and the single write shows that nothing is set up anew.
  home.Position = -2.5f;
  ASSERT_EQ(execute(home), Outcome::done());
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].par_id, ParId::Encoder2StartHoming);
  EXPECT_EQ(writes[0].value, -3);
}

TEST_F(HomeEncoder, ALaterHomingOfTheEncoderAbortsTheFirst) {
  make_ready();
  const MC_QX_HomeKvxEncoder_typ inputs{
      .EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 1};
  auto& first = add(MC_QX_HomeKvxEncoder, inputs);
  auto& second = add(MC_QX_HomeKvxEncoder, inputs);
  first.Execute = true;
  // One cycle lets the first block start alone. If both rose in the same cycle, it would not be
  // clear which one came later.
  run_cycles();
  second.Execute = true;
  EXPECT_EQ(await(second), Outcome::done());
  EXPECT_EQ(Outcome::of(first), Outcome::aborted());
}

TEST_F(HomeEncoder, RefusesWhatTheDriveDoesNotHave) {
  make_ready();
  // Besides an encoder and a mode that are refused, 3e9 exceeds the signed 32-bit limit of
  // 2147483647, and Restore fails because no record has been attached.
  const struct {
    MC_QX_HomeKvxEncoder_typ inputs;
    ErrorCode error;
  } cases[] = {
      {{.EncoderIndex = 1, .HomingMode = EncoderHomingMode::Direct}, ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode{2}}, ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Direct, .Position = 3e9f},
       ErrorCode::InvalidInput},
      {{.EncoderIndex = 2, .HomingMode = EncoderHomingMode::Restore},
       ErrorCode::PermanentMemoryInvalid},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(execute(MC_QX_HomeKvxEncoder, each.inputs), Outcome::failed(each.error));
  }
}

}  // namespace
}  // namespace kvx10::test
