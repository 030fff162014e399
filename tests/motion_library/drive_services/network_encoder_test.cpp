/*
 * Sets up a drive to follow an encoder whose position and time arrive over the network from
 * another station. The fixture describes that station's data points, the block under test looks
 * them up by name, and the emulated drive records the requests that result. The tests compare
 * these writes in order, because the receive channels have to be configured before the encoder
 * that reads them. Further tests cover a refusal by the drive, inputs that don't fit together and
 * a drive that can't do this at all.
 */
#include <gmock/gmock.h>

#include <kvx10/mc/network_encoder.hpp>
#include <kvx10/mc/network_transfer.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::uint8_t encoder_station = 12;
constexpr std::uint16_t dint = 11;  ///< The stack's code; the drive takes it as 4.

/// The emulated drive, and station 12, which sends a position and a time.
struct NetworkEncoder : AxisRig {
  NetworkEncoder() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
    machine.powerlink().drive(encoder_station);
    // The two data points are 32 bits each and lie next to each other: the position takes bits 64
    // to 95 and the time bits 96 to 127.
    for (const auto& [name, offset] : {std::pair{"EncPos", 64}, std::pair{"EncTime", 96}}) {
      machine.powerlink().data_points.push_back({.owner = "If1",
                                                 .variable = name,
                                                 .node = encoder_station,
                                                 .bit_offset = static_cast<std::uint16_t>(offset),
                                                 .bit_length = 32,
                                                 .data_type = dint});
    }
  }

  // A valid set that the refusal tests alter. It is static because the software drive test further
  // down uses it without deriving from this fixture.
  static NetworkEncoderParameters position_and_time() {
    return {.Mode = 1,
            .Interface = "If1",
            .Position1DataPoint = "EncPos",
            .TimeDataPoint = "EncTime",
            .IncrementsPerRev = 4096,
            .MaxCycleTime = 0.002F};
  }

  /// The writes of the ParIDs that configure receive channels and the encoder, in order.
  std::vector<std::pair<ParId, std::uint32_t>> configuring_writes() {
    std::vector<std::pair<ParId, std::uint32_t>> found;
    for (const host::DriveRequest& request : drive().requests) {
      const auto number = to_underlying(request.par_id);
      // Keeps only the parameters of interest, so that unrelated writes to the drive don't disturb
      // the exact comparison of the list.
      const bool configures =
          (number >= 1308 && number <= 1330) || is_one_of(number, 922, 923, 602, 603, 593, 594);
      if (request.is_write() && configures) {
        // At most four bytes fit the 32-bit value. Shorter parameters are read at their own size,
        // with the upper bytes left at zero.
        const std::size_t size = std::min<std::size_t>(request.data.size(), 4);
        std::uint32_t value = 0;
        // Assembles the value low byte first: the bytes 00 10 00 00 give 0x10 << 8 = 4096.
        for (std::size_t byte = 0; byte < size; ++byte) value |= request.data[byte] << (8 * byte);
        found.emplace_back(request.par_id, value);
      }
    }
    return found;
  }
};

TEST_F(NetworkEncoder, ReceivesTheDataPointsAndThenSetsUpTheEncoder) {
  plc();
  // The comparison below is exact, so the writes of the start-up have to go first.
  drive().requests.clear();
  auto& encoder = add(MC_QX_InitReceiveNetworkEnc, {.Parameters = position_and_time()});
  ASSERT_EQ(execute(encoder), Outcome::done()) << to_underlying(axis.message.current.number);
  EXPECT_EQ(encoder.ActualPositionParID, ParId::VirtualEncoderFilteredPosition);

  // The station is in the lower half of the word and the ParID 922 in the upper half: 0x039A000C.
  constexpr std::uint32_t from_station_12 = encoder_station | 922U << 16;
  using P = ParId;
  // For each channel the offset, the type and the mode of reception precede the sender. The
  // encoder's mode is set to 0 before its other settings and to its final value after them, so
  // they change while the mode is 0. The cycle time of 0.002 s arrives as 2000, and the stack's
  // type 11 as 4.
  EXPECT_THAT(configuring_writes(),
              ElementsAre(std::pair{P{922}, 64U}, std::pair{P{923}, 4U}, std::pair{P{602}, 0U},
                          std::pair{P{593}, from_station_12}, std::pair{P{922}, 96U},
                          std::pair{P{923}, 4U}, std::pair{P{603}, 0U},
                          std::pair{P{594}, from_station_12}, std::pair{P::VirtualEncoderMode, 0U},
                          std::pair{P::VirtualEncoderIncrements, 4096U},
                          std::pair{P::VirtualEncoderLoadUnits, 0U},
                          std::pair{P::VirtualEncoderLoadRevolutions, 0U},
                          std::pair{P::VirtualEncoderCountDirection, 0U},
                          std::pair{P::VirtualEncoderRangeLow, 0U},
                          std::pair{P::VirtualEncoderRangeHigh, 0U},
                          std::pair{P::VirtualEncoderMaxCycleTime, 2000U},
                          std::pair{P::VirtualEncoderFilterTime, 0U},
                          std::pair{P::VirtualEncoderExtrapolationTime, 0U},
                          std::pair{P::VirtualEncoderPosition1Source, 542U},
                          std::pair{P::VirtualEncoderTimeSource, 543U},
                          std::pair{P::VirtualEncoderMode, 0x1001EU}));

  // The channels are known now: only the encoder is configured again.
  drive().requests.clear();
  ASSERT_EQ(execute(encoder), Outcome::done());
  EXPECT_THAT(drive().writes_of(ParId::DataPointBitOffset), IsEmpty());
  // The two writes are the 0 at the beginning and the final mode at the end, so the encoder has
  // run through its whole sequence again.
  EXPECT_EQ(drive().writes_of(ParId::VirtualEncoderMode).size(), 2U);

  // Describes the same bits as "EncPos", this time by station and offset and with the drive's own
  // type code. The block finds the existing channel 1 and returns it without configuring anything.
  auto& position = add(MC_QX_InitReceiveNetworkData,
                       {.Station = encoder_station, .BitOffset = 64, .DataType = 4});
  ASSERT_EQ(execute(position), Outcome::done());
  EXPECT_EQ(position.ReceivedParID, ParId::ReceiveChannel1Position);
  EXPECT_THAT(drive().writes_of(ParId::ReceiveChannel1Sender), IsEmpty());
}

