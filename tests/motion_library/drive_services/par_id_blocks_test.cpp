// The blocks that read and write one drive parameter, on a whole controller.

#include <array>
#include <bit>
#include <string_view>
#include <utility>

#include "support/bare_axes.hpp"

namespace kvx10::test {
namespace {

// Axis-level fixture under its own suite name; the tests differ in which block they call and in
// what they hand to it.
struct ParIdBlocks : AxisRig {};

TEST_F(ParIdBlocks, WriteAValueThatReadsBackAsNumberAndAsText) {
  std::int32_t written = -5;
  EXPECT_EQ(
      execute(MC_QX_WriteParID,
              {.ParID = ParId::UserInteger1, .DataAddress = &written, .DataType = ParType::I4}),
      Outcome::done());

  std::int32_t read = 0;
  EXPECT_EQ(execute(MC_QX_ReadParID,
                    {.ParID = ParId::UserInteger1, .DataAddress = &read, .DataType = ParType::I4}),
            Outcome::done());
  EXPECT_EQ(read, -5);

  // The block is kept as an instance of its own here because the test looks at it again after
  // Done, once Execute has been taken away.
  auto& text = add(MC_QX_ReadParIDText, {.ParID = ParId::UserInteger1});
  EXPECT_EQ(execute(text), Outcome::done());
  EXPECT_EQ(std::string_view{text.DataText}, "-5");
  text.Execute = false;
  run_cycles();
  EXPECT_EQ(std::string_view{text.DataText}, "") << "the text goes with Done";

  // A float is four bytes, just like the I4 parameter, so a check of length alone would let this
  // read pass. The refusal has to come from comparing the types.
  float real = 0;
  EXPECT_EQ(execute(MC_QX_ReadParID,
                    {.ParID = ParId::UserInteger1, .DataAddress = &real, .DataType = ParType::R4}),
            Outcome::failed(ErrorCode::WrongDataType));
}

TEST_F(ParIdBlocks, AWrittenTextReachesTheDrive) {
  EXPECT_EQ(execute(MC_QX_WriteParIDText, {.ParID = ParId::UserInteger2, .DataText = "-1234"}),
            Outcome::done());
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger2), -1234);
}

// The failed read keeps Execute set, so it is still called in each cycle while the test takes the
// list lock, runs a cycle and checks that its own key still holds. A block that released the lock
// again from its error state would break this.
TEST_F(ParIdBlocks, AFailedBlockNeverFreesTheListLockOfAnother) {
  float wrong = 0;
  auto& read = add(MC_QX_ReadParID, {.ParID = ParId::UserInteger1,
                                     .DataAddress = &wrong,
                                     .DataType = ParType::R4,
                                     .Execute = true});
  ASSERT_EQ(await(read), Outcome::failed(ErrorCode::WrongDataType));

  mc::McObj& object = mc::object_of(axis);
  // A key is one byte, so 600 turns cannot all get different ones: at most 256 values exist. A
  // block that remembered an old key would therefore not be hidden by keys that happen to differ.
  for (int turn = 0; turn < 600; ++turn) {
    std::uint8_t key = 0;
    ASSERT_TRUE(mc::lockMcObjParArray(object, key)) << "turn " << turn;
    run_cycles();
    ASSERT_TRUE(object.list.lock.is_held_with(key)) << "turn " << turn;
    ASSERT_EQ(Outcome::of(read), Outcome::failed(ErrorCode::WrongDataType));
    ASSERT_TRUE(mc::unlockMcObjParArray(object, key));
  }
}

TEST_F(ParIdBlocks, ADriveErrorIsNoAnswerForTheHighestParId) {
  std::int32_t value = 0;
  EXPECT_EQ(
      execute(MC_QX_ReadParID,
              {.ParID = ParId{0xFFFF}, .DataAddress = &value, .DataType = ParTypeWord::any()}),
      Outcome::failed(ErrorCode::DriveError));
}

TEST_F(ParIdBlocks, AFreshInstanceWithoutAxisFails) {
  std::int32_t value = 0;
  // The instance is built by hand and names no axis, whereas the other tests leave Axis out and
  // still reach the rig's axis. The callback holds it by reference, so it must live as long as
  // cycles run.
  MC_QX_ReadParID_typ read{.ParID = ParId::UserInteger1,
                           .DataAddress = &value,
                           .DataType = ParType::I4,
                           .Execute = true};
  each_cycle([&] { MC_QX_ReadParID(&read); });
  run_cycles(2);
  EXPECT_EQ(Outcome::of(read), Outcome::failed(ErrorCode::AxisInvalid));
}

TEST_F(ParIdBlocks, AStructureThatIsNoAxisIsAnError) {
  // The cycle has to come before the copy below, which is only a useful case once the axis points
  // to its NC object.
  run_cycles();
  KVX10AXIS_typ zeroed{};
  std::array<std::uint8_t, sizeof(KVX10AXIS_typ)> bytes;
  bytes.fill(0xA5);
  // Each byte becomes 0xA5, pointers included, so the structure is neither empty nor tied to a
  // real object. The zeroed one gets a different error from this.
  const auto garbage = std::bit_cast<KVX10AXIS_typ>(bytes);
  const KVX10AXIS_typ copy = axis;  // It names the axis's NC object, which does not name it.
  const std::pair<const KVX10AXIS_typ*, ErrorCode> cases[] = {
      {&zeroed, ErrorCode::AxisStructureInvalid},
      {&garbage, ErrorCode::AxisInvalid},
      {&copy, ErrorCode::AxisInvalid},
  };
  for (const auto& [structure, error] : cases) {
    std::int32_t value = 0;
    EXPECT_EQ(execute(MC_QX_ReadParID, {.Axis = const_cast<KVX10AXIS_typ*>(structure),
                                        .ParID = ParId::UserInteger1,
                                        .DataAddress = &value,
                                        .DataType = ParType::I4}),
              Outcome::failed(error));
  }
}

TEST_F(ParIdBlocks, AParameterWithoutDescriptionIsRefusedAtOnce) {
  // The positive case goes first: a described parameter reports I4 and a length of 4, in bytes,
  // which is the size of the integer that the other tests read.
  auto& info = add(MC_QX_GetParIDInfo, {.ParID = ParId::UserInteger1});
  EXPECT_EQ(execute(info), Outcome::done());
  EXPECT_EQ(info.DataType, ParType::I4);
  EXPECT_EQ(info.DataLength, 4);

  EXPECT_EQ(execute(MC_QX_GetParIDInfo, {.ParID = ParId::None}),
            Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(execute(MC_QX_GetParIDInfo, {.ParID = ParId{0xFFF0}}),
            Outcome::failed(ErrorCode::InvalidInput));
}

}  // namespace
}  // namespace kvx10::test
