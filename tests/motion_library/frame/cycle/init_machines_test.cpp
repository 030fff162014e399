// What the per-cycle machines of axes and channels do in the situations that a running controller
// cannot easily be brought into.

#include "frame/cycle/axis_init.hpp"
#include "frame/cycle/channel_init.hpp"
#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

// One axis and its channel, wired up by hand without a running manager. A test sets a machine's
// state directly and calls run_axis or run_channel for a single step, so it can reach any
// situation without the steps that normally lead there.
struct InitMachines : BareTest {
  KVX10AXIS_typ& app = drives[0].app;
  McObj virtual_axis;

  InitMachines() {
    NcObj& object = drives[0].object;
    app.nc_object = &object;
    // Without these marks and the initialised network the machines would fail or wait instead of
    // taking the step under test.
    object.deployed = object.channel_present = true;
    app.network.initialised = 1;
    channel.virtual_axis = &virtual_axis;
    drives[0].nc_mod.cyclic_data[0].monitor = {true, 0, sizeof(MonitorData), nullptr};
  }
};

TEST_F(InitMachines, TheParametersAreTakenEvenWhenTheManagerHasSentThemBefore) {
  app.initialised = 1;
  app.limits.maximum.positive_speed = 1234;
  axis.init = {InitState::SendParameters};
  // The first step only moves on to waiting, although the manager's mark is already set; the
  // second takes the parameters, and with them the speed limit.
  run_axis(axis);
  EXPECT_EQ(axis.init.state, InitState::AwaitParameters);
  run_axis(axis);
  EXPECT_EQ(axis.init.state, InitState::WriteMessageMode);
  EXPECT_EQ(axis.positive_speed_limit, 1234) << "the speed limit of every positioning move";

  // The fourth field now says that the parameters have been taken, so a single step leads past the
  // waiting.
  axis.init = {InitState::SendParameters, false, false, true};
  run_axis(axis);
  EXPECT_EQ(axis.init.state, InitState::WriteMessageMode) << "once is enough";
}

TEST_F(InitMachines, AnInterruptedSelectorSetUpIsDoneAgain) {
  channel.valid = false;
  for (const auto& [ready, next] :
       {std::pair{ReadReady::BeingConfigured, CyclicState::PlaceSelector},
        std::pair{ReadReady::No, CyclicState::PlaceSelector},
        std::pair{ReadReady::Yes, CyclicState::Running}}) {
    // Only ReadReady::Yes lets the exchange start. BeingConfigured is what an interrupted set-up
    // leaves behind, and it is treated like No: the selector is placed again.
    channel.cyclic.read_ready = ready;
    // Set anew in each round, because the step before has moved the machine on.
    channel.cyclic.state = CyclicState::CheckDataPoints;
    (void)run_channel(channel, axis);
    EXPECT_EQ(channel.cyclic.state, next) << "read-ready " << int{to_underlying(ready)};
  }
}

TEST_F(InitMachines, ARestartedDriveStopsTheExternalEncodersUntilTheyAreRegisteredAgain) {
  EndlessPosExtRecord record{};
  ExternalEncoder& encoder = channel.encoders[1];
  // The encoder reads its position at offset 4 of the read buffer, which is where the test stores
  // 300 and later −5000.
  encoder = {.record = &record, .enabled = true, .read_position = 4, .range = 1000};
  channel.encoder_attached = true;
  store_le(channel.cyclic.reads.buffer, 4, std::int32_t{300});
  channel.cyclic.state = CyclicState::Running;
  (void)run_channel(channel, axis);
  ASSERT_EQ(record.a.position, 300);

  app.network.system_started = 1;
  // This step handles the restart, and it is here that the encoder has to lose its place in the
  // buffer.
  channel.cyclic.state = CyclicState::AwaitNetwork;
  (void)run_channel(channel, axis);
  // Running is set by hand, which skips the set-up, so nothing has registered the encoder again.
  // If it still read offset 4, the −5000 would change the record.
  channel.cyclic.state = CyclicState::Running;
  store_le(channel.cyclic.reads.buffer, 4, std::int32_t{-5000});  // Whatever is read there now.
  (void)run_channel(channel, axis);
  EXPECT_EQ(record.a.position, 300);
  EXPECT_FALSE(encoder.read_position);
}

// A drive that has started afresh sends nothing, so a coupling that takes its values fails.
TEST_F(InitMachines, ARestartedDriveSendsOnNoneOfItsChannels) {
  for (std::size_t index = 0; index < send_channel_count; ++index) {
    channel.start_sending(index, {.sending = true});
  }
  app.network.system_started = 1;
  channel.cyclic.state = CyclicState::AwaitNetwork;
  (void)run_channel(channel, axis);
  for (std::uint8_t index = 0; index < send_channel_count; ++index) {
    // Each send channel is asked for by its index, as a restart that cleared only some of them
    // would leave a coupling waiting for values.
    EXPECT_EQ(error_of(CheckFunctSingle(axis, {Check::StillSending, false, false, index})),
              ErrorCode::CyclicPositionTransferAborted)
        << int{index};
  }
}

