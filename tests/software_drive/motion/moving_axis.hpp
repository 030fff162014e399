// A simulated axis that is ready to move, and so is its virtual axis.
#pragma once

#include <cmath>
#include <vector>

#include "support/drive_bench.hpp"

namespace kvx10::test {

using Errors = std::vector<DriveError>;

/// Homed at 0, with 10000 units/s and 50000 units/s²: it takes 200 cycles and 1000 units to brake.
class MovingAxis : public testing::Test, public DriveBench {
 protected:
  MovingAxis() {
    switch_on();
    set(ParId::StartHoming, 0, 0, 0);
    set_rates(10000, 50000);
  }

  void set_rates(double speed, double ramp) {
    for (const ParId id : {ParId::PositiveSpeed, ParId::NegativeSpeed, ParId::VirtualPositiveSpeed,
                           ParId::VirtualNegativeSpeed}) {
      EXPECT_EQ(poke(id, speed), ok);
    }
    for (const ParId id :
         {ParId::PositiveAcceleration, ParId::PositiveDeceleration, ParId::NegativeAcceleration,
          ParId::NegativeDeceleration, ParId::VirtualPositiveAcceleration,
          ParId::VirtualPositiveDeceleration, ParId::VirtualNegativeAcceleration,
          ParId::VirtualNegativeDeceleration}) {
      EXPECT_EQ(poke(id, ramp), ok);
    }
  }

  double position() {
    return peek(ParId::InputSetPosition) + peek(ParId::InputSetPositionFraction);
  }
  double speed() { return peek(ParId::SetSpeed); }

  int run_to_end() {
    return run_until([&] { return !has(StatusBit::MoveActive); });
  }
  int run_virtual_to_end() {
    return run_until([&] { return !has(StatusBit::VirtualMoveActive); });
  }

  /// Starts a speed move and runs until it has its speed.
  void cruise(double units_per_second, int trigger_mode = 0) {
    set(units_per_second > 0 ? ParId::StartPositiveMove : ParId::StartNegativeMove,
        std::abs(units_per_second), trigger_mode);
    run(250);
  }

  /// Forces the inputs of `mask` active, and all others inactive.
  void force_inputs(unsigned mask) {
    EXPECT_EQ(poke(ParId::InputForceValues, mask), ok);
    EXPECT_EQ(poke(ParId::InputForceEnable, 31), ok);
  }
};

}  // namespace kvx10::test
