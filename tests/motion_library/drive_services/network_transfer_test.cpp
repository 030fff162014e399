/*
 * Carries drive parameters from one drive to another, or to the controller, over numbered send and
 * receive channels. A master puts a parameter on a send channel, a slave takes it into a receive
 * channel, and the value then appears in the slave's drive under the parameter of that channel.
 * The tests set up transfers through the blocks, let some cycles pass and read the result from the
 * slave. They also query the channel information, which shows what is in use, by whom, and whether
 * a channel was chosen by number.
 */
#include <cstring>

#include <kvx10/mc/network_transfer.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

/// Two software-drive nodes on one interface: the rig's axis on node 1 and `slave` on node 2.
struct NetworkTransfer : AxisRig {
  // Belongs to the fixture because the machine is given a reference to it and uses it for the
  // whole test.
  KVX10AXIS_typ slave{};

  // With a period of 0 and a factor of 1, positions reach the drive unscaled: a move to 500 is
  // read as 500.
  NetworkTransfer() {
    described.with_period(0, 1);
    machine.add_axis("Slave", slave).on_software_drive(2).with_period(0, 1);
  }

  // Runs the block to Done and leaves Execute set, so the outputs of the returned block can still
  // be read. A receive channel of 0 leaves the choice to the library.
  MC_QX_InitMasterParIDTransfer_typ& transfer(ParId par_id, std::uint8_t receive_channel = 0) {
    auto& block = add(MC_QX_InitMasterParIDTransfer, {.Master = &axis,
                                                      .Slave = &slave,
                                                      .MasterParID = par_id,
                                                      .ReceiveChannel = receive_channel});
    EXPECT_EQ(execute(block), Outcome::done()) << to_underlying(block.ErrorID);
    return block;
  }

  // Returns a copy of the information, which stays usable after the block has cleared its outputs.
  // A caller that also needs the free channel counts, or wants to let Execute fall, gets the block
  // itself through `shown`.
  ParIDTransferInfo info_of(KVX10AXIS_typ& of, MC_QX_GetParIDTransferInfo_typ** shown = nullptr) {
    auto& block = add(MC_QX_GetParIDTransferInfo, {.Axis = &of});
    EXPECT_EQ(execute(block), Outcome::done());
    if (shown != nullptr) *shown = &block;
    return block.Info;
  }
};

TEST_F(NetworkTransfer, AParameterOfTheMasterAppearsInTheSlavesDrive) {
  EXPECT_EQ(transfer(ParId::UserInteger1).SlaveParID, ParId::ReceiveChannel1Position);
  write_par(ParId::UserInteger1, std::int32_t{1234});
  // The value has to travel from the master to the slave, which takes some cycles.
  run_cycles(5);
  EXPECT_EQ(read_par<std::int32_t>(ParId::ReceiveChannel1Position, &slave), 1234);

  MC_QX_GetParIDTransferInfo_typ* master_info = nullptr;
  const ParIDTransferInfo sending = info_of(axis, &master_info);
  // One of the three send channels is taken by the transfer. The master receives nothing, so its
  // five receive channels are all free.
  EXPECT_EQ(master_info->FreeSendChannels, 2);
  EXPECT_EQ(master_info->FreeReceiveChannels, 5);
  // The index is the channel number. The transfer has taken channel 1 and left channel 0 alone.
  EXPECT_EQ(sending.Send[1].Used, 1);
  EXPECT_EQ(sending.Send[1].ParID, ParId::UserInteger1);
  // The library picked this channel itself. A channel that was asked for by number is shown with 1
  // instead.
  EXPECT_EQ(sending.Send[1].Fixed, 0);
  EXPECT_EQ(sending.Send[0].Used, 0);

  MC_QX_GetParIDTransferInfo_typ* slave_info = nullptr;
  const ParIDReceiveInfo received = info_of(slave, &slave_info).Receive[1];
  // The mirror image of the master: three send channels free, and one of five receive channels in
  // use.
  EXPECT_EQ(slave_info->FreeSendChannels, 3);
  EXPECT_EQ(slave_info->FreeReceiveChannels, 4);
  EXPECT_EQ(received.Used, 1);
  EXPECT_EQ(received.ParID, ParId::UserInteger1);
  EXPECT_EQ(received.Master.get(), &axis);
  EXPECT_STREQ(received.MasterName, "Axis");
  EXPECT_EQ(received.Station, 1);
  EXPECT_EQ(received.MasterChannel, 1);
  EXPECT_EQ(received.MasterInterfaceKind, InterfaceKind::SoftwareDrive);

  // Once Execute falls, nothing is shown any more.
  slave_info->Execute = false;
  run_cycles(2);
  EXPECT_EQ(slave_info->Info.Receive[1].Used, 0);
  // The count falls to 0 along with the other outputs, so 0 means that no channel is free only
  // while the block is Done.
  EXPECT_EQ(slave_info->FreeReceiveChannels, 0);
}

