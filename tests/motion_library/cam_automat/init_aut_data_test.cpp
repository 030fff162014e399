/*
 * Writes a cam automat's program from one data structure with MC_QX_InitAutData and checks it in
 * two ways: by counting the writes to the drive, and by running the program with MC_QX_AutCommand
 * and measuring the slave. Tests edit the shared structure or the selectors and execute the block
 * again, which turns the same block into a first download, a repeat or an online change. The
 * program has to be written before it is started. Passes of the two-state program begin at master
 * 1000, 5000 and 9000.
 */
#include <algorithm>

#include "motion_library/cam_automat/cam_automat_rig.hpp"

namespace kvx10::mc {
namespace {

using test::Outcome;

// The block gets the address of the data structure, not its contents, so a test can change a field
// and execute the same block again. The structure is declared first and so exists before the block
// that points to it.
struct InitAutData : CamAutomatRig {
  AutUserData data{};
  MC_QX_InitAutData_typ& write =
      add(MC_QX_InitAutData, {.StateSelect = MC_QX_InitAutData_typ::all_states,
                              .EventSelect = MC_QX_InitAutData_typ::states_and_slots,
                              .DataAddress = &data});
  MC_QX_AutCommand_typ& command = add(MC_QX_AutCommand, {.Deceleration = 1e5f});

  /// The program of the configuration blocks.
  void two_states() { CamAutomatRig::two_states(data); }

  /// Fifteen states with compensations, limits and five slots each.
  void full_program() {
    // Fills state 0 and slot 0 of it first. The loops below then add slots 1 to 4 of state 0 and
    // overwrite states 1 to 14 completely where they set a field.
    two_states();
    for (unsigned e = 1; e < 5; ++e) data.States[0].Events[e] = {.Type = 16, .NextState = 1};
    for (unsigned s = 1; s < 15; ++s) {
      AutUserState& state = data.States[s];
      state.CamDataIndex = 0xFFFF;
      state.MasterFactor = 1000;
      state.SlaveFactor = 2000;
      state.CompensationMode = 30;
      state.CompMasterDistance = 500;
      state.CompSlaveDistance = 500;
      state.CompensationLimits = 1;
      state.MinCompMasterDistance = 10;
      state.MinCompSlaveDistance = -1e6f;
      state.MaxCompSlaveDistance = 1e6f;
      state.MaxSlaveVelocity = 5000;
      state.MaxSlaveAccel1 = 1e5f;
      state.MaxSlaveAccel2 = 1e5f;
      for (unsigned e = 0; e < 5; ++e) {
        state.Events[e] = {.Type = static_cast<std::uint8_t>(e == 0 ? 12 : 16 + e - 1),
                           .NextState = static_cast<std::uint8_t>(s % 14 + 1)};
      }
    }
  }

  void start_program() {
    trigger(command);
    // Start is raised only once the command block is valid, and taken back after two cycles so
    // that it acts as one edge.
    ASSERT_TRUE(run_until([&] { return command.Valid; }));
    command.Start = true;
    run_cycles(2);
    command.Start = false;
  }

  // Counts from an index and not from an iterator, because the log grows while the blocks run and
  // an iterator kept by the caller could become invalid.
  [[nodiscard]] std::size_t writes_of(ParId par_id, std::size_t from = 0) const {
    return static_cast<std::size_t>(
        std::count_if(writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end(),
                      [par_id](const test::DriveWrite& w) { return w.par_id == par_id; }));
  }

