// CMP, COUNT, FIFO, DELAY, EVWR, LATCH and CAMCON.
#include <gmock/gmock.h>

#include "block_fixture.hpp"

namespace kvx10::test {
namespace {

using enum DfbPar;
using testing::ElementsAre;
using E = ErrorCode;

using EventBlock = BlockTest;
INSTANTIATE_TEST_SUITE_P(Dfb, EventBlock, testing::Values(0u, 15u));

TEST_P(EventBlock, CmpHoldsAResultOf1ThroughItsHysteresis) {
  set({{CmpInput, a}, {CmpThreshold, 100}, {CmpWindow, 10}, {CmpHysteresis, 2}, {CmpMode, 2}});
  // The result becomes 1 within 90 to 110 and falls back only outside 88 to 112. So 88 and 112
  // hold it, while 111, coming from outside, does not bring it back.
  EXPECT_THAT(feed(a, {89, 90, 88, 112, 113, 111, 110, 87}, CmpResult),
              ElementsAre(0, 1, 1, 1, 0, 0, 1, 0));
  set({{CmpMode, 5}});
  // Mode 5 is 1 outside the window, and its hysteresis lies inside: the 1 holds at 91 and 109 and
  // ends at 92 and 108.
  EXPECT_THAT(feed(a, {89, 91, 92, 110, 111, 109, 108}, CmpResult),
              ElementsAre(1, 1, 0, 0, 1, 1, 0));
}

TEST_P(EventBlock, CmpWaitsForAChangeAndIsSteadyAfterwards) {
  set({{CmpInput, a}, {CmpThreshold, 100}, {CmpWindow, 10}, {CmpHysteresis, 2}, {CmpMode, 10}});
  // The result follows one cycle after the input enters the window. 89 then lies within the
  // hysteresis and keeps the 1, though a comparator starting there would give 0.
  EXPECT_THAT(feed(a, {80, 100, 100, 89, 89, 89}, CmpResult), ElementsAre(0, 0, 1, 1, 1, 1));
}

TEST_P(EventBlock, EvwrSignalsTheAutomatInTheOrderOfCreation) {
  for (const bool writer_first : {false, true}) {
    AutomatBench axis;
    // This write is here to create the EVWR before the CMP. It then runs first in each cycle and
    // sees the comparator's result of the cycle before, which makes the signal one cycle late: 102
    // instead of 101. The order is fixed at creation, hence a new bench for each case.
    if (writer_first) set(axis, {{EvwrEventLevel, 1}});
    set(axis, {{CmpInput, a},
               {CmpThreshold, 100},
               {CmpMode, 4},
               {EvwrEventInput, CmpResult},
               {EvwrInput, ParId::ConstantOne},
               {EvwrTarget, ParId::AutomatSetSignal}});
    axis.program(1, {});
    axis.program_slots(0, {{Slot::signal1, Slot::at_once, 1}});
    axis.start(0);
    axis.run_until([&] { return axis.get(ParId::AutomatActualState) == 1; }, 200);
    EXPECT_EQ(axis.master, writer_first ? 102 : 101);
  }
}

TEST_P(EventBlock, EvwrConvertsItsValueAndKeepsItsTargetWhenANewOneIsRefused) {
  set({{VarInteger0, 0}, {EvwrEventInput, a}, {EvwrInput, x}, {EvwrTarget, VarInteger0}});
  set({{EvwrTarget, ParId::Halt, {E::InvalidCyclicWriteParId, ParId::Halt}}});
  drive.set(x, -3.9);
  // Only a value equal to the event level is an event, so 2 writes nothing and 1 writes -3.9 cut
  // towards zero.
  EXPECT_THAT(feed(a, {2, 1}, VarInteger0), ElementsAre(0, -3));
  // a stays at 1, and without a new event the changed input is not written.
  EXPECT_THAT(feed(x, {5}, VarInteger0), ElementsAre(-3));
  // A real too large for an integer saturates, and one that is no number gives 0.
  for (const auto& [real, integer] : {std::pair{1e10, 2147483647.0}, {std::nan(""), 0.0}}) {
    drive.set(x, real);
    EXPECT_THAT(feed(a, {0, 1}, VarInteger0), ElementsAre(-3, integer)) << real;
    // The next round expects -3 until its event comes.
    drive.set(id(VarInteger0), -3);
  }
  set({{EvwrMode, 2}, {EvwrInput, b}, {EvwrTarget, VarReal0}});
  // Mode 2 writes in every cycle without waiting for an event, here from an integer to a real.
  EXPECT_THAT(feed(b, {-6, 7}, VarReal0), ElementsAre(-6, 7));

  set({{EvwrMode, 1}, {EvwrTarget, ParId::StartAbsoluteMove}});
  // Going through 0 makes the 1 a new event, which starts a move to b, still 7 from above.
  feed(a, {0, 1}, VarReal0);
  drive.run(100);
  EXPECT_EQ(drive.slave, 7);
}

TEST_P(EventBlock, CountCountsTheEventsThatItsModeNames) {
  set({{CountInput1, a}, {CountMaxValue, 3}, {CountMode, 0, E::ParameterOutOfRange}});
  set({{CountMode, 7, E::ParameterOutOfRange}, {CountMode, 0x42, E::ParameterOutOfRange}});
  const struct {
    double mode;
    std::vector<double> counts;
  } cases[] = {{0x04, {1, 2, 2, 3, 3, 0}},
               {0x14, {1, 1, 1, 2, 2, 3}},
               {0x24, {0, 0, 1, 1, 2, 2}},
               {0x35, {1, 1, 2, 3, 3, 3}},
               {0x111, {0, 0, 0, 0, 3, 3}}};
  for (const auto& [mode, counts] : cases) {
    // a returns to 0 before the mode is written, so that the first 1 of each row is a rising edge.
    drive.set(a, 0);
    set({{CountResult, 0}, {CountMode, mode}});
    // Mode 0x04 counts cycles with a positive input, 0x14 rising edges, 0x24 falling edges and
    // 0x35 both. After the maximum of 3, a last digit of 4 goes on at 0, and 5 stays at 3.
    EXPECT_EQ(feed(a, {1, 1, 0, 1, -1, 1}, CountResult), counts) << mode;
  }
}

TEST_P(EventBlock, CountIgnoresWhatHappenedWhileItWasDisabled) {
  set({{CountInput1, a}, {CountEnableInput, b}, {CountSetInput, c}, {CountSetValue, 9}});
  set({{CountCompareValue, 9}, {CountMode, 0x14}});
  drive.set(a, 1);
  // a rose before the block was enabled, and enabling does not make up for that edge.
  EXPECT_THAT(feed(b, {1}, CountResult), ElementsAre(0));
  EXPECT_THAT(feed(c, {0, 1}, CountCompareStatus), ElementsAre(0, 1));
}

TEST_P(EventBlock, AFullFifoDropsTheNewestOrTheOldest) {
  // a is both the value and the store event, so it has to return to 0 before the next value can be
  // stored.
  const auto store = [&](std::initializer_list<double> values) {
    for (const double value : values) feed(a, {value, 0}, FifoLength);
  };
  set({{FifoInput, a}, {FifoStoreEventInput, a}, {FifoRemoveEventInput, b}, {FifoMode, 3}});
  store({1});
  // No maximum length has been set yet, so there is no room for the value.
  EXPECT_EQ(get(FifoLength), 0);
  set({{FifoMaxLength, 2, E::NotWritableWhileBlockActive}, {FifoMode, 0}, {FifoMaxLength, 2}});
  set({{FifoMaxLength, 3, {E::UnsignedAboveMaximum, 2}}, {FifoOutput2Distance, 1}, {FifoMode, 2}});
  store({11, 12, 13});
  // Mode 2 refuses 13 when 11 and 12 fill the two places. Mode 3 below drops 11 to take in 14.
  EXPECT_EQ(std::pair(get(FifoOutput), get(FifoOutput2)), std::pair(11.0, 12.0));
  set({{FifoMode, 3}});
  store({14});
  EXPECT_EQ(std::pair(get(FifoOutput), get(FifoOutput2)), std::pair(12.0, 14.0));
  set({{FifoOutput2, 15}});
  // Writing the second output replaced the entry it shows, 14, by 15. The first event removes 12
  // and brings 15 to the front. 2 is no new edge, the next 1 empties the FIFO, and the output
  // keeps its last value even when there is nothing left to remove.
  EXPECT_THAT(feed(b, {1, 2, 0, 1, 0, 1}, FifoOutput), testing::Each(15));
  EXPECT_EQ(get(FifoLength), 0);
}

TEST_P(EventBlock, DelayRoundsItsTimeToWholeCycles) {
  set({{DelayInput, a}});
  EXPECT_THAT(feed(a, {5}, DelayResult), ElementsAre(5));
  set({{DelayTime, 0.0024}});
  EXPECT_NEAR(get(DelayTime), 0.002, 1e-9);
  // The new time clears the history: the first two results are 0 and not the 5 fed before.
  EXPECT_THAT(feed(a, {1, 2, 3, 4}, DelayResultReal), ElementsAre(0, 0, 1, 2));
  set({{DelayTime, 0.15}});
  sweep(a, 400);
  // 0.15 s are 150 cycles, and the sweep moves by 1 in each, so the result is 400 - 150.
  EXPECT_EQ(get(DelayResult), 250);
}

TEST_P(EventBlock, LatchInterpolatesToATriggersTimeStamp) {
  host::ServoPlant plant;
  DriveBench axis{plant};
  set(axis, {{LatchInput, a}, {LatchTriggerInput, ParId::Trigger1Status}, {LatchMode, 4}});
  for (int position = 10; position < 100; position += 10) axis.set(a, position);
  plant.set_trigger(1, true, host::Duration{300});
  axis.set(a, 100);
  EXPECT_EQ(axis.peek(id(LatchStatus)), 1);
  // The time stamp lies 300 µs before the cycle that sees 100. At 10 units a cycle that is 3 units
  // back.
  EXPECT_EQ(axis.peek(id(LatchResult)), 97);
}

TEST_P(EventBlock, LatchTakesTheReferencePulseOfEncoder1WhereItLies) {
  for (const double speed : {20'000.0, 33'333.0}) {
    host::ServoPlant plant{{.start_position = 500}};
    DriveBench axis{plant};
    axis.make_ready();
    set(axis, {{LatchInput, ParId::Encoder1Position},
               {LatchTriggerInput, ParId::Encoder1ReferencePulse},
               {LatchMode, 4}});
    axis.set(ParId::PositiveSpeed, speed);
    axis.set(ParId::StartAbsoluteMove, 25'000, 0);
    axis.run_until([&] { return axis.peek(id(LatchStatusCount)) != 0; }, 2000);
    // The axis covers 20 or 33.3 units in a cycle, so a tolerance of 1 holds only if the latch
    // interpolates to the pulse and does not take the position of a cycle.
    EXPECT_NEAR(axis.peek(id(LatchResult)), 10'000, 1) << speed;
  }
}

TEST_P(EventBlock, LatchTakesTheEdgeOfAPulseThatItsTypeNames) {
  set({{LatchInput, a}, {LatchTriggerInput, b}, {LatchMinWidth, 10}, {LatchMaxWidth, 100}});
  const struct {
    double type, width, result;
  } cases[] = {{0, 5, 200},  {1, 5, 205}, {2, 60, 200},  {2, 5, -1},  {3, 60, 260},
               {3, 101, -1}, {4, 9, -1},  {4, 150, 200}, {5, 60, 230}};
  // The pulse reaches from 200 to 200 + width, and -1 means that nothing was latched. Types 0 and
  // 1 take the rising and the falling edge whatever the width, 2 and 3 take them only for a width
  // within both limits, 4 checks the minimum alone, and 5 takes the middle, 230 for a width of 60.
  for (const auto& [type, width, result] : cases) {
    drive.set(a, 200);
    set({{LatchMode, 0}, {LatchEventType, type}, {LatchResult, -1}, {LatchMode, 4}});
    drive.set(b, 1);
    sweep(a, 200 + width);
    drive.set(b, 0);
    sweep(a, 400);
    EXPECT_EQ(get(LatchResult), result) << type << "/" << width;
  }
}

TEST_P(EventBlock, LatchMovesItsWindowOnAndBridgesAMissedMark) {
  set({{LatchInput, a}, {LatchTriggerInput, b}, {LatchInterval, 500}, {LatchWindow, 20}});
  set({{LatchMode, 3, E::ParameterOutOfRange}, {LatchMode, 0x14, E::ParameterOutOfRange}});
  // Marks at 900 and 1010, then none. Result, window, latches and misses at 1600:
  const struct {
    double mode;
    std::array<double, 4> outcome;
  } cases[] = {{0x02, {1500, 2000, 2, 1}},
               {0x01, {1510, 2010, 2, 1}},
               {0x32, {1010, 2000, 1, 1}},
               {0x42, {1400, 1900, 2, 1}},
               {0x44, {1010, 900, 2, 0}}};
  // In mode 0x02 the mark at 900 misses the window at 1000 and 1010 hits it. The window moves to
  // 1500, where the missing mark is replaced by the expected position and counted as a miss. 0x01
  // moves on from the mark itself, to 1510, and 0x32 leaves the result at 1010. In 0x42 the first
  // mark, 900, places the window, so 1010 falls outside the next one at 1400. 0x44 latches both
  // marks.
  for (const auto& [mode, outcome] : cases) {
    drive.set(a, 800);
    set({{LatchMode, 0}, {LatchWindowPosition, 1000}, {LatchMode, mode}});
    for (const double mark : {900, 1010}) {
      sweep(a, mark, 10);
      // a stands still during the pulse, so the latch takes exactly the mark.
      feed(b, {1, 0}, LatchStatus);
    }
    sweep(a, 1600, 10);
    EXPECT_EQ((std::array{get(LatchResult), get(LatchWindowPosition), get(LatchStatusCount),
                          get(LatchErrorCount)}),
              outcome)
        << mode;
  }
}

class Camcon : public BlockTest {
 protected:
  Camcon() { set({{CamconInput, a}, {CamconInterval, 360}}); }

  // The count comes before the index and the positions, because a record without cams refuses a
  // cam position.
  void set_cam(double record, double start, double end) {
    set({{CamconEditedRecord, record}, {CamconCamCount, 1}, {CamconCamIndex, 1}});
    set({{CamconCamStart, start}, {CamconCamEnd, end}});
  }

  /// The input positions at which the output changes on the way to `end`.
  std::vector<double> switches_up_to(double end) {
    std::vector<double> positions;
    // The loop ends only on an exact match, so the input and `end` must be whole numbers.
    for (double position = drive.peek(a); position != end;) {
      const double before = get(CamconOutput);
      position += position < end ? 1 : -1;
      drive.set(a, position);
      if (get(CamconOutput) != before) positions.push_back(position);
    }
    return positions;
  }
};
INSTANTIATE_TEST_SUITE_P(Dfb, Camcon, testing::Values(0u, 15u));

TEST_P(Camcon, SwitchesEarlyByItsDelaysInEveryInterval) {
  set_cam(0, 100, 200);
  set({{CamconOnDelay, 0.01}, {CamconOffDelay, 0.02}, {CamconMode, 2}});
  // The input moves 1000 units a second, so 0.01 s and 0.02 s are 10 and 20 units: 100 becomes 90
  // and 200 becomes 180, again after every 360.
  EXPECT_THAT(switches_up_to(1080),
              testing::Pointwise(testing::DoubleNear(1), {90, 180, 450, 540, 810, 900}));
}

TEST_P(Camcon, SwitchesBothWaysWithHysteresisUnlessToldNotTo) {
  set_cam(0, 100, 200);
  set({{CamconHysteresis, 2}, {CamconMode, 1}, {CamconMode, 1, E::NotWritableWhileBlockActive}});
  EXPECT_THAT(switches_up_to(150), ElementsAre(102));
  // Upwards the cam starts at 100 + 2. Downwards it ends below 98, and the cam of the interval
  // before, -260 to -160, switches below -162 and -262.
  EXPECT_THAT(switches_up_to(-300), ElementsAre(97, -163, -263));
  set({{CamconMode, 0}, {CamconMode, 3, E::ParameterOutOfRange}, {CamconMode, 17}});
  EXPECT_THAT(switches_up_to(-800), ElementsAre());
}

TEST_P(Camcon, ACamCanReachIntoTheNextInterval) {
  set_cam(0, 350, 370);
  drive.set(a, 365);
  set({{CamconMode, 2}});
  EXPECT_EQ(get(CamconOutput), 1);
  // 365 is already in the second interval, but the first one's cam lasts until 370.
  EXPECT_THAT(switches_up_to(800), ElementsAre(370, 710, 730));
}

TEST_P(Camcon, CanWaitForTheNextIntervalOrForAnEvent) {
  set_cam(0, 100, 200);
  drive.set(a, 50);
  set({{CamconMode, 4}});
  // The cam from 100 to 200 still lies ahead of 50, yet it is skipped, since mode 4 begins with
  // the interval at 360.
  EXPECT_THAT(switches_up_to(600), ElementsAre(460, 560));
  set({{CamconMode, 0}, {CamconEventInput, b}, {CamconMode, 5}});
  EXPECT_THAT(switches_up_to(1000), ElementsAre());
  drive.set(b, 1);
  // The event at 1000 becomes the start of the interval, so the cam lies at 1100 to 1200. One
  // event gives one interval, and nothing switches at 1460.
  EXPECT_THAT(switches_up_to(2000), ElementsAre(1100, 1200));
  set({{CamconMode, 0}, {CamconMode, 1}});
  // Mode 1 counts its intervals from 0 again: 6 * 360 + 100 = 2260.
  EXPECT_THAT(switches_up_to(2700), ElementsAre(2260, 2360, 2620));
}

TEST_P(Camcon, ChangesOnlyToARecordThatHasCams) {
  set({{CamconCamEnd, 5}, {CamconMode, 1, E::SwitchPositionsNotAscending}});
  set_cam(0, 100, 200);
  set({{CamconCamCount, 0, {E::UnsignedBelowMinimum, 1}},
       {CamconCamCount, 2, {E::UnsignedAboveMaximum, 1}},
       {CamconCamEnd, 99, E::SwitchPositionsNotAscending},
       {CamconEditedRecord, 1},
       {CamconCamEnd, 300, {E::UnsignedAboveMaximum, 0}},
       {CamconSelectedRecord, 1, E::SwitchPositionsNotAscending},
       {CamconMode, 1}});
  set_cam(1, 10, 20);
  set({{CamconSelectMode, 4}, {CamconSelectedRecord, 1}});
  // With select mode 4 the running interval finishes with record 0, and record 1 takes over at
  // 360.
  EXPECT_THAT(switches_up_to(500), ElementsAre(100, 200, 370, 380));
  set({{CamconSelectedRecord, 0}, {CamconSelectMode, 2}});
  // Select mode 2 changes at once, in the middle of an interval: 500 - 360 = 140 lies within
  // record 0's cam.
  EXPECT_EQ(std::pair(get(CamconActiveRecord), get(CamconOutput)), std::pair(0.0, 1.0));
}

}  // namespace
}  // namespace kvx10::test
