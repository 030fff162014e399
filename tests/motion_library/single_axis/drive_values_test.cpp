// Values and outputs of a drive on the emulated POWERLINK bus, which the software drive lacks.

#include <gmock/gmock.h>

#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

/// A drive with digital I/O of its own, of which outputs 1 to 8 of instance 1 are on board.
struct DriveValues : AxisRig {
  // The id is set before a test body runs, so a test can still replace it ahead of power_on(), as
  // the one for the module output does with 4.
  DriveValues() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
  }
};

TEST_F(DriveValues, AnOutputThatIsWrittenReadsBack) {
  power_on();
  // The reading block stays enabled through both writes, so it has to notice each change of the
  // output without a new start.
  auto& read = add(MC_ReadDigitalOutput, {.Output = {1, 5}, .Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; }));
  EXPECT_FALSE(read.Value);

  EXPECT_EQ(execute(MC_WriteDigitalOutput, {.Output = {1, 5}, .Value = true}), Outcome::done());
  EXPECT_TRUE(run_until([&] { return read.Value; }));
  // Output 5 is bit 4 of the word, since 1 << (5 - 1) is 0x10. The mask keeps the state of the
  // other outputs out of the check.
  EXPECT_EQ(drive().read<std::uint16_t>(ParId{5640 + 1}) & 0x10, 0x10);

  EXPECT_EQ(execute(MC_WriteDigitalOutput, {.Output = {1, 5}, .Value = false}), Outcome::done());
  EXPECT_TRUE(run_until([&] { return !read.Value; }));
  EXPECT_TRUE(read.Valid);
}

TEST_F(DriveValues, PinsThatTheDriveLacksAreRefused) {
  power_on();
  // Input 6 is refused while input 8 is read in the last test of this fixture, so the valid inputs
  // are no plain range up to a highest number.
  EXPECT_EQ(execute(MC_ReadDigitalInput, {.Input = {1, 6}}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_WriteDigitalOutput, {.Output = {2, 1}}),
            Outcome::failed(ErrorCode::InvalidInput));
  // Output 9 is one past the eight on board. Reading has to check the pin just as writing does.
  EXPECT_EQ(execute(MC_ReadDigitalOutput, {.Output = {1, 9}}),
            Outcome::failed(ErrorCode::InvalidInput));
}

TEST_F(DriveValues, TheTorqueFollowsTheDrive) {
  power_on();
  auto& torque = add(MC_ReadActualTorque, {.Enable = true});
  drive().set(ParId::MotorTorque, 1.5F);
  // 1.5 and -0.25 are exact in binary floating point, which is why == can be used here without a
  // tolerance.
  ASSERT_TRUE(run_until([&] { return torque.Valid && torque.Torque == 1.5F; }));
  drive().set(ParId::MotorTorque, -0.25F);
  EXPECT_TRUE(run_until([&] { return torque.Torque == -0.25F; }));
  EXPECT_TRUE(torque.Valid);
}

TEST_F(DriveValues, TheMaximumTorqueIsReadOnce) {
  power_on();
  drive().set(ParId::MaxPositiveAccelerationTorque, 2.5F);
  auto& read = add(MC_ReadParameter, {.ParameterNumber = Parameter::MaxTorque, .Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; }));
  EXPECT_EQ(read.Value, 2.5F);

  drive().set(ParId::MaxPositiveAccelerationTorque, 3.0F);
  // The wait gives a block that reads cyclically time to show 3.0, so the old value afterwards
  // proves that the parameter was not read again.
  run_for(50ms);
  EXPECT_EQ(read.Value, 2.5F) << "until the block is enabled anew";
  read.Enable = false;
  // The block has to run at least once with Enable false. Without this cycle it would never see
  // the input fall, and setting it again would start nothing.
  run_cycles();
  read.Enable = true;
  EXPECT_TRUE(run_until([&] { return read.Valid && read.Value == 3.0F; }));
}

