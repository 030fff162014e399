/*
 * Checks the emulated drive from the bus side: tests send acyclic requests or fill cyclic frames
 * through the `BusMaster` fixture, then compare the answers with what the drive object itself
 * reports. A drive is described first and started afterwards, either into its boot loader with
 * `start` or with its operating system through `start_running`. `PoweredDrive` goes one step
 * further and switches the controller on for tests of homing, movement, torque and brakes. Acyclic
 * helpers such as `read` and `write` run one cycle per request, so they also move time on, and
 * several expected values depend on that.
 */
#include <numeric>

#include <kvx10/dfb.hpp>

#include "host/bus_master.hpp"

namespace kvx10::host {
namespace {

using enum ParId;
using platform::PlState;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr ErrorCode ok{};
// Serves as plain storage: what a test writes here it can read back as an int.
constexpr ParId user_value{584};

using Drive = BusMaster;

TEST_F(Drive, AResetIsAnsweredAndLeadsBackToAFreshBootLoader) {
  start_running();
  write(user_value, 7);
  // Ten cycles without a connection cost the drive nothing: the 7 is still there afterwards and
  // the station is operational again.
  drive().unplug();
  plc->run_cycles(10);
  drive().plug_in();
  EXPECT_EQ(read(user_value).as<int>(), 7);
  EXPECT_EQ(state(ident("PL1/1")), PlState::Operational);

  // The answer to the reset still arrives, and in the same cycle the station is seen restarting.
  EXPECT_EQ(write(SoftwareReset), ok);
  EXPECT_EQ(state(ident("PL1/1")), PlState::Restarting);
  // Sent with `post` because `read` would throw on the missing answer.
  post(own_channel, RequestKind::Read, ParId::BootState);
  EXPECT_FALSE(collect());
  plc->run_for(described.restart_time);
  EXPECT_EQ(state(ident("PL1/1")), PlState::AcyclicOnly);
  // The boot state is 16 here, against 32 with the operating system running, and the stored 7 is
  // back to 0.
  EXPECT_EQ(read(ParId::BootState).as<int>(), 16);
  EXPECT_EQ(read(user_value).as<int>(), 0);
}

TEST_F(Drive, EachChannelHasAKernelOfItsOwn) {
  described.korvex_id = 12;
  start_running();
  // The fixture's own member is the loop variable, so every request inside goes to that channel.
  // The channels 0, 1 and 2 receive 10, 11 and 12. After the loop it stands at 3, a channel this
  // drive lacks, which is why the next read is refused.
  for (drive_channel = 0; drive_channel < 3; ++drive_channel) {
    EXPECT_EQ(read(ParId::BootState).as<int>(), 32);
    write(user_value, 10 + drive_channel);
  }
  EXPECT_EQ(read(user_value).error, ErrorCode::InvalidParId);
  EXPECT_EQ(drive().read<int>(user_value, 1), 11);
  EXPECT_EQ(drive().writes_of(user_value).back().channel, 2U);
}

TEST_F(Drive, ARepeatedRequestGetsItsOldAnswerWithoutASecondEffect) {
  start();
  // The request takes effect but its answer is dropped, so the block read is open although the
  // master saw nothing.
  drive().faults.lost_acyclic_answers = 1;
  post(own_channel, RequestKind::Read, IdentificationData);
  EXPECT_FALSE(collect());
  // The next `read` raises the counter again and so sends the number of the lost request. The
  // drive answers with the stored length 28; the read after it has a new number, counts as a
  // second request and finds the block already open.
  --sequence;
  EXPECT_EQ(read(IdentificationData).as<int>(), 28);
  EXPECT_EQ(read(IdentificationData).error, ErrorCode::BlockReadAlreadyOpen);
}

TEST_F(Drive, ForcedErrorsAndSilenceStopARequestButAWarningDoesNot) {
  start();
  // The refusal holds for one request, as does the silence below. Neither write may store its
  // value, so the read further down still gives 0.
  drive().refuse(user_value, ErrorCode{40}, 0, 1);
  EXPECT_EQ(write(user_value, 1), ErrorCode{40});
  drive().ignore(user_value, 1);
  post(own_channel, RequestKind::Write, user_value, pack(2));
  EXPECT_FALSE(collect());
  EXPECT_EQ(read(user_value).as<int>(), 0);
  // This entry lets one write pass before it applies: writing 3 is answered with ok, writing 4
  // with 36001. The value is 4 in the end, since a warning doesn't stop the write, and the read is
  // untouched because the entry names writes.
  drive().faults.answers[user_value] = {ErrorCode{36001}, 0, 1, forever, RequestKind::Write};
  EXPECT_EQ(write(user_value, 3), ok);
  EXPECT_EQ(write(user_value, 4), ErrorCode{36001});
  EXPECT_EQ(read(user_value).as<int>(), 4);
}

TEST_F(Drive, EveryCyclicRequestIsAnsweredInOrderEvenWhenLate) {
  start_running();
  drive().faults.cyclic_answer_delay = 2;
  std::vector<int> counters;
  for (std::uint8_t cycle = 1; cycle <= 7; ++cycle) {
    // Three requests with the counters 1 to 3 go out in successive cycles; from the fourth cycle
    // on the last one stays in the frame unchanged.
    if (cycle <= 3) to_drive.request = {user_value, {cycle}, {}, CycParSlot::write_bit, cycle};
    plc->run_cycles();
    counters.push_back(from_drive.response.counter);
  }
  // The request of cycle 1 is answered in cycle 4, and the others follow one per cycle, so the
  // delay loses none. The repeated counter 3 starts no new request.
  EXPECT_THAT(counters, ElementsAre(0, 0, 0, 1, 2, 3, 3));
  EXPECT_EQ(drive().read<int>(user_value), 3);
}

TEST_F(Drive, CyclicDataFollowTheMappingAndCanBeHeldBack) {
  // Moves the status word to offset 200, 4 bytes long. It has to match the data point bound below,
  // and it leaves `from_drive.status` at 0.
  described.with_basic_mapping().mapping[0].status = {200, 4};
  start_running();
  DriveStatus status;
  bind("%IBPL1.1.200:SINT[4]", &status);
  drive().faults.data_echo_delay = 2;
  drive().set_input(StatusBit::ReferenceSwitch, true);
  drive().set_input(StatusBit::Trigger1, true);
  to_drive.user_data[0] = 9;
  plc->run_cycles(3);
  EXPECT_EQ(from_drive.user_data[0], 0);
  EXPECT_EQ(from_drive.status, 0U);
  // Of the bits under the mask, 0, 3, 5 and 20 must be set and 1, 2 and 4 clear. The echo delay
  // applies to the user data, not to the status.
  EXPECT_EQ(status.word & 0x10003FU, 0x100029U);

  drive().faults.never_synchronous = true;
  drive().faults.general_status_bits = general_status::encoder_initialising;
  // This read runs the fourth cycle, in which the delayed 9 finally comes back in the user data.
  EXPECT_EQ(read(GeneralStatus).as<int>() & 0x31, 0x21);
  EXPECT_EQ(from_drive.user_data[0], 9);
  EXPECT_FALSE(status.has(StatusBit::Synchronous));
}

TEST_F(Drive, ItsModulesTellWhoItIs) {
  described.korvex_id = 6;
  described.variant = 2;
  described.boot_loader_version = 0x2310;
  // An empty image stands for a drive without an operating system, so asking for that module is
  // refused.
  described.operating_system = ModuleBytes{};
  start();
  const Buffer identification = upload(IdentificationData);
  EXPECT_THAT(slice(Bytes{identification}, 0, 2), ElementsAre(6, 2));
  EXPECT_EQ(load_le<std::uint16_t>(identification, 20), 0x2310);

  EXPECT_EQ(read(OperatingSystemModule).error, ErrorCode::DataBlockNotAvailable);
  // Reading the length, 1024, opens the boot loader for reading; the version, date and section
  // requests that follow refer to this module.
  EXPECT_EQ(read(BootLoaderModule).as<int>(), 1024);
  EXPECT_EQ(read(ModuleVersion).as<int>(), 0x2310);
  EXPECT_THAT(slice(Bytes{read(ModuleDate).data}, 0, 5), ElementsAreArray(build_time.bytes));
  write(ModuleSection, 0);
  write(BlockReadOffset, 29);
  // From offset 29 on, section 0 has 11 bytes to give. Its bytes 0 and 3 repeat the 6 and the 2
  // described at the top.
  EXPECT_EQ(read(ModuleSectionData).as<int>(), 11);
  const Buffer hardware = read(ReadLastSegment).data;
  EXPECT_EQ(hardware.at(0), 6);
  EXPECT_EQ(hardware.at(3), 2);
  EXPECT_EQ(write(AbortBlockRead), ok);
}

TEST_F(Drive, AnImageArrivesByBroadcastAndIsBurnt) {
  // A second drive hears the broadcasts too. It was never told to expect an image, so its flash
  // must stay as it was.
  bus.drive(2);
  start();
  const ModuleBytes image = make_system_image({.version = 0x3141, .length = 600});
  const ModuleBytes old_image = drive().flash(SystemPart::OperatingSystem);
  const auto to_all = open("PL1/255/253");
  drive().faults.burn_time = 5ms;
  write(OperatingSystemModule, 600);
  for (const std::size_t offset : {0, 252}) {
    // Both broadcasts go out with the number 1, and the drive has to take both: the second is no
    // repetition of the first.
    sequence = 0;
    post(to_all, RequestKind::Write, WriteSegment, slice(Bytes{image}, offset));
    // The frame stays queued until a cycle runs. `collect` runs it, and the queue is empty
    // afterwards although nobody answers a broadcast.
    EXPECT_TRUE(has_queued_frame(state(to_all)));
    EXPECT_FALSE(collect());
    EXPECT_FALSE(has_queued_frame(state(to_all)));
  }
  // The image has 600 bytes, so 96 are left after two segments of 252. They go over the drive's
  // own channel, where the answer confirms the whole transfer.
  EXPECT_EQ(write_bytes(WriteLastSegment, slice(Bytes{image}, 504)), ok);
  EXPECT_EQ(write(BurnModule), ok);
  // The status is 1 while the drive burns and 16 once the burn time of 5 ms has passed.
  EXPECT_EQ(read(BurnStatus).as<int>(), 1);
  plc->run_for(5ms);
  EXPECT_EQ(read(BurnStatus).as<int>(), 16);
  EXPECT_EQ(drive(2).flash(SystemPart::OperatingSystem), old_image);

  plc->restart();
  // The channel opened before the restart is no longer used; a new one is opened on the restarted
  // controller.
  own_channel = open("PL1/1/253");
  EXPECT_EQ(read(BurnStatus).as<int>(), 0);
  // Replaces all the faults, so the burn time set above goes back to its default as well.
  drive().faults = {.burn_fails = true};
  download(OperatingSystemModule, old_image);
  write(BurnModule);
  EXPECT_EQ(read(BurnStatus).as<int>(), 0x80);
  // After the failed burn the flash still holds the image that was burnt before.
  EXPECT_EQ(upload(OperatingSystemModule), image);
}

TEST_F(Drive, ItsOwnBlocksReadBackAndRefuseMisplacedSegments) {
  start();
  Buffer block(600);
  // The bytes wrap at 256, so the three segments begin with 0, 252 and 248. Segments swapped or
  // sent twice would show.
  std::iota(block.begin(), block.end(), 0);
  download(EmulatedDrive::block_par_id, block);
  EXPECT_EQ(upload(EmulatedDrive::block_par_id), block);
  download(EmulatedDrive::text_par_id, bytes_of_text("a longer text"));
  EXPECT_EQ(text_of(upload(EmulatedDrive::text_par_id)), "a longer text");

  write(EmulatedDrive::block_par_id, 600);
  // While a block of 600 bytes is open for writing, a second one can't be opened.
  EXPECT_EQ(write(SequenceData, 6), ErrorCode::BlockWriteAlreadyOpen);
  // With 600 bytes outstanding a last segment comes too early. The refusal also closes the block,
  // as the next answer shows.
  EXPECT_EQ(write(WriteLastSegment), ErrorCode::WriteSegmentNotYetLast);
  EXPECT_EQ(write(WriteSegment), ErrorCode::BlockWriteNotOpen);
  read(EmulatedDrive::text_par_id);
  // The text written above has 13 characters and fits into one segment, so it has to be fetched
  // with `ReadLastSegment`.
  EXPECT_EQ(read(ReadSegment).error, ErrorCode::ReadSegmentAlreadyLast);
}

TEST_F(Drive, HardwareInformationComesFromTheSelectedMemory) {
  described.slots = {{.product_type = 0}, {.product_code = 77}};
  described.motors = {{"1234567890", "MOTOR-7"}};
  start();
  const auto product_code = [&](std::uint16_t id) {
    // Selects the memory, and the read that follows returns the product code of whichever was
    // selected last.
    write(dfb_par_id(DfbPar::EpromId, 0), id);
    return read(dfb_par_id(DfbPar::EpromProductCode, 0)).as<int>();
  };
  // Braces evaluate their elements from left to right, which keeps each selection with its own
  // read. Id 0 is the drive itself; the two slots answer under 2 and 3, the first with 0 because
  // its product type is 0.
  EXPECT_THAT((std::vector{product_code(0), product_code(2), product_code(3)}),
              ElementsAre(1234, 0, 77));
  EXPECT_EQ(read(ModuleSlotCount).as<int>(), 2);
  // The motor's name starts at byte 16 of the block.
  EXPECT_EQ(text_of(slice(Bytes{upload(MotorHardwareInfo)}, 16)), "MOTOR-7");
}

TEST_F(Drive, ItTakesItsNodeNumberWhenTheInputConditionHolds) {
  described.waits_for_node_selection = true;
  start();
  const auto to_all = open("PL1/255/253");
  const Buffer when_trigger_1_is_high{1, 8, 1, 0};
  for (const bool high : {false, true}) {
    // The input is set before the request, since the drive compares it with the condition sent.
    // While it is low the drive takes no node number and the read on node 1 stays unanswered.
    drive().set_input(StatusBit::Trigger1, high);
    post(to_all, RequestKind::Write, SelectNodeNumber, when_trigger_1_is_high);
    plc->run_cycles();
    post(own_channel, RequestKind::Read, ParId::BootState);
    EXPECT_EQ(collect().has_value(), high);
  }
}

TEST_F(Drive, ItReceivesFromOtherChannelsNodesAndTheBroadcastBlock) {
  described.korvex_id = bus.drive(2).korvex_id = 5;
  // `start_running` starts the operating system of drive 1 only, so drive 2 is described as
  // already running it.
  bus.drive(2).boot_state = kvx10::BootState::OperatingSystem;
  bus.broadcast_block_size = 8;
  start_running();
  std::int32_t broadcast[2] = {33, 0};
  // The point begins at byte 16 of the broadcast block, which is the bit offset 128 written
  // further down.
  bind("%QBPL1.240.16:SINT[8]", broadcast);
  for (const unsigned node : {1, 2}) {
    // Channel 1 of node 1 offers 11 and that of node 2 offers 22, each through its second send
    // channel.
    drive(node).write(user_value, 11 * node, 1);
    drive(node).write(SendChannel2Source, user_value, 1);
  }
  using Word = std::uint16_t;
  write(DataPointBitOffset, Word{128});
  // The low byte is the node and the high byte the channel: 1 + 256 is channel 1 of node 1. 240
  // selects the broadcast block, while node 9 doesn't exist and is refused.
  EXPECT_EQ(write(ReceiveChannel1Sender, Word{1 + 256}, SendChannel2Source), ok);
  EXPECT_EQ(write(ReceiveChannel2Sender, Word{2 + 256}, SendChannel2Source), ok);
  EXPECT_EQ(write(ReceiveChannel3Sender, Word{240}, DataPointBitOffset), ok);
  EXPECT_EQ(write(ReceiveChannel4Sender, Word{9}, SendChannel1Source), ErrorCode{1002});
  EXPECT_THAT(
      (std::vector{read(ReceiveChannel1Position).as<int>(), read(ReceiveChannel2Position).as<int>(),
                   read(ReceiveChannel3Position).as<int>()}),
      ElementsAre(11, 22, 33));
}

/// A drive whose controller is on.
class PoweredDrive : public BusMaster {
 protected:
  // Runs before each test body, so the tests find the controller on, the limits and ramps set.
  PoweredDrive() {
    start_running();
    for (int limit = 119; limit <= 124; ++limit) write(ParId(limit), 1e5F);
    for (int ramp = 161; ramp <= 166; ++ramp) write(ParId(ramp), 1e5F);
    write(ParId{126}, 1'000'000);
    write(ParId{127}, -1'000'000);
    EXPECT_EQ(write(ParId{93}, std::uint16_t{258}), ok);
    // The answer to the command says only that it was accepted; the cyclic status is checked two
    // cycles later.
    plc->run_cycles(2);
    EXPECT_TRUE(DriveStatus{from_drive.status}.controller_on());
  }

