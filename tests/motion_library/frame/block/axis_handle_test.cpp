// A busy block checks its stored axis handle in every call: an application that rewrites the axis
// structure's link to its NC object under blocks that only watch makes each of them fail.

#include <cstdint>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

/// What the rewritten link leads to.
enum class Link { NoWindow, IntoTheObject, TheVirtualAxis };

struct AxisHandle : AxisRig, testing::WithParamInterface<Link> {
  [[nodiscard]] Ptr32<NcObj> foreign_link() {
    NcObj* object = axis.nc_object.get();
    switch (GetParam()) {
      case Link::NoWindow: return Ptr32<NcObj>::from_word(0x00012345);
      case Link::IntoTheObject:
        return reinterpret_cast<NcObj*>(reinterpret_cast<std::uint8_t*>(object) + 1);
      case Link::TheVirtualAxis: return virtual_axis.nc_object;
    }
    return {};
  }
};

TEST_P(AxisHandle, EveryWatchingBlockFailsOnceItsStructureNamesAnotherObject) {
  use_virtual_axis();
  make_ready();
  auto& read = add(MC_ReadActualPosition, {.Enable = true});
  auto& move = add(MC_MoveAbsolute,
                   {.Position = 1000, .Velocity = 10, .Acceleration = 100, .Deceleration = 100});
  move.Execute = true;
  ASSERT_TRUE(run_until([&] { return power->Status && read.Valid && move.Busy; }));

  const Ptr32<NcObj> kept = axis.nc_object;
  axis.nc_object = foreign_link();
  run_cycles(2);
  axis.nc_object = kept;
  EXPECT_EQ(Outcome::of(*power), Outcome::failed(ErrorCode::AxisInvalid));
  EXPECT_EQ(Outcome::of(read), Outcome::failed(ErrorCode::AxisInvalid));
  EXPECT_EQ(Outcome::of(move), Outcome::failed(ErrorCode::AxisInvalid));
}

INSTANTIATE_TEST_SUITE_P(Links, AxisHandle,
                         testing::Values(Link::NoWindow, Link::IntoTheObject,
                                         Link::TheVirtualAxis));

}  // namespace
}  // namespace kvx10::test