TEST_F(NetworkTransfer, TheControllerReadsWhatADriveSends) {
  // The controller can only read what a drive already sends. This transfer to the slave is what
  // puts the parameter on the network.
  transfer(ParId::UserInteger1);
  write_par(ParId::UserInteger1, std::int32_t{1234});
  auto& read = add(MC_QX_ReceiveParIDOnPLC, {.ParID = ParId::UserInteger1, .Enable = true});
  ASSERT_TRUE(run_until([&] { return read.Valid; })) << to_underlying(read.ErrorID);
  // Valid may come before the written value has arrived, so a few more cycles pass before the
  // comparison.
  run_cycles(3);
  EXPECT_EQ(read.Value, 1234);
  EXPECT_EQ(read.Fraction, 0.0F);

  // In turn: a parameter that no drive sends, no parameter at all, a mode outside the known ones,
  // and a send channel beyond the highest, which is 3.
  const std::pair<MC_QX_ReceiveParIDOnPLC_typ, ErrorCode> refused[] = {
      {{.ParID = ParId::UserInteger2}, ErrorCode::InvalidInput},
      {{.ParID = ParId::None}, ErrorCode::InvalidInput},
      {{.ParID = ParId::UserInteger1, .Mode = ReceiveMode{2}}, ErrorCode::InvalidInput},
      {{.ParID = ParId::UserInteger1, .SendChannel = 4}, ErrorCode::InvalidInput},
  };
  for (const auto& [inputs, error] : refused) {
    EXPECT_EQ(execute(MC_QX_ReceiveParIDOnPLC, inputs), Outcome::failed(error));
  }
}

TEST_F(NetworkTransfer, APositionIsShownInThePeriodFromTheFirstCallOn) {
  // Replaces the period from the fixture and has to come before the controller starts. 3600 drive
  // units at 10 per unit make a period of 360 units.
  described.with_period(3600, 10);
  make_ready();
  EXPECT_EQ(execute(MC_MoveAbsolute, {.Position = 40,
                                      .Velocity = 1000,
                                      .Acceleration = 5000,
                                      .Deceleration = 5000,
                                      .Direction = Direction::BeyondPeriod}),
            Outcome::done());
  // 720 units are two full periods. The axis ends at 40 + 720 = 760, which is 40 within the
  // period.
  EXPECT_EQ(
      execute(MC_MoveAdditive,
              {.Distance = 720, .Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000}),
      Outcome::done());
  ASSERT_EQ(execute(MC_QX_InitSendParID, {.ParID = ParId::SetPosition}), Outcome::done());
  run_cycles(3);

  // Two readers, the second enabled later: neither walks towards the position.
  for (int reader = 0; reader < 2; ++reader) {
    auto& read = add(MC_QX_ReceiveParIDOnPLC,
                     {.ParID = ParId::SetPosition, .Mode = ReceiveMode::Position, .Enable = true});
    ASSERT_TRUE(run_until([&] { return read.Valid; })) << to_underlying(read.ErrorID);
    // Read as soon as Valid appears, with no cycle in between. A reader that started from zero and
    // approached the position would fail here.
    EXPECT_EQ(read.Value, 40);
    EXPECT_EQ(read.Fraction, 0.0F);
  }
}

