// Transfers that the module part of a channel hands to the idle task.

#include <kvx10/cam_profile.hpp>

#include "nc_manager/network/network_bench.hpp"

namespace kvx10::test {
namespace {

struct ModuleCommands : NetworkTest {
  // Shared by all requests of a test, which hold only its address. It lives in the fixture and so
  // outlasts the transfers.
  CamProfileData profile{20, 20, 2};

  ModuleCommands() {
    profile.Polynomials[0] = {.A1 = 1, .SectionEnd = 10};
    // Both sections rise with slope 1. The second starts at A0 = 10, where the first one ends, so
    // the profile has no jump.
    profile.Polynomials[1] = {.A0 = 10, .A1 = 1, .SectionEnd = 20};
  }

  // Builds a fresh record for each transfer, because the result is written into it.
  DatBlockUser request() {
    return {
        .length = static_cast<std::uint32_t>(cam_profile_size(2)), .data = &profile, .index = 2};
  }
};

TEST_F(ModuleCommands, ATransferThatCannotBePostedDoesNotHoldUpTheNextOne) {
  start();
  DatBlockUser failed = request();
  // The failed call reports status 17, which has to come back as the additional information of the
  // axis error.
  plc().fail_call("RtkWriteFifo", {.status = 17});
  EXPECT_FALSE(submit(ax1, actions::download_cam_profile, failed));
  EXPECT_THAT(take_errors(ax1), ElementsAre(Error(ErrorCode::IdleMessageFailed, 17)));

  DatBlockUser next = request();
  EXPECT_TRUE(submit(ax1, actions::download_cam_profile, next));
  // The transfer runs to its full size, so the failed one has not kept the channel occupied.
  EXPECT_EQ(next.transferred, cam_profile_size(2));
  EXPECT_THAT(take_errors(ax1), IsEmpty());
}

TEST_F(ModuleCommands, TheAxisAndTheVirtualAxisOfAChannelTakeTurns) {
  use_virtual_axis();
  start();
  DatBlockUser for_axis = request();
  DatBlockUser for_virtual_axis = request();
  // The different index shows in the drive's log whose transfer came first.
  for_virtual_axis.index = 3;
  begin(ax1, actions::download_cam_profile, for_axis);
  // Started before the first transfer is waited for, so both are pending together and one has to
  // wait for its turn.
  begin(vax1, actions::download_cam_profile, for_virtual_axis);
  ASSERT_TRUE(until([&] { return for_axis.done && for_virtual_axis.done; }));
  const auto indices = drive().writes_of(ParId::CamProfileIndexAndData);
  ASSERT_EQ(indices.size(), 2U);
  EXPECT_EQ(indices[0].value<std::uint16_t>(), 2);
  EXPECT_EQ(indices[1].value<std::uint16_t>(), 3);
  EXPECT_THAT(take_errors(ax1), IsEmpty());
  EXPECT_THAT(take_errors(vax1), IsEmpty());
}

}  // namespace
}  // namespace kvx10::test
