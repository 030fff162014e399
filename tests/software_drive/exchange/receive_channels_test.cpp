/*
 * Couples axes through send and receive channels and checks, cycle by cycle, which position a
 * receiver sees, then does the same with data points read from memory. A sender binds a source to
 * a send channel, and a receiver names the sender's number, counted from 1, and that channel.
 * Sender number 0 stands for a data point, whose offset, type and cycle time have to be set before
 * the connection, because connecting checks them. Channel error 0 means that the channel is
 * running, and 3 that it is not connected.
 */
#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

TEST(ReceiveChannel, AnAxisBehindTheSenderSeesItsPositionInTheSameCycle) {
  DriveBench drive{{.axes = 3}};
  BenchAxis& sender = drive.axis(1);
  sender.make_ready();
  sender.set(ParId::SendChannel1Source, ParId::SetPosition);
  for (const int index : {0, 2}) {
    EXPECT_EQ(drive.axis(index).peek(ParId::ReceiveChannel1Error), 3);
    drive.axis(index).set(ParId::ReceiveChannel1Sender, 2, ParId::SendChannel1Source);
    EXPECT_EQ(drive.axis(index).peek(ParId::ReceiveChannel1Error), 0);
  }
  sender.set(ParId::StartPositiveMove, 10000, 0);
  for (int cycle = 0; cycle < 50; ++cycle) {
    // Axis 0 is computed before the sender and axis 2 after it. Axis 0 therefore gets the position
    // from before this run, and axis 2 the one from within it.
    const double previous = sender.peek(ParId::SetPosition);
    drive.run();
    ASSERT_EQ(drive.axis(0).peek(ParId::ReceiveChannel1Position), previous);
    ASSERT_EQ(drive.axis(2).peek(ParId::ReceiveChannel1Position), sender.peek(ParId::SetPosition));
  }
  drive.set(ParId::ReceiveChannel1Sender, 0, 0);
  EXPECT_EQ(drive.peek(ParId::ReceiveChannel1Error), 3);
}

TEST(ReceiveChannel, EachRunningChannelFollowsWhileOthersStartAndStop) {
  DriveBench drive{{.axes = 2}};
  BenchAxis& sender = drive.axis(0);
  BenchAxis& receiver = drive.axis(1);
  sender.make_ready();
  sender.set(ParId::SendChannel1Source, ParId::SetPosition);
  sender.set(ParId::StartPositiveMove, 10000, 0);
  const auto connect = [&](ParId channel, ParId sent) { receiver.set(channel, 1, sent); };
  // Requires a position above 0 as well, since a channel that received nothing would equal a
  // sender still at 0.
  const auto follows = [&](ParId position) {
    drive.run();
    return receiver.peek(position) == sender.peek(ParId::SetPosition) &&
           sender.peek(ParId::SetPosition) > 0;
  };
  // Channel 3 is started before channel 1, so that the order of starting differs from the order of
  // the numbers.
  connect(ParId::ReceiveChannel3Sender, ParId::SendChannel1Source);
  connect(ParId::ReceiveChannel1Sender, ParId::SendChannel1Source);
  for (int cycle = 0; cycle < 5; ++cycle) {
    EXPECT_TRUE(follows(ParId::ReceiveChannel3Position));
    EXPECT_EQ(receiver.peek(ParId::ReceiveChannel1Position),
              receiver.peek(ParId::ReceiveChannel3Position));
  }
  // A channel that is disconnected keeps its last position, while the one started before it must
  // go on.
  connect(ParId::ReceiveChannel1Sender, ParId::None);
  const double stopped = receiver.peek(ParId::ReceiveChannel1Position);
  for (int cycle = 0; cycle < 5; ++cycle) EXPECT_TRUE(follows(ParId::ReceiveChannel3Position));
  EXPECT_EQ(receiver.peek(ParId::ReceiveChannel1Position), stopped);

  connect(ParId::ReceiveChannel3Sender, ParId::None);
  drive.run();
  // By now both earlier channels are off, so this one starts with no other running.
  connect(ParId::ReceiveChannel5Sender, ParId::SendChannel1Source);
  for (int cycle = 0; cycle < 5; ++cycle) EXPECT_TRUE(follows(ParId::ReceiveChannel5Position));
}