TEST_F(NetworkTransfer, AChannelGivenByNumberCarriesTheSetPositionToAnotherDrive) {
  make_ready();
  // Naming the channel reserves it for this parameter, independently of any receiver.
  auto& send = add(MC_QX_InitSendParID, {.ParID = ParId::SetPosition, .SendChannel = 3});
  ASSERT_EQ(execute(send), Outcome::done());
  EXPECT_EQ(send.UsedChannel, 3);
  EXPECT_EQ(read_par<std::uint16_t>(ParId::SendChannel3Source), 113);

  // Only the channel is given. The block finds out by itself which parameter it carries, as the
  // slave's information shows below.
  auto& receive = add(MC_QX_InitReceiveParID, {.Master = &axis, .Axis = &slave, .SendChannel = 3});
  ASSERT_EQ(execute(receive), Outcome::done()) << to_underlying(receive.ErrorID);
  EXPECT_EQ(receive.ReceivedParID, ParId::ReceiveChannel1Position);
  EXPECT_EQ(info_of(slave).Receive[1].ParID, ParId::SetPosition);

  EXPECT_EQ(
      execute(MC_MoveAbsolute,
              {.Position = 500, .Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000}),
      Outcome::done());
  run_cycles(5);
  EXPECT_EQ(read_par<std::int32_t>(ParId::ReceiveChannel1Position, &slave), 500);

  // The falling Execute clears the block's output but not the channel, which stays reserved as the
  // last check shows.
  send.Execute = false;
  run_cycles();
  EXPECT_EQ(send.UsedChannel, 0);
  EXPECT_EQ(info_of(axis).Send[3].Fixed, 1);
}

TEST_F(NetworkTransfer, InputsThatNameNoTransferAreRefused) {
  EXPECT_EQ(execute(MC_QX_InitSendParID, {.ParID = ParId::None}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_InitSendParID, {.ParID = ParId::SetPosition, .SendChannel = 4}),
            Outcome::failed(ErrorCode::InvalidInput));
  // In turn: neither a parameter nor a channel, an interpolation mode out of range, a parameter
  // without a sender, and a receive channel beyond the fifth.
  const MC_QX_InitReceiveParID_typ receiving[] = {
      {.Master = &axis, .Axis = &slave},
      {.Master = &axis, .Axis = &slave, .ParID = ParId::SetPosition, .InterpolationMode = 5},
      // Nothing sends it yet.
      {.Master = &axis, .Axis = &slave, .ParID = ParId::SetPosition},
      {.Master = &axis, .Axis = &slave, .SendChannel = 1, .ReceiveChannel = 6},
  };
  for (const MC_QX_InitReceiveParID_typ& inputs : receiving) {
    EXPECT_EQ(execute(MC_QX_InitReceiveParID, inputs), Outcome::failed(ErrorCode::InvalidInput));
  }
  // Without a master the error concerns the axis and not the other inputs.
  EXPECT_EQ(execute(MC_QX_InitReceiveParID, {.Axis = &slave, .SendChannel = 1}),
            Outcome::failed(ErrorCode::AxisInvalid));
}