  ErrorCode home(ParId command, int position, std::uint8_t mode, std::uint8_t bits = 0) {
    // Packs 4 + 1 + 1 bytes, which fixes the argument types: a wider mode would shift the bits
    // behind it.
    return write(command, position, mode, bits);
  }
};

TEST_F(PoweredDrive, WhatTheKernelLacksOrRefusesIsKept) {
  for (const ParId id : {SpeedGain, HomingTorqueLimit, FeedForwardInertia, SetTorque}) {
    EXPECT_EQ(write(id, 1.5F), ok);
    EXPECT_EQ(read(id).as<float>(), 1.5F);
  }
  for (const ParId id : {ControllerMode, TableUploadSelector, BrakeMode, ActualPositionSource}) {
    EXPECT_EQ(write(id, 113), ok);
    EXPECT_EQ(read(id).as<int>(), 113);
  }
  // No test writes this one; 349 is what the drive starts with.
  EXPECT_EQ(read(NegativeDecelerationTorqueSource).as<int>(), 349);

  drive().set(MotorTorque, 2.5F);
  write(MonitorIndex, 1);
  EXPECT_EQ(write(MonitorParId, MotorTorque), ok);
  // The monitor carries whichever parameter was chosen, so the torque of 2.5 turns up in the field
  // called `speed`.
  EXPECT_EQ(from_drive.monitor.axis.speed, 2.5F);
  EXPECT_THROW(drive().set(ConstantZero, 1), std::invalid_argument);
}

TEST_F(PoweredDrive, TheHardwareHomingModesEndHomedAndTheMotorTellsItsSpeed) {
  for (const std::uint8_t mode : {7, 9, 135}) {
    EXPECT_EQ(home(StartHoming, 100, mode, 8), ok);
    plc->run_cycles(5);
    EXPECT_TRUE(DriveStatus{from_drive.status}.has(StatusBit::Homed)) << int{mode};
  }
  EXPECT_EQ(write(StartPositiveMove, 5000.0F), ok);
  plc->run_for(200ms);
  // Here 10 000 units make one turn, so 5000 units per second read as 0.5.
  EXPECT_NEAR(read(SpeedControllerActualSpeed).as<float>(), 0.5F, 1e-3F);
  EXPECT_EQ(drive().read<int>(Encoder1Position), drive().read<int>(ActualPosition));
}

TEST_F(PoweredDrive, AnEncoderIsHomedAndReportsItsRawPosition) {
  drive().set(Encoder3Position, 25'000);
  EXPECT_EQ(home(Encoder3StartHoming, 1000, 0, 8), ok);
  EXPECT_EQ(read(Encoder3HomePositionValid).as<int>(), 0);
  plc->run_for(100ms);
  EXPECT_EQ(read(Encoder3HomePositionValid).as<int>(), 1);
  // The offset is the wanted position less the raw one: 1000 - 25 000 = -24 000.
  EXPECT_EQ(read(Encoder3HomingOffset).as<int>(), -24'000);
  home(Encoder3StartHoming, 7, 5);
  // In mode 5 the value is itself the offset: 25 000 + 7.
  EXPECT_EQ(read(Encoder3Position).as<int>(), 25'007);

  write(EncoderPositionDataIndex, 3);
  // The raw position is split into turns of 10 000: 25 000 gives 2 turns and 5000. The third
  // value, 25 007, includes the homing offset.
  EXPECT_EQ(upload(EncoderPositionData), pack(5000, 2, 25'007, 4096, 1, 10'000, 10'000, 0));
  write(EncoderPositionDataIndex, 0);
  EXPECT_EQ(upload(EncoderPositionData).size(), 32U);
}

TEST_F(PoweredDrive, TorqueModeStartsByCommandOrByEvent) {
  drive().set(TorqueStatus, 4);
  write(TorqueCommand, 258);
  EXPECT_EQ(read(TorqueStatus).as<int>(), 7);
  write(TorqueCommand, 259);
  write(EventStartEventSource, user_value);
  EXPECT_EQ(write(EventStartCommand, TorqueCommand), ok);
  // The mode arms the event, so it's written after the source and the command. The status is still
  // 4 then; it takes the write to `user_value` to bring it to 7, after which the event is no
  // longer armed.
  write(EventStartMode, 1);
  EXPECT_EQ(read(TorqueStatus).as<int>(), 4);
  write(user_value, 1);
  EXPECT_EQ(read(TorqueStatus).as<int>(), 7);
  EXPECT_EQ(read(EventStartStatus).as<int>(), 0);
}

TEST_F(PoweredDrive, ASetupAndABrakeTestRunUntilTheirEnd) {
  write(SetupCommand, 260);
  EXPECT_EQ(read(SetupState).as<int>(), 1);
  write(SetupCommand, 261);
  EXPECT_EQ(read(SetupState).as<int>(), 0);

  write(BrakeTestDuration, 0.01F);
  EXPECT_EQ(write(BrakeCommand, 1), ok);
  // Adds a bit and keeps those that the running test has set. The sum 0x18 falls to 0x10 when the
  // 10 ms are over: the end of the test clears its own 0x08 and nothing else.
  drive().set(BrakeStatus, drive().read<int>(BrakeStatus) | 0x10);
  EXPECT_EQ(read(BrakeStatus).as<int>(), 0x18);
  plc->run_for(10ms);
  EXPECT_EQ(read(BrakeStatus).as<int>(), 0x10);
}

TEST_F(PoweredDrive, DigitalOutputsReadBackAndATestSetsTheInputs) {
  write(dfb_par_id(DfbPar::DioSetOutputs, 4), 0x0305);
  // Clearing touches only the bits named: 0x0305 without 0x0101 leaves 0x0204.
  write(dfb_par_id(DfbPar::DioClearOutputs, 4), 0x0101);
  EXPECT_EQ(read(dfb_par_id(DfbPar::DioOutputs, 4)).as<int>(), 0x0204);
  drive().set(dfb_par_id(DfbPar::DioInputs, 1), 0x40);
  plc->run_cycles();
  // 0x40 is bit 6, hence the seventh of the single inputs.
  EXPECT_EQ(read(dfb_par_id(DfbPar::DioInput1 + 6, 1)).as<int>(), 1);
}

}  // namespace
}  // namespace kvx10::host