TEST(ReceiveChannel, EachSendChannelSendsWhileOthersAreBoundAndUnbound) {
  DriveBench drive{{.axes = 2}};
  BenchAxis& sender = drive.axis(0);
  BenchAxis& receiver = drive.axis(1);
  sender.make_ready();
  sender.set(ParId::SendChannel3Source, ParId::SetPosition);
  sender.set(ParId::SendChannel1Source, ParId::SetPosition);
  receiver.set(ParId::ReceiveChannel1Sender, 1, ParId::SendChannel1Source);
  // The channel numbers are crossed on purpose: receive channel 2 listens to send channel 3, so a
  // mix-up of the two would show once channel 1 is unbound.
  receiver.set(ParId::ReceiveChannel2Sender, 1, ParId::SendChannel3Source);
  sender.set(ParId::StartPositiveMove, 10000, 0);
  const auto follows = [&](ParId position) {
    drive.run();
    return receiver.peek(position) == sender.peek(ParId::SetPosition);
  };
  for (int cycle = 0; cycle < 5; ++cycle) {
    EXPECT_TRUE(follows(ParId::ReceiveChannel1Position));
    EXPECT_TRUE(follows(ParId::ReceiveChannel2Position));
  }
  sender.set(ParId::SendChannel1Source, 0);
  drive.run();
  const double stopped = receiver.peek(ParId::ReceiveChannel1Position);
  for (int cycle = 0; cycle < 5; ++cycle) EXPECT_TRUE(follows(ParId::ReceiveChannel2Position));
  EXPECT_EQ(receiver.peek(ParId::ReceiveChannel1Position), stopped);
  // The channel that goes on must also have moved past the stopped one; equality with the sender
  // alone would not show motion.
  EXPECT_GT(receiver.peek(ParId::ReceiveChannel2Position), stopped);
}

/// A stamped position at byte 16 of the frame memory, with a sample every fourth cycle.
class StampedDataPoint : public testing::Test, public DriveBench {
 protected:
  // The sender is written last, because that write makes the connection with the settings before
  // it. Calling this again reconnects the channel.
  void connect(int type, int interpolation) {
    set(ParId::DataPointBitOffset, 16 * 8);
    set(ParId::DataPointType, type);
    set(ParId::DataPointCycleTime, 4000);
    set(ParId::ReceiveChannel1Interpolation, interpolation);
    set(ParId::ReceiveChannel1Sender, 0, ParId::DataPointBitOffset);
  }

  void send(std::int32_t value, std::uint32_t stamp_us) {
    store_le(interface_memory, 16, value);
    // The stamp keeps the low 16 bits of the time and so starts again after 65536 µs. The 50
    // periods of 4 ms in the quadratic test pass that point several times.
    store_le(interface_memory, 24, static_cast<std::uint16_t>(stamp_us));
  }

  /// The channel's gain in each cycle of the next sample period.
  std::vector<double> run_period() {
    // Each call raises the value by 400, which is 100 for each of the period's four cycles when
    // the motion is evenly interpolated.
    send(value_ += 400, time_us);
    std::vector<double> gains;
    for (int cycle = 0; cycle < 4; ++cycle) {
      const double before = position();
      run();
      gains.push_back(position() - before);
    }
    return gains;
  }

  double position() { return peek(ParId::ReceiveChannel1Position); }

 private:
  std::int32_t value_ = 0;
};

TEST_F(StampedDataPoint, IsInterpolatedUntilItsSamplesStayAwayForThreePeriods) {
  connect(65, 1);
  for (int period = 0; period < 5; ++period) EXPECT_EQ(run_period(), std::vector(4, 100.0));
  // The last sample came at the start of the last period, three cycles before its end. With these
  // the error appears after 12 cycles, three periods of four.
  const int cycles = run_until([&] { return peek(ParId::ReceiveChannel1Error) != 0; });
  EXPECT_EQ(3 + cycles, 12);
  EXPECT_EQ(peek(ParId::ReceiveChannel1Error), 5);

  const double stopped = position();
  run_period();
  // A new sample does not restart a channel that has failed. It takes a new connection, which
  // picks up the latest value at once: six samples of 400 are 2400.
  EXPECT_EQ(position(), stopped);
  set(ParId::ReceiveChannel1Sender, 0, ParId::DataPointBitOffset);
  EXPECT_EQ(position(), 2400);
}