TEST_F(DriveValues, AMoveFirstTakesTheAxisOutOfTorqueMode) {
  make_ready();
  {
    mc::McObj& object = *axis.nc_object->mc_obj;
    // The state is forced from outside without running a torque block, so the requests checked
    // below come from the move alone.
    object.set_state(McAxisState::TorqueControl);  // As the torque blocks leave it.
  }
  // Power-on has its own traffic, which would otherwise stand in front of the sequence that is
  // compared by index.
  drive().requests.clear();
  EXPECT_EQ(execute(MC_MoveAbsolute,
                    {.Position = 1, .Velocity = 50, .Acceleration = 100, .Deceleration = 200}),
            Outcome::done());
  std::vector<host::DriveRequest> sent;
  for (const host::DriveRequest& request : drive().requests) {
    // Reads and writes by another route may fall in between, so they are filtered out before the
    // order is compared.
    if (request.is_write() && request.route == host::DriveRequest::Route::Cyclic) {
      sent.push_back(request);
    }
  }
  // This has to be an ASSERT, because the loop below indexes the first five entries and would run
  // past the end of a shorter vector.
  ASSERT_GE(sent.size(), 5U);
  using enum ParId;
  // Both deceleration limits are written before the torque command and once more after it. The
  // first write carries 2000, the later one the axis's own maximum, so the lower or temporary
  // limit holds just around the switch of mode.
  const ParId order[] = {EnableInputPositiveDeceleration, EnableInputNegativeDeceleration,
                         TorqueCommand, EnableInputPositiveDeceleration,
                         EnableInputNegativeDeceleration};
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(sent[i].par_id, order[i]) << i;
  EXPECT_EQ(sent[0].value<float>(), 2000);
  EXPECT_EQ(sent[2].value<std::uint16_t>(), 259);
  EXPECT_EQ(sent[3].value<float>(), axis.limits.maximum.positive_deceleration);
}

TEST_F(DriveValues, AHaltThatTheDriveAnswersWithAWarningStillTakesTheAxisToRest) {
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 20, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  // The halt has to meet an axis that is really moving, or there would be no ramp to answer with a
  // warning.
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  drive().refuse(ParId::HaltWithDeceleration, ErrorCode{36001}, 0, 1);  // It limits the ramp.
  // The halt must end as done although its command was answered with 36001. The number still shows
  // up in the axis message, and the velocity move ends as aborted.
  EXPECT_EQ(execute(MC_Halt, {.Deceleration = 100}), Outcome::done());
  EXPECT_EQ(Outcome::of(move), Outcome::aborted());
  EXPECT_EQ(axis.movement.state, MovementState::None);
  EXPECT_EQ(axis.message.current.number, ErrorCode{36001}) << "the list has failed";
}

TEST_F(DriveValues, AnOutputOnAModuleIsConfiguredBeforeItIsSet) {
  // This replaces the 5 of the fixture and has to come before power_on(), so that the axis starts
  // up with the other drive.
  machine.powerlink().drive(1).korvex_id = 4;
  power_on();
  drive().requests.clear();
  EXPECT_EQ(execute(MC_WriteDigitalOutput, {.Output = {3, 9}, .Value = true}), Outcome::done());
  std::vector<std::pair<ParId, std::uint16_t>> sent;
  for (const host::DriveRequest& request : drive().requests) {
    if (request.is_write()) sent.emplace_back(request.par_id, request.value<std::uint16_t>());
  }
  // Output 9 is bit 8, since 1 << (9 - 1) is 0x100. ElementsAre fixes the order, configuration
  // first, and also fails if the drive is sent a further write.
  EXPECT_THAT(sent, testing::ElementsAre(std::pair{ParId{5923}, std::uint16_t{0x300}},
                                         std::pair{ParId{5907}, std::uint16_t{0x100}}));
}

TEST_F(DriveValues, BusyBlocksFailWhenTheDriveIsLost) {
  make_ready();
  auto& move = add(MC_MoveVelocity, {.Velocity = 20, .Acceleration = 100, .Deceleration = 100});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  auto& position = add(MC_ReadActualPosition, {.Enable = true});
  // The reading block gets two cycles to start its work, so that it is under way when the drive
  // disappears.
  run_cycles(2);
  drive().unplug();
  // One wait covers the power, reading and motion blocks together, because they need not report
  // the loss in the same cycle.
  ASSERT_TRUE(run_until([&] { return power->Error && position.Error && move.Error; }));
  EXPECT_EQ(power->ErrorID, ErrorCode::CommunicationLost);
  EXPECT_EQ(position.ErrorID, ErrorCode::CommunicationLost);
  EXPECT_FALSE(power->Status);
  EXPECT_FALSE(move.Busy);
}

TEST_F(DriveValues, AnInputOnBoardIsReadAndAVirtualAxisHasNoTorque) {
  use_virtual_axis();
  power_on();
  auto& input = add(MC_ReadDigitalInput, {.Input = {1, 8}, .Enable = true});
  ASSERT_TRUE(run_until([&] { return input.Valid; })) << to_underlying(input.ErrorID);
  EXPECT_FALSE(input.Error);
  // Only this call names the virtual axis. The input above is read through the rig's default axis.
  EXPECT_EQ(execute(MC_ReadActualTorque, {.Axis = &virtual_axis}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
