// LOGIC, ARITH, VAR, VARITH, MUX, MINMAX, BIT, PID and the I/O blocks.
#include <gmock/gmock.h>

#include "block_fixture.hpp"

namespace kvx10::test {
namespace {

using enum DfbPar;
using testing::ElementsAre;
using E = ErrorCode;

using CombiningBlock = BlockTest;
INSTANTIATE_TEST_SUITE_P(Dfb, CombiningBlock, testing::Values(0u, 15u));

// Each input gives one bit of the index into LogicMode, and a value other than 0 counts as 1. With
// 0x0006 and input 2 at 1, a = 0 gives index 2, whose bit is set, and a = 7 gives index 3, whose
// bit is clear.
TEST_P(CombiningBlock, LogicLooksItsResultUpInTheTruthTable) {
  set({{LogicInput1, a}, {LogicInput2, ParId::ConstantOne}, {LogicMode, 0x0006}});
  EXPECT_THAT(feed(a, {0, 7}, LogicResult), ElementsAre(1, 0));
  set({{LogicInput3, a}, {LogicInput4, x}, {LogicMode, 0x8000}});
  // 0x8000 has only bit 15 set, so all four inputs must be nonzero. a is still 7 from the feed
  // above, and 0.5 counts although its whole part is 0.
  EXPECT_THAT(feed(x, {0, 0.5}, LogicResult), ElementsAre(0, 1));
}

TEST_P(CombiningBlock, ArithCalculatesWithWholeUnitsAndFractions) {
  set({{VarInteger0, 5}, {VarReal0, 0.75}, {ArithFactor1, 2}, {ArithFactor2, 4}});
  set({{ArithInput1, VarInteger0},
       {ArithInput2, VarReal0},
       {ArithMode, 6, E::ParameterOutOfRange}});
  const struct {
    double mode, whole, real;
  } cases[] = {{1, 5, 5.75}, {2, 5, 4.25}, {3, 3, 3.75}, {4, 3, 13}, {5, 3, 5 / 0.75}};
  // The rows depend on their order. Sum and difference cut the inputs first, so mode 2 gives 5 - 0
  // = 5 and not 4. The product is cut afterwards, from 3.75 to 3, and modes 4 and 5 leave that 3
  // standing. Mode 4 weights its inputs: 2 * 5 + 4 * 0.75 = 13.
  for (const auto& [mode, whole, real] : cases) {
    set({{ArithMode, mode}});
    drive.run();
    EXPECT_EQ(get(ArithResult), whole) << mode;
    EXPECT_NEAR(get(ArithResultReal), real, 1e-6) << mode;
  }
  set({{VarReal0, 0}});
  drive.run();
  // A divisor of 0 acts as 2^-23, which keeps the quotient finite.
  EXPECT_EQ(get(ArithResultReal), 5 * 0x1p23);
}

TEST_P(CombiningBlock, AShortVariableIsNegativeAlsoAsAnInput) {
  set({{ArithInput1, ParId::ConstantZero}, {VarShort0 + 3, 0}, {ArithInput2, VarShort0 + 3}});
  set({{ArithMode, 1}});
  // 0xFFFF is -1 in 16 bits, so the sum with 0 is -1 and not 65535.
  EXPECT_THAT(feed(id(VarShort0 + 3), {0xFFFF}, ArithResult), ElementsAre(-1));
}

TEST_P(CombiningBlock, VarithAddsOrMultipliesItsVectors) {
  drive.set(x, 2);
  set({{VarithInputA1, x}, {VarithInputA1 + 1, x}, {VarithInputB1, x}, {VarithInputB1 + 1, y}});
  set({{VarithDimension, 2}, {VarithMode, 2, E::ParameterOutOfRange}, {VarithMode, 1}});
  EXPECT_THAT(feed(y, {5}, VarithResult1 + 1), ElementsAre(7));
  set({{VarithMode, 3}});
  // The vectors are (2, 2) and (2, 5), so the scalar product is 2 * 2 + 2 * 5 = 14, where mode 1
  // gave the second sum, 2 + 5.
  EXPECT_THAT(feed(y, {5}, VarithResult1), ElementsAre(14));
}

TEST_P(CombiningBlock, MuxHidesTheStepBetweenItsInputsAsItsModeSays) {
  drive.set(a, 1000);
  drive.set(b, 400);
  set({{MuxSelectorInput, c}, {MuxMaxSelector, 1}, {MuxInput0, a}, {MuxInput0 + 1, b}});
  set({{MuxRampGradient, 200'000}, {MuxRampTime, 2000}, {MuxMode, 1}});
  EXPECT_THAT(feed(c, {0, 1, -1, 0}, MuxOutput), ElementsAre(1000, 400, 400, 1000));
  set({{MuxMode, 3}});
  // The step of 600 is spread over four cycles of 150.
  EXPECT_THAT(feed(c, {1, 1, 1, 1, 1}, MuxOutput), ElementsAre(850, 700, 550, 400, 400));
  set({{MuxMode, 4}});
  // The gradient of 200,000 per second allows 200 in a cycle of 1 ms.
  EXPECT_THAT(feed(c, {0, 0, 0}, MuxOutput), ElementsAre(600, 800, 1000));
  set({{MuxMode, 2}});
  drive.set(c, 1);
  // Mode 2 keeps the output at 1000 and carries the difference of 600 along, so 410 comes out as
  // 1010.
  EXPECT_THAT(feed(b, {400, 410}, MuxOutput), ElementsAre(1000, 1010));

  set({{MuxInput0 + 1, x}, {MuxMode, 1}});
  EXPECT_THAT(feed(x, {123.5}, MuxOutputFraction), ElementsAre(123.5));
}

TEST_P(CombiningBlock, MinmaxComparesInputsOfOneKind) {
  drive.set(b, -7);
  set({{MinmaxMode, 1, {E::NecessaryParameterInvalid, 12312}},
       {MinmaxInput1, ParId::AutomatStatus, {E::InvalidCyclicReadParId, ParId::AutomatStatus}},
       {MinmaxInput1, a},
       {MinmaxInput1 + 1, x, {E::InvalidCyclicReadParId, x}},
       {MinmaxInput1 + 1, b},
       {MinmaxInput1 + 3, c}});
  for (const auto& [mode, result] : {std::pair{1.0, -7}, {2, -3}, {4, 7}}) {
    set({{MinmaxMode, mode}});
    // c sits behind the empty third input and takes no part: counted at 0, it would make the
    // maximum of mode 2 0 instead of -3. Mode 4 takes the largest magnitude, |-7|.
    EXPECT_THAT(feed(a, {-3}, MinmaxOutput), ElementsAre(result));
  }
  set({{MinmaxInput1, x, E::NotWritableWhileBlockActive},
       {MinmaxMode, 0},
       {MinmaxInput1, x},
       {MinmaxMode, 2, {E::InvalidCyclicReadParId, b}},
       {MinmaxInput1 + 1, y},
       {MinmaxMode, 2}});
  EXPECT_THAT(feed(y, {-1.5, 1.5}, MinmaxOutputReal), ElementsAre(0, 1.5));
}

TEST_P(CombiningBlock, BitCombinesOrTransformsItsWords) {
  drive.set(a, 0x1C);
  drive.set(b, 0x35);
  set({{BitMode, 1, {E::NecessaryParameterInvalid, 12936}}, {BitInput1, a}, {BitInput1 + 1, b}});
  set({{BitMask1, 0x0F}, {BitMask1 + 1, 0x03}, {BitShift1, 32}, {BitShift1 + 1, 0x104}});
  const struct {
    double mode, first, second;
  } cases[] = {{1, 0x14, 0},
               {2, 0x3D, 0},
               {3, 0x29, 0},
               {4, 0x10, 0},
               {9, 0, 0x10},
               {10, 0, 3},
               {8, 0xFFFFFFE3, 0xFFFFFFCA}};
  // A shift of 32 leaves 0 in the first word, while 0x104 acts as 4 in the second. Mode 9 masks
  // before it shifts left, (0x35 & 3) << 4 = 0x10, and mode 10 brings the bits back down, 0x35 >>
  // 4 = 3.
  for (const auto& [mode, first, second] : cases) {
    set({{BitMode, mode}});
    drive.run();
    EXPECT_EQ(get(BitResult1), first) << mode;
    EXPECT_EQ(get(BitResult1 + 1), second) << mode;
  }
  // This reads the low byte of 0xFFFFFFE3, so mode 8 has to be the last row.
  EXPECT_EQ(get(BitResultByte), 0xE3);
}

TEST_P(CombiningBlock, PidIntegratesUpToWhatTheProportionalPartLeaves) {
  drive.set(a, 10);
  set({{PidInput, a}, {PidGain, 2}, {PidIntegralTime, 0.1}});
  set({{PidMaxIntegral, -1, E::ParameterLimited}, {PidMaxIntegral, 25}});
  set({{PidEnableInput, ParId::ConstantOne}});
  drive.run(10);
  EXPECT_EQ(get(PidProportional), 20);
  // Each cycle adds 20 * 0.001 / 0.1 = 0.2, and the limit of 25 leaves the integral 25 - 20 = 5.
  EXPECT_NEAR(get(PidIntegral), 2, 1e-5);
  drive.run(100);
  EXPECT_EQ(get(PidIntegral), 5);
  EXPECT_EQ(get(PidResult), 25);
  set({{PidEnableInput, ParId::ConstantZero}});
  drive.run();
  EXPECT_EQ(get(PidIntegral), 0);
}

TEST_P(CombiningBlock, PidsDerivativeSettlesForEveryFilterTime) {
  set({{PidInput, a}, {PidGain, 1}, {PidDerivativeTime, 0.001}, {PidFilterTime, 0.0004}});
  set({{PidEnableInput, ParId::ConstantOne}});
  // The filter time is shorter than a cycle, so the whole derivative, 8 * 0.001 / 0.001, shows at
  // once. An unlimited filter factor of 1 / 0.4 would give 20 and then -30.
  EXPECT_THAT(feed(a, {8, 8}, PidDerivative), ElementsAre(8, 0));
  set({{PidFilterTime, 0.002}});
  EXPECT_THAT(feed(a, {16, 16, 16}, PidDerivative), ElementsAre(4, 2, 1));
}

TEST_P(CombiningBlock, TheIoBlocksKeepOnlyTheirConnections) {
  set({{DioOutputs, 0b101}, {DioSetOutputs, 0b10}, {DioClearOutputs, 0b1}, {DioChecks, 3}});
  set({{DioOutputSource1, x, {E::InvalidCyclicReadParId, x}}});
  // The set and clear masks act on the outputs written before them: 0b101 with 0b10 set and 0b1
  // cleared leaves outputs 2 and 3 on. The masks are kept only as sources, so DioOutputs itself
  // reads 0.
  EXPECT_THAT(
      (std::array{get(DioOutputSource1), get(DioOutputSource1 + 1), get(DioOutputSource1 + 2),
                  get(DioOutputSource1 + 15), get(DioOutputs), get(DioChecks)}),
      ElementsAre(292, 310, 310, 292, 0, 0));
  set({{AioFilter1, 1}, {AioComparatorMode2, 1, E::FunctionNotSupported}});
  EXPECT_EQ(drive.try_read(id(DioSetOutputs)), E::ParameterWriteOnly);
  ASSERT_EQ(drive.poke(ParId::CreateFunctionBlock, id(EpromBlock)), ok);
  EXPECT_EQ(drive.download(id(EpromBlock), bytes_of(std::array<std::uint32_t, 20>{})), ok);
  EXPECT_TRUE(drive.upload(id(EpromBlock)).empty());
}

}  // namespace
}  // namespace kvx10::test
