/*
 * Checks breadth instead of exact results: that the drive knows the parameters of its function
 * blocks, and that it survives arbitrary writes to them. Both tests get their parameter numbers
 * from one helper, which creates the blocks as it goes through the catalogue. The second test adds
 * the cam automat's parameters and mixes random writes with start and stop commands.
 */
#include <limits>
#include <random>

#include <kvx10/dfb_catalogue.hpp>
#include <kvx10/par_catalogue.hpp>

#include "software_drive/cam/automat_bench.hpp"

namespace kvx10::test {
namespace {

/// Creates the first `instances` of every type that the drive has, and lists their parameters.
std::vector<ParId> create_blocks(DriveBench& drive, unsigned instances) {
  std::vector<ParId> ids;
  for (const DfbParInfo& row : dfb_parameters) {
    // Blocks of these two classes are left out, so no parameters of theirs are listed or expected
    // to be found.
    if (is_one_of(dfb_class(row.par), DfbClass::Ctrl, DfbClass::Dynsys)) continue;
    for (unsigned instance = 0; instance < instances; ++instance) {
      // The number goes into the list first, as the same number then tells the drive which block
      // to create. Further parameters of one block repeat the creation, which must succeed too.
      ids.push_back(dfb_par_id(row.par, instance));
      EXPECT_EQ(drive.poke(ParId::CreateFunctionBlock, ids.back()), ok) << row.text;
    }
  }
  return ids;
}

TEST(FunctionBlocks, EveryCataloguedParameterIsServed) {
  DriveBench drive;
  for (const ParId id : create_blocks(drive, dfb_instance_count)) {
    EXPECT_TRUE(drive.parameters.find(drive.state(), id)) << to_underlying(id);
  }
}

/// Of most use under the sanitizers.
TEST(FunctionBlocks, AnyWritesToThemAndToTheAutomatsAreAnswered) {
  using Limits = std::numeric_limits<double>;
  // Small numbers that may be modes or commands, limits of the integer types, and reals that are
  // huge, tiny or not finite. Listing 0 and 1 twice makes them twice as likely.
  constexpr double values[] = {0,
                               0,
                               1,
                               1,
                               2,
                               3,
                               4,
                               5,
                               12,
                               13,
                               15,
                               21,
                               33,
                               36,
                               39,
                               91,
                               255,
                               260,
                               273,
                               -1,
                               1e-6,
                               1000,
                               0xFFFC,
                               0xFFFF,
                               2147483646,
                               -2147483648.,
                               3e38,
                               -3e38,
                               Limits::infinity(),
                               Limits::quiet_NaN()};
  // Fixed seeds make a failure repeatable. Even seeds couple the automat to the real axis, odd
  // ones to the virtual axis.
  for (unsigned seed = 0; seed < 10; ++seed) {
    std::mt19937 random{seed};
    const auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
    AutomatBench drive{seed % 2 == 0 ? Slave::Axis : Slave::VirtualAxis};
    ASSERT_EQ(download_profile(drive, 1, parabola), ok);
    std::vector<ParId> ids = create_blocks(drive, 1);
    for (const ParDescription& par : par_catalogue) {
      if (par.text.find("Cam automat: ") != par.text.npos) ids.push_back(par.id);
    }
    // Numbers that stand for a whole block are dropped, which leaves parameters with values of
    // their own.
    std::erase_if(
        ids, [&](ParId id) { return drive.parameters.find(drive.state(), id).row->is_block(); });
    // The five states form a ring, each leading to the next at its end and state 5 back to 1, so a
    // started automat does not run out of states.
    for (int state = 1; state <= 5; ++state) {
      drive.program(state, {.cam = state % 2 == 0 ? cam_index::linear : std::uint16_t{1},
                            .master_factor = 3,
                            .mode = gdv::CompensationMode(30 + random() % 10),
                            .slots = {{Slot::state_end, Slot::at_end, state % 5 + 1}}});
    }
    drive.start(1);
    for (int i = 0; i < 10000; ++i) {
      // One value in four is itself a parameter number, so that inputs get linked to other
      // parameters, including those of the same block.
      const double value = random() % 4 == 0 ? to_underlying(pick(ids)) : pick(values);
      // Refusals are expected and ignored. The test passes if each write returns and nothing
      // crashes on the way.
      static_cast<void>(drive.write(pick(ids), value));
      // Programming and running take turns, since each rules out some of the other.
      if (i % 200 != 0) continue;
      // Stop comes at 0, 600, 1200 and so on, Start at the two multiples of 200 in between, so
      // about a third of the writes meet stopped automats.
      const auto command = i % 600 == 0 ? gdv::AutomatCommand::Stop : gdv::AutomatCommand::Start;
      for (const ParId id : {ParId::AutomatCommand, ParId::VirtualAutomatCommand}) {
        static_cast<void>(drive.write(id, command));
      }
    }
  }
}

}  // namespace
}  // namespace kvx10::test