  /// Slave gain of the pass that ends by master `end` [units].
  std::int32_t gain_by(std::int32_t end) {
    const std::int32_t before = slave_position();
    run_master_to(end);
    return slave_position() - before;
  }
};

TEST_F(InitAutData, TheDataBlockProgramsWhatTheConfigurationBlocksDo) {
  start_master();
  two_states();
  EXPECT_EQ(execute(write), Outcome::done());
  EXPECT_EQ(slave().automat_owner, FbId::InitAutData);
  start_program();
  run_master_to(990);
  EXPECT_EQ(slave_position(), 0);
  // The cam gains 2000 over master 1000 to 2000, so half way through the slave is at 1000.
  run_master_to(1500);
  EXPECT_NEAR(slave_position(), 1000, 10);
  run_master_to(2100);
  EXPECT_EQ(slave_position(), 2000);
  EXPECT_TRUE(command.Running);
}

TEST_F(InitAutData, AFullProgramFitsItsListsAndAnUnchangedOneSendsNothing) {
  start_master();
  full_program();
  write.WriteAll = 1;
  // Leaves out what starting the master has already written.
  const std::size_t start = writes.size();
  EXPECT_EQ(execute(write), Outcome::done());
  EXPECT_EQ(writes_of(ParId::AutomatEventType, start), 15u * 5u) << "each slot once";
  // Fourteen and not fifteen, since state 0 has no limits.
  EXPECT_EQ(writes_of(ParId::AutomatMaxSlaveAcceleration1, start), 14u);
  EXPECT_EQ(writes_of(ParId::AutomatMaster, start), 1u);
  EXPECT_EQ(slave().automat.states[14].compensation_mode, 30);
  EXPECT_TRUE(slave().automat.states[14].limits_written);
  const std::size_t from = writes.size();
  // Without WriteAll the block compares with what it wrote before. The data is the same, so the
  // log must not grow by a single write.
  write.WriteAll = 0;
  EXPECT_EQ(execute(write), Outcome::done());
  EXPECT_EQ(writes.size(), from) << "nothing sent";
}

TEST_F(InitAutData, EverythingAgainWhileTheProgramRunsLeavesOutWhatTheDriveRefusesThen) {
  start_master();
  two_states();
  EXPECT_EQ(execute(write), Outcome::done());
  start_program();
  run_master_to(1200);
  write.WriteAll = 1;
  EXPECT_EQ(execute(write), Outcome::done());
  run_master_to(2100);
  EXPECT_EQ(slave_position(), 2000) << "the pass under way goes on";
  // The next pass runs from 5000 to 6000 and brings the slave from 2000 to 4000, so the repeated
  // download has not disturbed the program.
  run_master_to(6100);
  EXPECT_EQ(slave_position(), 4000);
}

TEST_F(InitAutData, StatesPerCycleSpreadsTheWalkOverCalls) {
  start_master();
  full_program();
  // Fifteen states at two per call need at least eight calls. State 14 is checked because it is
  // the last one the walk reaches.
  write.StatesPerCycle = 2;
  EXPECT_EQ(execute(write), Outcome::done());
  EXPECT_EQ(slave().automat.states[14].slave_factor, 2000);
}

TEST_F(InitAutData, AnOnlineChangeUnderTheLockActsFromTheNextPass) {
  start_master();
  two_states();
  EXPECT_EQ(execute(write), Outcome::done());
  start_program();
  run_master_to(1200);
  data.States[1].SlaveFactor = 3000;
  write.ParLockMode = 1;
  EXPECT_EQ(execute(write), Outcome::done());
  // At master 1200 the pass has already given 200 * 2 = 400 of its 2000, so 1600 remain with the
  // old factor. The new factor of 3000 shows only in the pass that begins at 5000.
  EXPECT_NEAR(gain_by(5000), 2000 - 400, 20) << "the pass under way";
  EXPECT_NEAR(gain_by(9000), 3000, 5);
}

TEST_F(InitAutData, ARefusedChangeReleasesTheLockBeforeItFails) {
  start_master();
  two_states();
  EXPECT_EQ(execute(write), Outcome::done());
  start_program();
  run_master_to(1200);
  // Refused after the lock is taken: the block has to free it before it reports the error, or the
  // running program would keep the lock.
  data.States[1].MasterFactor = 0;
  write.ParLockMode = 1;
  EXPECT_EQ(execute(write), Outcome::failed(ErrorCode::InvalidInput));
  EXPECT_EQ(read_par<std::uint8_t>(ParId::AutomatLock), 0);
  run_master_to(5000);
  // The next pass still gains 2000, so nothing of the refused change reached the program.
  EXPECT_NEAR(gain_by(9000), 2000, 5);
}

TEST_F(InitAutData, SelectorsAndTheAddressAreChecked) {
  make_ready();
  struct Case {
    std::uint8_t global, state, event, lock, per_cycle;
  };
  // One thing is wrong in each row: the global selector, state 15, slot 5, two slot selectors that
  // do not go with state 255, lock mode 3, and 15 states per cycle. The data address stays valid,
  // so it cannot be the cause.
  constexpr Case refused[] = {{1, 0, 255, 0, 0},   {0, 15, 255, 0, 0},  {0, 0, 5, 0, 0},
                              {0, 255, 2, 0, 0},   {0, 255, 254, 0, 0}, {0, 0, 255, 3, 0},
                              {0, 255, 255, 0, 15}};
  for (const Case& c : refused) {
    write.GlobalSelect = c.global;
    write.StateSelect = c.state;
    write.EventSelect = c.event;
    write.ParLockMode = c.lock;
    write.StatesPerCycle = c.per_cycle;
    EXPECT_EQ(execute(write), Outcome::failed(ErrorCode::InvalidInput)) << int{c.event};
  }
  // Assigning a new set of inputs also clears the data address, which leaves the null pointer as
  // the cause.
  write = {.Axis = &axis, .EventSelect = 255};
  EXPECT_EQ(execute(write), Outcome::failed(ErrorCode::DataAddressInvalid));
}

}  // namespace
}  // namespace kvx10::mc