TEST_F(NetworkEncoder, ARefusedListLeavesTheChannelsFree) {
  plc();
  // The refusal applies to a single write, which is why the second attempt below can succeed with
  // the same inputs.
  drive().refuse(ParId::ReceiveChannel1Sender, ErrorCode::ParameterOutOfRange, 0, 1);
  auto& encoder = add(MC_QX_InitReceiveNetworkEnc, {.Parameters = position_and_time()});
  EXPECT_EQ(execute(encoder), Outcome::failed(ErrorCode::InvalidInput));
  ASSERT_EQ(execute(encoder), Outcome::done());
  auto& info = add(MC_QX_GetParIDTransferInfo);
  ASSERT_EQ(execute(info), Outcome::done());
  // Position and time occupy two of five channels. Had the failed attempt kept its channels, fewer
  // than three would be free.
  EXPECT_EQ(info.FreeReceiveChannels, 3);
}

TEST_F(NetworkEncoder, InputsThatDoNotFitTheModeAreRefusedBeforeTheNetworkIsAsked) {
  // Each set starts from the valid one, so a refusal can only come from what is changed in it.
  NetworkEncoderParameters no_input_value = position_and_time();
  no_input_value.Mode = 3;
  no_input_value.Mode3Position2DataPoint = "EncPos";
  NetworkEncoderParameters second_position = position_and_time();
  second_position.Mode = 2;
  second_position.Position2DataPoint = "EncPos";
  NetworkEncoderParameters unknown = position_and_time();
  // No data point of this name is registered.
  unknown.TimeDataPoint = "Nowhere";
  NetworkEncoderParameters other_interface = position_and_time();
  // The data points belong to "If1", so the same names are not found under this interface.
  other_interface.Interface = "If2";
  std::vector<NetworkEncoderParameters> refused{no_input_value, second_position, unknown,
                                                other_interface};
  // A negative time, one far too long, and NaN. NaN compares false with every number, so a range
  // check that only looks for values below or above its bounds would let it pass.
  for (const float cycle_time : {-0.001F, 5000.0F, std::numeric_limits<float>::quiet_NaN()}) {
    refused.push_back(position_and_time());
    refused.back().MaxCycleTime = cycle_time;
  }
  for (const NetworkEncoderParameters& parameters : refused) {
    EXPECT_EQ(execute(MC_QX_InitReceiveNetworkEnc, {.Parameters = parameters}),
              Outcome::failed(ErrorCode::InvalidInput));
  }
}

// Derives from the rig directly, because the constructor of NetworkEncoder would put the emulated
// drive in place.
struct NetworkEncoderOnSoftwareDrive : AxisRig {};

TEST_F(NetworkEncoderOnSoftwareDrive, IsRefused) {
  // The parameters are the valid set, so the refusal comes from the drive and not from the inputs.
  EXPECT_EQ(
      execute(MC_QX_InitReceiveNetworkEnc, {.Parameters = NetworkEncoder::position_and_time()}),
      Outcome::failed(ErrorCode::NotOnCanBus));
}

}  // namespace
}  // namespace kvx10::test
