// The loadable module, started and served by the NC manager.

#include <gmock/gmock.h>

#include <kvx10/gdv_config.hpp>
#include <kvx10/host/plants.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/platform/nc_service.hpp>

#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

/// The drives of the first software-drive interface, as the NC manager has set them up.
std::span<const GdvAxisCfg> software_drives() {
  // The pointer starts as null and is the only sign of success looked at, since the call's status
  // is not used.
  void* record = nullptr;
  const NcallocRequest request = ncalloc_requests::software_drive;
  platform::ncalloc(request.interface_word, request.node_word, request.type, request.code, record);
  // Without a record or an interface the span is empty, so a loop over the drives simply does
  // nothing. That lets a cycle hook call this before the drives are set up.
  if (record == nullptr) return {};
  const auto interfaces = static_cast<const GdvNcCfg*>(record)->interfaces;
  return interfaces.empty() ? std::span<const GdvAxisCfg>{} : interfaces.front().axes;
}

class DriveModule : public AxisRig {
 protected:
  /// Homes where the load stands, and returns how far it has gone after a move of 500 units.
  double travel_of_a_move() {
    make_ready();
    EXPECT_EQ(
        execute(MC_MoveAbsolute,
                {.Position = 500, .Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000}),
        Outcome::done());
    // The position comes from the plant and not from the drive's report, so the load gets time to
    // settle once the block is done.
    run_for(300ms);
    return described.plant_as<host::AxisPlant>().position() / units_factor;
  }

  /// Every error that the axis shows, oldest first, each acknowledged to see the next.
  std::vector<ErrorCode> acknowledge_errors() {
    auto& errors = add(MC_ReadAxisError, {.Enable = true});
    EXPECT_TRUE(run_until([&] { return errors.Valid; }));
    std::vector<ErrorCode> shown;
    // The limit of ten ends the loop if an error returns after each acknowledgement.
    while (errors.AxisErrorCount != 0 && shown.size() < 10) {
      shown.push_back(errors.AxisErrorID);
      errors.Acknowledge = true;
      run_cycles(3);
      // Acknowledge has to fall again before the next error can be acknowledged by a new rising
      // edge. The cycles in between let each level take effect.
      errors.Acknowledge = false;
      run_cycles(3);
    }
    return shown;
  }

  KVX10AXIS_typ second{};
};

TEST_F(DriveModule, TwoNodesBootAndKeepTheirOwnValues) {
  machine.add_axis("Second", second).on_software_drive(2);
  // Each answer to a read of the boot state, with its node.
  std::vector<std::pair<unsigned, int>> boot_states;
  // A new node begins at sequence 0, the value that operator[] gives it, so an answer counts only
  // once its sequence differs from 0.
  std::map<unsigned, std::uint8_t> answered;  // The sequence of each node's last answer.
  switch_controller_on(host::Start::PlatformOnly);
  // The hook is set between the start of the platform and that of the libraries, so that it sees
  // the answers from the first boot step on.
  each_cycle([&] {
    for (const GdvAxisCfg& drive : software_drives()) {
      const AcycFrame& answer = drive.mailbox->response.frame;
      // An answer stays in the mailbox for several cycles. The exchange stores the present
      // sequence and returns the former one, so the sequences 1, 1, 2 count as two answers.
      if (std::exchange(answered[drive.node], answer.sequence) == answer.sequence) continue;
      if (answer.par_id == ParId::BootState && !answer.is_write()) {
        boot_states.emplace_back(drive.node, load_le<std::uint16_t>(answer.data));
      }
    }
  });
  plc().start_libraries();
  ASSERT_TRUE(plc().run_until_axes_ready()) << plc().log_text();
  // Both nodes must report 16 before either reports 32, because the boot state is common to all
  // axes of the drive.
  EXPECT_THAT(boot_states, ElementsAre(Pair(1, 16), Pair(2, 16), Pair(1, 32), Pair(2, 32)));
  EXPECT_EQ(axis.network.phase, NetPhase::Running);
  EXPECT_EQ(second.network.phase, NetPhase::Running);

  // Both values are written before either is read back. If the nodes shared the parameter, the
  // first would now read 22.
  write_par(ParId::UserInteger1, 11);
  write_par(ParId::UserInteger1, 22, &second);
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 11);
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1, &second), 22);

  std::int32_t position = 5;
  EXPECT_NE(execute(MC_QX_WriteParID, {.ParID = ParId::SetPosition,
                                       .DataAddress = &position,
                                       .DataType = ParTypeWord::any()}),
            Outcome::done());
  // The block only tells that the write failed. The reason is found in the axis's message record.
  EXPECT_EQ(axis.message.current.number, ErrorCode::ParameterReadOnly);
}

TEST_F(DriveModule, MovesTheDefaultServo) {
  described.with_servo_plant();
  EXPECT_NEAR(travel_of_a_move(), 500, 0.2);
}

