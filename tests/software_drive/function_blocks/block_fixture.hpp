// Sets up drive function blocks by ParID. Every test runs on instance 0 and on instance 15.
#pragma once

#include <kvx10/dfb.hpp>

#include "software_drive/cam/automat_bench.hpp"

namespace kvx10::test {

/// A number, a ParID, or a parameter of a block with the test's instance number.
struct BlockValue {
  BlockValue(double value) : number{value} {}
  BlockValue(ParId id) : number{static_cast<double>(to_underlying(id))} {}
  BlockValue(DfbPar source) : par{source} {}

  double number = 0;
  std::optional<DfbPar> par;
};

struct BlockWrite {
  DfbPar par;
  BlockValue value;
  DriveError answer = ok;
};

class BlockTest : public testing::TestWithParam<unsigned> {
 protected:
  // The user variables serve as inputs.
  static constexpr ParId a = ParId::UserInteger1;
  static constexpr ParId b = ParId::UserInteger2;
  static constexpr ParId c = ParId::TestInteger;
  static constexpr ParId x = ParId::UserReal1;
  static constexpr ParId y = ParId::UserReal2;

  ParId id(DfbPar par) const { return dfb_par_id(par, GetParam()); }
  double get(DfbPar par) { return drive.peek(id(par)); }

  /// Creates the blocks as they are named, and takes no time.
  void set(std::initializer_list<BlockWrite> writes) { set(drive, writes); }

  void set(BenchAxis& axis, std::initializer_list<BlockWrite> writes) const {
    for (const auto& [par, value, answer] : writes) {
      ASSERT_EQ(axis.poke(ParId::CreateFunctionBlock, id(par)), ok);
      const double number = value.par ? to_underlying(id(*value.par)) : value.number;
      EXPECT_EQ(axis.poke(id(par), number), answer) << "k" << dfb_number(par) << " = " << number;
    }
  }

  /// Gives `input` one value a cycle, and collects `output`.
  std::vector<double> feed(ParId input, std::initializer_list<double> values, DfbPar output) {
    std::vector<double> outputs;
    for (const double value : values) {
      drive.set(input, value);
      outputs.push_back(get(output));
    }
    return outputs;
  }

  /// Takes `input` from where it is to `end`, by `step` in every cycle.
  void sweep(ParId input, double end, double step = 1) {
    for (double value = drive.peek(input); value != end;) {
      value += value < end ? step : -step;
      drive.set(input, value);
    }
  }

  AutomatBench drive;
};

}  // namespace kvx10::test