TEST_F(InitMachines, AStructureThatNoLongerPointsBackFailsItsAxisAndItsChannel) {
  NcObj other;
  // The first round is the control: with the right pointer the same steps must leave both machines
  // without an error.
  for (const bool points_back : {true, false}) {
    app.nc_object = points_back ? &drives[0].object : &other;
    axis.init = {InitState::Tracking, true};
    channel.cyclic.state = CyclicState::Running;
    run_axis(axis);
    (void)run_channel(channel, axis);
    EXPECT_EQ(axis.init.state == InitState::StructureInvalid, !points_back);
    EXPECT_EQ(channel.cyclic.state == CyclicState::Failed, !points_back);
  }
}

// As a block sees it: it looks the axis up through the structure, and then waits for the init.
TEST_F(InitMachines, AnObjectThatIsNotDeployedFailsItsBlocksWhateverItsStructureHolds) {
  // Lets the_library find the axis through its structure, as a block would.
  bind_library();
  drives[0].object.deployed = false;
  NcObj other;
  // The proper pointer comes first and last. After the null and the foreign pointer it must lead
  // to the init error again, so a damaged structure leaves no lasting trace in the answer.
  const std::pair<NcObj*, ErrorCode> heads[] = {
      {&drives[0].object, ErrorCode::AxisInitFailed},
      {nullptr, ErrorCode::AxisStructureInvalid},
      {&other, ErrorCode::AxisInvalid},
      {&drives[0].object, ErrorCode::AxisInitFailed},
  };
  for (const auto& [head, error] : heads) {
    app.nc_object = head;
    run_axis(axis);
    const McObj* found = the_library.find(&app);
    // If the structure leads to an object, the error comes from its init; if not, axisValid tells
    // why the structure was refused.
    EXPECT_EQ(found != nullptr ? error_of(initDone(*found)) : axisValid(the_library, &app), error)
        << head;
  }
}

TEST_F(InitMachines, ASendChannelThatTheDriveHasReleasedIsFreedWhicheverItIs) {
  auto& released = drives[0].nc_mod.cyclic_data[0].send_channel_released;
  channel.cyclic.state = CyclicState::Running;
  for (std::size_t number = 0; number < send_channel_count; ++number) {
    // All the channels are started again in each round, since the round before has freed one of
    // them.
    for (std::size_t index = 0; index < send_channel_count; ++index) {
      channel.start_sending(index, {.sending = true});
    }
    released[number] = true;
    // The release is marked twice, for the single channel and for the object as a whole, and the
    // step must take both marks back.
    drives[0].object.send_channel_released = true;
    (void)run_channel(channel, axis);
    for (std::size_t other = 0; other < send_channel_count; ++other) {
      EXPECT_EQ(channel.send_channels[other].sending, other != number) << number << " " << other;
      EXPECT_EQ(channel.sends(other), other != number) << number << " " << other;
    }
    EXPECT_FALSE(released[number]) << "the mark is taken back";
    EXPECT_FALSE(drives[0].object.send_channel_released);
  }
}

TEST_F(InitMachines, TheExchangeRunsInTheFramesThatTheDriveOffersWhenItComesBack) {
  ChannelCyclicData& points = drives[0].nc_mod.cyclic_data[0];
  const auto counter_sent = [](const std::span<std::uint8_t> frame) { return frame.front(); };
  channel.cyclic.read_ready = ReadReady::Yes;
  channel.cyclic.state = CyclicState::CheckDataPoints;
  (void)run_channel(channel, axis);
  ASSERT_EQ(channel.cyclic.state, CyclicState::Running);
  (void)run_channel(channel, axis);
  // The first byte of the frame is the counter; once it is not 0, the exchange has written to the
  // frame.
  const std::uint8_t first = counter_sent(drives[0].to_drive);
  ASSERT_NE(first, 0);

  // The network goes down, and the manager offers other frames when it is set up again.
  app.network.initialised = 0;
  (void)run_channel(channel, axis);
  std::array<std::uint8_t, basic_cyclic_data_size> to_drive{}, from_drive{};
  // The frames are exchanged while the network is down. The new ones are all zero, so a counter in
  // them can only come from a later cycle.
  points.to_drive.buffer = to_drive.data();
  points.from_drive.buffer = from_drive.data();
  app.network.initialised = 1;
  // Lets the channel go on from checking its data points to Running, without a drive that answers.
  channel.cyclic.read_ready = ReadReady::Yes;
  // The number of steps is bounded, so a channel that gets stuck fails the assertion below and
  // does not hang the test.
  for (int cycle = 0; cycle < 8 && channel.cyclic.state != CyclicState::Running; ++cycle) {
    (void)run_channel(channel, axis);
  }
  ASSERT_EQ(channel.cyclic.state, CyclicState::Running);
  (void)run_channel(channel, axis);
  EXPECT_NE(counter_sent(to_drive), 0) << "the new frame is sent";
  // An exchange that had kept the old buffer address would have moved this counter on.
  EXPECT_EQ(counter_sent(drives[0].to_drive), first) << "the old one is left alone";
}

}  // namespace
}  // namespace kvx10::mc
