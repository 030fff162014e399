/*
 * Checks that positioning moves follow the expected profile, end exactly on their target and take
 * the expected number of cycles. The tests collect the set position through after_cycle, which is
 * called in each drive cycle, including the one that a write passes, and compare it with closed
 * formulas or with a second recording. Others cover targets that change during a move, wrapping
 * and periodic positions, and trigger inputs.
 */
#include <algorithm>
#include <numeric>
#include <random>

#include "moving_axis.hpp"

namespace kvx10::test {
namespace {

class Positioning : public MovingAxis {
 protected:
  /// The set position of every cycle of a move, up to the one that reports it done.
  std::vector<double> record_move(std::int32_t distance) {
    std::vector<double> path;
    const double start = position();
    // The callback has to be in place before the start is written, because that write already
    // passes the first cycle of the move.
    after_cycle = [&] { path.push_back(position() - start); };
    set(ParId::StartRelativeMove, distance, 0);
    run_to_end();
    // The callback refers to locals of this method and must not outlive them.
    after_cycle = {};
    return path;
  }
};

TEST_F(Positioning, AMoveFollowsItsTrapezoidAndTheVirtualAxisDoesTheSame) {
  ASSERT_EQ(poke(ParId::VirtualStartAbsoluteMove, 10000), ok);
  std::vector<double> path;
  after_cycle = [&] {
    path.push_back(position());
    ASSERT_EQ(peek(ParId::VirtualPosition), peek(ParId::InputSetPosition));
  };
  set(ParId::StartAbsoluteMove, 10000, 0);
  EXPECT_EQ(peek(ParId::MovementActive), 0x800);
  run_until([&] { return has(StatusBit::InPosition); });

  // The speed of a cycle is added after its step, so 200 cycles of acceleration sum 0.05 + 0.10 +
  // ... + 10 to 1005 units rather than 1000. Another 800 cycles at 10 units each give 9005.
  EXPECT_NEAR(path.at(199), 1005, 0.01);
  EXPECT_NEAR(path.at(999), 9005, 0.01);
  EXPECT_NEAR(path.size(), 1201, 1);
  EXPECT_EQ(path.back(), 10000);
  EXPECT_EQ(peek(ParId::TargetReached), 0x400);
  EXPECT_FALSE(has(StatusBit::MoveActive));
  EXPECT_TRUE(has(StatusBit::VirtualInPosition));
  EXPECT_EQ(peek(ParId::VirtualSpeed), 0);
}

TEST_F(Positioning, RandomMovesLandExactlyAndInTheTimeOfTheClosedForm) {
  std::mt19937 random{1};
  const auto between = [&](double low, double high) {
    // Spreads the draws evenly over the orders of magnitude, so that slow and short moves occur as
    // often as fast and long ones.
    return low * std::pow(high / low, std::uniform_real_distribution{}(random));
  };
  for (int move = 0; move < 200; ++move) {
    const double top = between(100, 200000);
    // A ramp of at least `top` keeps each acceleration and braking phase within one second.
    const double up = between(top, 500000);
    const double down = between(top, 500000);
    const auto distance = static_cast<std::int32_t>(between(1, 4 * top));
    set(ParId::PositiveSpeed, top);
    set(ParId::PositiveAcceleration, up);
    set(ParId::PositiveDeceleration, down);

    // Both ramps together cover peak² * ramps units. With 10000 units/s and 50000 units/s²,
    // `ramps` is 2e-5: a distance of 10000 reaches the top speed and takes 1.2 s, while 500 units
    // peak at 5000 units/s and take 0.2 s.
    const double ramps = (1 / up + 1 / down) / 2;
    const double peak = std::min(top, std::sqrt(distance / ramps));
    const double seconds = distance / peak + peak * ramps;
    const std::vector<double> path = record_move(distance);
    SCOPED_TRACE(testing::Message() << distance << " at " << top << ", " << up << ", " << down);
    EXPECT_EQ(path.back(), distance);
    EXPECT_LT(*std::max_element(path.begin(), path.end()), distance + 0.1);
    EXPECT_NEAR(path.size(), seconds * 1000, 4);
    EXPECT_TRUE(has(StatusBit::InPosition));
  }
}

TEST_F(Positioning, WithAJoltTimeEachPositionIsTheMeanOfTheLastUnfilteredOnes) {
  constexpr std::size_t length = 100;
  std::vector<double> plain = record_move(7777);
  set(ParId::JoltTime, 0.1);
  const std::vector<double> filtered = record_move(7777);

  ASSERT_EQ(filtered.size(), plain.size() + length - 1);
  // Padding with the target behind and 99 zeros in front makes plain[i] to plain[i + 99] the 100
  // positions that end with cycle i. The first filtered position is thus a hundredth of the first
  // plain one.
  plain.resize(filtered.size(), 7777);
  plain.insert(plain.begin(), length - 1, 0);
  for (std::size_t i = 0; i < filtered.size(); ++i) {
    ASSERT_NEAR(filtered[i], std::reduce(&plain[i], &plain[i] + length) / length, 0.01) << i;
  }
  EXPECT_EQ(filtered.back(), 7777);
}

TEST_F(Positioning, ANewTargetBehindTheAxisTurnsItRoundWithinTheRamps) {
  set(ParId::JoltTime, 0.02);
  set(ParId::StartAbsoluteMove, 10000, 0);
  run(400);
  double last_speed = speed();
  // The ramp allows 50 units/s per cycle, also while the direction reverses; the rest is
  // tolerance. A failed assertion leaves just the callback, not the test.
  after_cycle = [&] { ASSERT_LE(std::abs(std::exchange(last_speed, speed()) - speed()), 50.6); };
  set(ParId::StartAbsoluteMove, -500, 0);
  run_to_end();
  EXPECT_EQ(position(), -500);
}

TEST_F(Positioning, ARelativeMoveCountsFromTheTargetOfARunningOne) {
  set(ParId::StartAbsoluteMove, 3000, 0);
  run(50);
  set(ParId::StartRelativeMove, 500, 0);
  EXPECT_EQ(peek(ParId::AbsoluteTargetPosition), 3500);
  run_to_end();
  EXPECT_EQ(position(), 3500);
}

TEST_F(Positioning, InPositionWaitsForTheLoopsDelayAndTheWaitingTime) {
  const std::size_t plain = record_move(100).size();
  set(ParId::TotalDelayTime, 0.004);
  set(ParId::InPositionWaitTime, 0.0305);
  // The delay is 4 cycles and the waiting time 30.5, of which 34 whole cycles show up.
  EXPECT_EQ(record_move(100).size(), plain + 34);
}

TEST_F(Positioning, OnlyAnAxisWithoutSoftwareEndsWraps) {
  set(ParId::StartHoming, 1'999'999'000, 0, 0);
  // The sum of 3'999'999'000 does not fit into 32 bits and would wrap to a negative target, but it
  // has to count as too high.
  EXPECT_EQ(write(ParId::StartRelativeMove, 2'000'000'000, 0),
            ErrorCode::TargetBeyondPositiveSwLimit);
  set(ParId::StartAbsoluteMove, -1'999'999'000, 0);
  // The way through the wrap would be shorter and positive; a negative speed shows that the axis
  // takes the long one.
  run(10);
  EXPECT_LT(speed(), 0);
  set(ParId::Halt);
  run_to_end();

  set(ParId::SoftwareEndMode, 1);
  set(ParId::StartHoming, 2'147'483'000, 0, 0);
  set(ParId::StartRelativeMove, 1000, 0);
  // Going 1000 units forward takes about 283 cycles, across the wrap from 2'147'483'647 to
  // -2'147'483'648.
  EXPECT_LT(run_to_end(), 400);
  EXPECT_EQ(position(), -2'147'483'296);
}

TEST_F(Positioning, APeriodicTargetIsTakenInThePeriodThatTheAxisHasReached) {
  set(ParId::PositionPeriod, 360);
  record_move(1070);
  EXPECT_EQ(peek(ParId::PeriodOffset), 720);
  set(ParId::StartPeriodicMove, 10, 0);
  run_to_end();
  // Position 10 of the next period, 1080 + 10, is 20 units ahead; in the current one it would be
  // 730, far behind the axis.
  EXPECT_EQ(position(), 1090);
  EXPECT_EQ(peek(ParId::PeriodOffset), 1080);

  set(ParId::StartHoming, -10, 0, 0);
  EXPECT_EQ(peek(ParId::PeriodOffset), -360);
}

TEST_F(Positioning, TheDecelerationIsRaisedForATargetThatIsTooNear) {
  // 95 units are the least that the deceleration limit allows.
  for (const int way : {-400, 400, 97}) {
    cruise(way > 0 ? 10000 : -10000);
    const double target = peek(ParId::InputSetPosition) + way;
    double overshoot = 0;
    after_cycle = [&] {
      // The sign turns the excess into a positive number for either direction of travel.
      overshoot = std::max(overshoot, (position() - target) * (way > 0 ? 1 : -1));
    };
    set(ParId::StartMoveAdjustingDeceleration, target);
    run_to_end();
    after_cycle = {};
    EXPECT_EQ(position(), target);
    EXPECT_LT(overshoot, 0.1) << way;
    EXPECT_EQ(peek(ParId::PositiveDeceleration), 50000);
  }
  set(ParId::AccelerationOverride, 9999);
  EXPECT_EQ(write(ParId::StartMoveAdjustingDeceleration, 0),
            DriveError(ErrorCode::NecessaryParameterInvalid, ParId::AccelerationOverride));
}

TEST_F(Positioning, ATriggerEndsTheMoveAtItsDistance) {
  const struct {
    int mode;
    int distance;
    bool taken;
  } cases[] = {{1, 2000, true}, {1, 9000, false}, {2, 9000, true}, {2, -100, true}};
  for (const auto& [mode, distance, taken] : cases) {
    set(ParId::StartHoming, 0, 0, 0);
    set(ParId::TriggerStop, distance, 20);
    set(ParId::StartAbsoluteMove, 10000, mode);
    run(300);
    // The position must be read before the input changes. Forcing passes no cycle, so the trigger
    // counts from this same position. At about 2000 units, 9000 more lead past the target of
    // 10000: mode 1 then keeps the old target, mode 2 goes on to the new one.
    const double expected = taken ? peek(ParId::ActualPosition) + distance : 10000;
    force_inputs(8);
    run_to_end();
    // Releases the input so that it can rise again for the next case.
    force_inputs(0);
    EXPECT_EQ(position(), expected) << mode << ", " << distance;
    EXPECT_EQ(peek(ParId::TriggerStopTargetDifference), 10000 - expected);
  }
}

TEST_F(Positioning, ATriggerTurnsASpeedMoveIntoAPositioningMoveUnlessItLeadsPastTheEnd) {
  set(ParId::PositiveSoftwareEnd, 20000);
  set(ParId::TriggerStop, 19000, 20);
  cruise(10000, 1);
  force_inputs(8);
  run(10);
  EXPECT_EQ(take_errors(), Errors{ErrorCode::TriggerDistanceExceedsSwLimit});
  EXPECT_NEAR(speed(), 10000, 0.1);

  set(ParId::TriggerStop, 3000, 21);
  cruise(10000, 1);
  const double expected = peek(ParId::ActualPosition) + 3000;
  // Event 21 answers to the input going inactive, where event 20 above needed it to become active.
  force_inputs(0);
  run_to_end();
  EXPECT_EQ(position(), expected);
  EXPECT_TRUE(has(StatusBit::InPosition));
}

}  // namespace
}  // namespace kvx10::test