TEST_F(DriveModule, MovesTheDefaultStepper) {
  described.with_stepper_plant();
  machine.add_axis("Second", second).on_software_drive(2).with_stepper_plant();
  EXPECT_NEAR(travel_of_a_move(), 500, 0.2);
}

TEST_F(DriveModule, AnAxisWithoutHardwareSwitchesOnOnlyInSimulation) {
  described.with_simulation(host::Simulation::Off);
  auto& power = add(MC_Power, {.Enable = true});
  // Awaiting the block ends without Done here, and the reason is then taken from the axis's
  // errors.
  EXPECT_NE(await(power), Outcome::done());
  EXPECT_THAT(acknowledge_errors(), testing::Contains(ErrorCode::SimulationOnly));
}

TEST_F(DriveModule, AMoveEndsAsItsProfileSays) {
  make_ready();
  // 10000 drive units at 10000 units/s and 50000 units/s², which takes 1.2 s.
  auto& move =
      add(MC_MoveAbsolute,
          {.Position = 1000, .Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000});
  trigger(move);
  const host::Duration started = plc().now();
  ASSERT_EQ(await(move), Outcome::done());
  // Speeding up takes 10000 / 50000 = 0.2 s and covers 1000 units, and braking takes the same. The
  // other 8000 units take 0.8 s, which makes 1.2 s.
  EXPECT_NEAR(std::chrono::duration<double>(plc().now() - started).count(), 1.2, 0.01);
  EXPECT_EQ(axis.monitor.position, 10000);
}

TEST_F(DriveModule, ABlockedServoEndsInErrorStopWithItsOutputOff) {
  described.with_servo_plant();
  auto& plant = described.plant_as<host::ServoPlant>();
  make_ready();
  // The limit is set before the move, so that the lag of the blocked motor is sure to be judged by
  // it.
  write_par(ParId::LagErrorStopLimit, 500.0f);
  auto& status = add(MC_ReadStatus, {.Enable = true});
  auto& move = add(MC_MoveVelocity, {.Velocity = 1000, .Acceleration = 5000, .Deceleration = 5000});
  trigger(move);
  ASSERT_TRUE(run_until([&] { return move.InVelocity; }));
  // InVelocity comes first, then the output gets 300 ms to settle before it is compared.
  run_for(300ms);
  EXPECT_NEAR(plant.output(), 3277, 35);

  plant.faults.blocked = true;
  // Both conditions are awaited together, since the axis's state and the plant's enable signal may
  // change in different cycles.
  ASSERT_TRUE(run_until([&] { return status.Errorstop && !plant.enabled(); }));
  EXPECT_EQ(plant.output(), 0);
  // Other errors may be listed too, but the lag error must be there exactly once although the
  // motor stays blocked.
  EXPECT_THAT(acknowledge_errors(), testing::Contains(ErrorCode::LagErrorStop).Times(1));
}

TEST_F(DriveModule, StartsAfreshAfterARestart) {
  write_par(ParId::UserInteger1, 11);
  restart();
  EXPECT_EQ(read_par<std::int32_t>(ParId::UserInteger1), 0);
}

TEST_F(DriveModule, LogsWhenItCannotAskForItsConfiguration) {
  switch_controller_on(host::Start::PlatformOnly);
  // The symbol has to vanish after the platform's start, which brings it, and before that of the
  // libraries, which look for it.
  plc().hide_symbol("ncalloc");
  plc().start_libraries();
  const host::LogEntry* entry = plc().logged("KvxGdv: pGDV_NcCfg access function not available");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->number, 10560);
}

TEST_F(DriveModule, PrefersAMotionFrameworkAndWithdrawsAtItsExit) {
  // The exported function is a lambda without a capture. It can still use the record because a
  // static variable needs none.
  static GdvNcCfg config;
  // A static record survives the test, so it is cleared in case the test runs again in the same
  // process.
  config = {};
  switch_controller_on(host::Start::PlatformOnly);
  plc().export_symbol(platform::symbols::wmcGetGdvCfgPtr,
                      [](std::uint16_t, std::uint16_t, void*& record) {
                        record = &config;
                        return platform::status::ok;
                      });
  plc().start_libraries();
  // The module has found the framework's record and filled in its marker and its start function
  // while the libraries started.
  EXPECT_EQ(config.marker, 0x3143);
  ASSERT_TRUE(config.start);

  const std::uint32_t time_us = 0;
  // The kernel does not start without a time counter, so the pointer is set before the first call.
  config.time_us = &time_us;
  EXPECT_EQ(config.start(nullptr), 11);
  EXPECT_EQ(config.start(&config), 0);
  EXPECT_TRUE(config.cyclic);
  plc().stop_libraries();
  // Both functions must be gone after the stop, or the framework could still call into a module
  // that has ended.
  EXPECT_FALSE(config.start || config.cyclic);
}

}  // namespace
}  // namespace kvx10::test
