#include <kvx10/cam_profile.hpp>

#include "../network_bench.hpp"

namespace kvx10::test {
namespace {

constexpr std::uint16_t cam_index = 3;

/// A straight line in so many pieces.
host::Buffer profile_of(std::uint32_t pieces) {
  CamProfileData profile{pieces * 10, static_cast<std::int32_t>(pieces * 10), pieces};
  for (std::uint32_t i = 0; i < pieces; ++i) {
    profile.Polynomials[i] = {.A0 = 10.0F * i, .A1 = 1, .SectionEnd = 10.0F * (i + 1)};
  }
  return host::to_buffer(bytes_of(profile).first(cam_profile_size(pieces)));
}

struct CamTransfer : NetworkTest {
  host::Buffer profile = profile_of(64);

  CamTransfer() { machine.manager.parallel_cam_transfer = true; }

  DatBlockUser request() {
    return {.length = static_cast<std::uint32_t>(profile.size()),
            .data = profile.data(),
            .index = cam_index};
  }

  host::Buffer upload(KVX10AXIS_typ& axis) {
    host::Buffer buffer(profile.size());
    DataBlockService& block = axis.data_block;
    block.par_id = ParId::CamProfileData;
    block.indices[0] = {ParId::CamProfileIndex, cam_index};
    block.buffer = buffer.data();
    block.buffer_length = buffer.size();
    EXPECT_EQ(send(axis, actions::read_data_block), NcStatus::Ok);
    EXPECT_TRUE(until([&] { return block.done || block.error; }));
    plc().run_cycles(2);
    return buffer;
  }

  void download_to_both(KVX10AXIS_typ& first, KVX10AXIS_typ& second) {
    DatBlockUser one = request();
    DatBlockUser other = request();
    begin(first, actions::download_cam_profile, one);
    begin(second, actions::download_cam_profile, other);
    ASSERT_TRUE(until([&] { return one.done && other.done; }));
    EXPECT_EQ(one.transferred, profile.size());
    EXPECT_EQ(upload(first), profile);
    EXPECT_EQ(upload(second), profile);
  }
};

TEST_F(CamTransfer, TwoDrivesAreServedAtTheSameTime) {
  ASSERT_EQ(profile.size(), 2316U);
  start();
  download_to_both(ax1, ax2);
  for (const unsigned node : {1, 2}) {
    EXPECT_THAT(drive(node).writes_of(ParId::CamProfileIndexAndData), SizeIs(1));
    EXPECT_THAT(drive(node).writes_of(ParId::WriteSegment), SizeIs(8));
    EXPECT_THAT(drive(node).writes_of(ParId::WriteLastSegment), SizeIs(1));
  }
  EXPECT_LT(drive(2).writes_of(ParId::WriteSegment).at(0).time,
            drive(1).writes_of(ParId::WriteSegment).at(2).time);
}

TEST_F(CamTransfer, TheChannelsOfADriveTakeTurns) {
  machine.add_axis("Ax3", ax3).on_powerlink(1).on_channel(2);
  bus().drive(1).korvex_id = 5;
  start();
  download_to_both(ax1, ax3);
}

TEST_F(CamTransfer, ASoftwareDriveNeedsNoSwitchAndAShortProfileOneFrame) {
  machine.manager.parallel_cam_transfer = false;
  machine.axis("Ax1").on_software_drive(1);
  machine.axis("Ax2").on_software_drive(2);
  start();
  download_to_both(ax1, ax2);
  profile = profile_of(6);
  download_to_both(ax1, ax2);
}

TEST_F(CamTransfer, AWarningIsEnteredAndTheRestIsSent) {
  constexpr ErrorCode warning{40000};
  start();
  drive().faults.answers[ParId::WriteSegment] = {.error = warning, .after = 2, .times = 1};
  DatBlockUser download = request();
  EXPECT_TRUE(submit(ax1, actions::download_cam_profile, download));
  EXPECT_THAT(take_error_numbers(ax1), ElementsAre(warning));
  EXPECT_EQ(upload(ax1), profile);
}

TEST_F(CamTransfer, AFailureEndsItAndFreesTheChannel) {
  start();
  DatBlockUser faulty[] = {request(), request(), request(), request()};
  faulty[0].index = 0;
  faulty[1].data = nullptr;
  faulty[2].length = 0;
  drive().ignore(ParId::CamProfileIndexAndData, 1);
  for (DatBlockUser& each : faulty) EXPECT_FALSE(submit(ax1, actions::download_cam_profile, each));
  EXPECT_THAT(take_error_numbers(ax1),
              ElementsAre(ErrorCode::BlockIndexZero, ErrorCode::BlockDataAddressZero,
                          ErrorCode::BlockDataLengthZero, ErrorCode::AcyclicWriteTimeout));
  download_to_both(ax1, ax2);
}

TEST_F(CamTransfer, WithoutTheIoSchedulerTheIdleTaskDoesIt) {
  power_on(host::Start::PlatformOnly);
  plc().hide_symbol("_imgConsumerAct");
  plc().start_libraries();
  ASSERT_TRUE(plc().run_until_axes_ready());
  EXPECT_TRUE(plc().logged("Parallel transfer of CAM profile data not possible"));
  download_to_both(ax1, ax2);
}

TEST_F(CamTransfer, TheLossOfTheDriveEndsIt) {
  start();
  DatBlockUser download = request();
  begin(ax1, actions::download_cam_profile, download);
  ASSERT_TRUE(until([&] { return !drive().writes_of(ParId::WriteSegment).empty(); }));
  drive().power_cycle();
  EXPECT_TRUE(until([&] { return download.error; }));
  ASSERT_TRUE(comes_up(ax1));
  download_to_both(ax1, ax2);
}

TEST_F(CamTransfer, ACommandOfTheIdleTaskWaitsForItsEnd) {
  machine.add_module(host::make_data_module(
      "table", NcModuleType::ParameterTable,
      std::string_view{R"(<KorvexParameters><Parameter ID="584" Value="7"/></KorvexParameters>)"}));
  start();
  DatBlockUser cam = request();
  DatBlockUser table{};
  set_text(table.name, "table");
  begin(ax1, actions::download_cam_profile, cam);
  begin(ax2, actions::download_table, table);
  ASSERT_TRUE(until([&] { return cam.done && table.done; }));
  EXPECT_GT(drive(2).writes_of(ParId::UserInteger1).at(0).time,
            drive(1).writes_of(ParId::WriteLastSegment).at(0).time);
}

}  // namespace
}  // namespace kvx10::test
