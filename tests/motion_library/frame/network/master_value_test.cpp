/*
 * Tests reading a master's parameter as an integer through a small function block defined here,
 * since the read needs several cycles. `run_block` drives the block's `State`, `read_pass` does
 * one step of it, and the rig executes it on a simulated axis.
 */
#include "frame/network/master_value.hpp"

#include <gmock/gmock.h>

#include "frame/block.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;

struct MasterValueBlock_typ {
  AxisRef Axis;
  ParId MasterParID{};
  AxisRef StoredAxis;
  MasterValueRead Read;
  ErrorCode ErrorID{};
  std::uint8_t State = 0;
  std::uint8_t ListKey = 0;
  bool Execute = false;
  bool Done = false;
  bool Busy = false;
  bool Error = false;
  bool LastExecute = false;
};

enum class ReadState : std::uint8_t { Idle = 0, Read = 1, Finished = 2 };
constexpr BlockKind<ListLock> read_block{.id = FbId::CamIn, .finished = ReadState::Finished};

Step read_pass(MasterValueBlock_typ& fb, McObj& master) {
  if (fb.State == 0) {
    // Clears what an earlier execution left, before the first read starts.
    fb.Read = {};
    return go_to(ReadState::Read);
  }
  // A returned step means that the read still waits or has failed; an empty one means that the
  // value is there.
  return read_master_value({master, fb.ListKey, fb.MasterParID, read_block.id}, fb.Read)
      .value_or(done());
}

void MasterValueBlock(MasterValueBlock_typ* fb) {
  if (!is_awake(fb)) return;
  // The lock of the axis can be bound only once the reference leads to an axis object.
  if (const NcObj* object = fb->Axis->nc_object.get(); object != nullptr && object->mc_obj) {
    the_library.bind(list_of(*object->mc_obj));
  }
  (void)run_block(*fb, read_block, read_pass);
}

struct MasterValue : test::AxisRig {};

TEST_F(MasterValue, AnIntegerIsTakenAsItIsAndARealCutTowardsZero) {
  write_par(ParId::UserInteger1, std::int32_t{-5});
  write_par(ParId::UserReal1, -2.7f);
  auto& integer = add(MasterValueBlock, {.MasterParID = ParId::UserInteger1});
  ASSERT_EQ(execute(integer), Outcome::done());
  EXPECT_EQ(integer.Read.value, -5);
  auto& real = add(MasterValueBlock, {.MasterParID = ParId::UserReal1});
  ASSERT_EQ(execute(real), Outcome::done());
  // Rounding -2.7, or taking the next lower integer, would give -3.
  EXPECT_EQ(real.Read.value, -2);
}

TEST_F(MasterValue, AParIdWhoseValueIsNoNumberIsRefused) {
  EXPECT_EQ(execute(MasterValueBlock, {.MasterParID = ParId::StartAbsoluteMove}),
            Outcome::failed(ErrorCode::InvalidInput));
}

}  // namespace
}  // namespace kvx10::mc
