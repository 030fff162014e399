// What another command can do to a coupled slave between two calls of the coupling's block.
#pragma once

#include <array>
#include <ostream>

#include <gtest/gtest.h>

#include "frame/block/ownership.hpp"
#include "frame/locks.hpp"

namespace kvx10::test {

/// Another command takes the slave and leaves it in `state`, under the slave's lock as the command
/// and the begin of cycle take it. Returns the command.
inline mc::Command take_slave(mc::McObj& slave, FbId by, McAxisState state) {
  EXPECT_TRUE(mc::lockMcObj(slave));
  const mc::Command command{by, mc::seize_axis(slave, by)};
  slave.set_state(state);
  mc::unlockMcObj(slave);
  return command;
}

/// A stop takes the slave, which then falls into ErrorStop. Returns the stop's command.
inline mc::Command stop_into_error_stop(mc::McObj& slave) {
  return take_slave(slave, FbId::Stop, McAxisState::ErrorStop);
}

/// What befalls the slave in the cases of `NewEdgeCase`.
inline void taken_by_a_move(mc::McObj& slave) {
  (void)take_slave(slave, FbId::MoveVelocity, McAxisState::ContinuousMotion);
}
inline void falls_into_error_stop(mc::McObj& slave) {
  EXPECT_TRUE(mc::lockMcObj(slave));
  slave.set_state(McAxisState::ErrorStop);
  mc::unlockMcObj(slave);
}
inline void stopped_into_error_stop(mc::McObj& slave) { (void)stop_into_error_stop(slave); }

/// A coupling's block sees a new edge of `Execute` in the call in which it first sees what has
/// befallen its slave, and ends so.
struct NewEdgeCase {
  const char* name;
  void (*befall)(mc::McObj& slave);
  ErrorCode error;  ///< None: the block has coupled the slave again.
  FbId owner;       ///< The slave's owner in the end.
};

inline void PrintTo(const NewEdgeCase& row, std::ostream* out) { *out << row.name; }

/// The cases of a coupling `block` whose new start claims a slave that a move has taken: it
/// couples the slave again. A slave that a stop has taken into ErrorStop refuses the claim and
/// stays the stop's; one in ErrorStop that the block still owns is given up first, with 29229.
inline std::array<NewEdgeCase, 3> recoupling_cases(FbId block) {
  return {
      {{"TakenByAMove", taken_by_a_move, ErrorCode::None, block},
       {"OwnInErrorStop", falls_into_error_stop, ErrorCode::SynchronizedMovementNotPossible,
        FbId::None},
       {"TakenIntoErrorStop", stopped_into_error_stop, ErrorCode::MovementNotAllowed, FbId::Stop}}};
}

/// Calls the coupled `block` once without `Execute`, lets `row` befall its slave and calls the
/// block once with `Execute` again. `call` runs one cycle.
template <class Fb, class Call>
void new_edge_after(Fb& block, mc::McObj& slave, const NewEdgeCase& row, Call call) {
  block.Execute = false;
  call();
  row.befall(slave);
  block.Execute = true;
  call();
}

/// What comes, beside a `Slave` input that names another axis, in the call in which a coupling's
/// block would send its program: a new edge of `Execute`, or an ErrorStop of the slave.
struct ProgramStateCase {
  const char* name;
  bool new_edge;
  bool error_stop;
};

inline void PrintTo(const ProgramStateCase& row, std::ostream* out) { *out << row.name; }

inline constexpr std::array<ProgramStateCase, 2> program_state_cases{
    {{"ANewEdge", true, false}, {"AnErrorStop", false, true}}};

/// Starts the coupling `block` and holds it in `program_state`, before it sends its program: the
/// slave's lock, taken while the block reads the slave's status in `read_state`, keeps the program
/// waiting. Then `row` befalls the block with its `Slave` input set to `other`, in one call.
/// `call` runs one cycle, `run_until` runs until its condition holds.
template <class Fb, class RunUntil, class Call>
void change_slave_in_program_state(Fb& block, mc::McObj& slave, KVX10AXIS_typ& other,
                                   const ProgramStateCase& row, std::uint8_t read_state,
                                   std::uint8_t program_state, RunUntil run_until, Call call) {
  block.Execute = true;
  ASSERT_TRUE(run_until([&] { return block.State == read_state || block.Error; }));
  ASSERT_TRUE(mc::lockMcObj(slave));
  for (int cycle = 0; cycle < 100 && block.State != program_state; ++cycle) call();
  ASSERT_EQ(block.State, program_state);
  if (row.new_edge) {
    block.Execute = false;
    call();
    block.Execute = true;
  }
  if (row.error_stop) slave.set_state(McAxisState::ErrorStop);
  block.Slave = &other;
  mc::unlockMcObj(slave);
  call();
}

}  // namespace kvx10::test