TEST_F(NetworkTransfer, AMasterThatTheLibraryDoesNotServeIsNamedByItsChannel) {
  // The virtual axis beside it gives its drive channel a record in the library.
  KVX10AXIS_typ foreign{}, foreign_virtual{};
  // The attribute keeps this axis out of the library, so its parameters can't be looked up there.
  machine.add_axis("Foreign", foreign).on_software_drive(3).with_attribute("PLCopen_Disabled", "1");
  machine.add_virtual_axis("ForeignVirtual", foreign_virtual).on_software_drive(3);
  switch_controller_on();
  // Waits for the slave, since the blocks below run on it. The foreign axis can't be waited for in
  // this way, as the library does not serve it.
  ASSERT_TRUE(run_until([&] { return slave.plcopen_state != PlcopenState::Unknown; }));
  EXPECT_EQ(execute(MC_QX_InitReceiveParID,
                    {.Master = &foreign, .Axis = &slave, .ParID = ParId::SetPosition}),
            Outcome::failed(ErrorCode::InvalidInput));
  // The same master as in the refused call, but the channel number replaces the parameter that had
  // to be looked up.
  auto& receive =
      add(MC_QX_InitReceiveParID, {.Master = &foreign, .Axis = &slave, .SendChannel = 2});
  ASSERT_EQ(execute(receive), Outcome::done()) << to_underlying(slave.message.current.number);
  EXPECT_EQ(receive.ReceivedParID, ParId::ReceiveChannel1Position);
  EXPECT_EQ(info_of(slave).Receive[1].Master.get(), &foreign);
}

TEST_F(NetworkTransfer, ADriveChannelReadsItsOwnParameterWithoutTheNetwork) {
  // The virtual axis shares the drive of the real one, so a value can pass between them inside the
  // drive.
  use_virtual_axis().with_period(0, 1);
  auto& local = add(MC_QX_InitMasterParIDTransfer, {.Master = &axis, .Slave = &virtual_axis});
  EXPECT_EQ(execute(local), Outcome::done());
  // The slave is given the source parameter itself and not one of a receive channel.
  EXPECT_EQ(local.SlaveParID, ParId::InputSetPosition);
  // A send channel makes no sense where nothing is sent, so naming one is refused.
  EXPECT_EQ(
      execute(
          MC_QX_InitReceiveParID,
          {.Master = &axis, .Axis = &virtual_axis, .ParID = ParId::SetPosition, .SendChannel = 1}),
      Outcome::failed(ErrorCode::InvalidInput));
  // Neither of the two calls has taken up a channel.
  EXPECT_EQ(info_of(axis).Send[1].Used, 0);
}

TEST_F(NetworkTransfer, ADataPointIsReceivedOnceAndShownWithItsStation) {
  // Kept for the second half, which changes a single field of it.
  const MC_QX_InitReceiveNetworkData_typ inputs{
      .Axis = &slave, .Station = 1, .BitOffset = 64, .DataType = 4, .ReceiveChannel = 2};
  auto& first = add(MC_QX_InitReceiveNetworkData, inputs);
  ASSERT_EQ(execute(first), Outcome::done()) << to_underlying(first.ErrorID);
  EXPECT_EQ(first.ReceivedParID, ParId::ReceiveChannel2Position);

  const ParIDReceiveInfo shown = info_of(slave).Receive[2];
  // The data is described by station and bit position only, so there is neither a parameter nor a
  // master axis to show.
  EXPECT_EQ(shown.ParID, ParId::None);
  EXPECT_EQ(shown.Station, 1);
  EXPECT_EQ(shown.BitOffset, 64);
  EXPECT_EQ(shown.DataType, 4);
  // Channel 2 was asked for by number, hence the 1.
  EXPECT_EQ(shown.Fixed, 1);
  EXPECT_EQ(shown.Master.get(), nullptr);

  MC_QX_InitReceiveNetworkData_typ other = inputs;
  // Other bits for the same channel 2. The channel keeps its first data point and the second
  // request is refused.
  other.BitOffset = 96;
  EXPECT_EQ(execute(MC_QX_InitReceiveNetworkData, other),
            Outcome::failed(ErrorCode::SlaveChannelInUse));
}

}  // namespace
}  // namespace kvx10::test