TEST_F(StampedDataPoint, TheQuadraticModesSettleAtTheSendersSpeed) {
  for (const int mode : {2, 4}) {
    connect(65, mode);
    for (int period = 0; period < 50; ++period) run_period();
    // The quadratic modes need time to settle, so the gains are checked after 50 periods and with
    // a tolerance of 1.
    for (const double gain : run_period()) EXPECT_NEAR(gain, 100, 1) << "mode " << mode;
  }
  set(ParId::ReceiveChannel1Interpolation, 0);
  // One period passes unchecked to let the change of mode take effect. Without interpolation the
  // whole 400 then arrives in the first cycle.
  run_period();
  EXPECT_EQ(run_period(), (std::vector{400.0, 0.0, 0.0, 0.0}));
}

TEST_F(StampedDataPoint, ATimedSampleWaitsForItsTime) {
  connect(66, 0);
  send(400, time_us + 3000);
  // The stamp lies 3000 µs ahead, so the value is held back until the third cycle.
  EXPECT_EQ(run_until([&] { return position() == 400; }), 3);
}

TEST(ReceiveChannel, ADataPointIsReadAtItsWidthAndMustLieWithinItsSource) {
  // The memory of station 0 ends after byte 255: one byte fits at 255, two at 254 and four at 252,
  // and a start one byte later is refused. Four bytes of 0xFF read as -1, so that type is signed.
  const DriveError outside{ErrorCode::NecessaryParameterTooHigh, ParId::DataPointBitOffset};
  const struct {
    int station;
    int byte;
    int type;
    DriveError error;
    double value = 0;
  } cases[] = {
      {0, 255, 5, ok, 0xFF}, {0, 0, 5, ok, 0xFF},   {0, 254, 6, ok, 0xFFFF},
      {0, 252, 4, ok, -1},   {0, 256, 5, outside},  {0, 255, 6, outside},
      {0, 249, 64, outside}, {0, 247, 65, outside}, {1, 72, 7, ok},
      {1, 73, 7, outside},   {1, 1501, 5, outside}, {7, 0, 4, ErrorCode::ParameterOutOfRange},
  };
  for (const auto& [station, byte, type, error, value] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << type << " at " << station << ':' << byte);
    // A new bench for each case keeps the connection of the case before from hiding a refusal.
    DriveBench drive;
    drive.interface_memory.fill(0xFF);
    drive.set(ParId::ReceiveChannel2Interpolation, 0);
    drive.set(ParId::DataPointBitOffset, byte * 8);
    drive.set(ParId::DataPointType, type);
    EXPECT_EQ(drive.write(ParId::ReceiveChannel2Sender, station, ParId::DataPointBitOffset), error);
    EXPECT_EQ(drive.peek(ParId::ReceiveChannel2Position), value);
    EXPECT_EQ(drive.peek(ParId::ReceiveChannel2Error), error ? 3 : 0);
  }
}

TEST(ReceiveChannel, SettingsThatCannotWorkAreRefused) {
  DriveBench drive;
  // The offset has to fall on a whole byte, and the cycle time on a whole number of 1 ms cycles.
  for (const auto& [id, value] : {std::pair{ParId::DataPointBitOffset, 4},
                                  {ParId::DataPointType, 8},
                                  {ParId::DataPointCycleTime, 1500},
                                  {ParId::ReceiveChannel1Interpolation, 3}}) {
    EXPECT_EQ(drive.write(id, value), ErrorCode::ParameterOutOfRange) << to_underlying(id);
  }
  const auto connect = [&](ParId sent) {
    return drive.write(ParId::ReceiveChannel1Sender, 0, sent);
  };
  EXPECT_EQ(connect(ParId::SetPosition), ErrorCode::ParameterOutOfRange);
  // Type 6 connects in the table above, where interpolation is set to 0; here the channel keeps
  // its default interpolation and refuses it.
  drive.set(ParId::DataPointType, 6);
  EXPECT_EQ(connect(ParId::DataPointBitOffset),
            DriveError(ErrorCode::NecessaryParameterInvalid, ParId::DataPointType));
  // The type refused before is still set, but the error now names the cycle time.
  drive.set(ParId::DataPointCycleTime, 2000);
  EXPECT_EQ(connect(ParId::DataPointBitOffset),
            DriveError(ErrorCode::NecessaryParameterInvalid, ParId::DataPointCycleTime));
}

}  // namespace
}  // namespace kvx10::test
