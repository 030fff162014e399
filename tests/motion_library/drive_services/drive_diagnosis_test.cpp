// The drive diagnosis and configuration blocks, on a whole controller.

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "frame/records/mc_list.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

// The rig supplies the axis, the blocks and the record of drive writes. EmulatedDiagnosis further
// down derives from this fixture, so a change here reaches the tests on both kinds of drive.
struct Diagnosis : AxisRig {
  // Looks through the recorded writes, so a test that asks about one step has to clear `writes`
  // before that step.
  bool was_written(ParId par_id) const {
    return std::ranges::any_of(writes,
                               [&](const DriveWrite& each) { return each.par_id == par_id; });
  }

  /// Leaves a block message in the axis's records.
  void fail_a_block() {
    // The list is refused for its `held_back` of 4. The failure is the purpose: it leaves the
    // message that the collectors then have to show, so a change that made this list acceptable
    // would leave them nothing to report.
    const ParList unknown{.held_back = 4};
    EXPECT_EQ(execute(MC_QX_InitParSequ, {.DataAddress = &unknown}),
              Outcome::failed(ErrorCode::DataObjectIndexInvalid));
  }
};

TEST_F(Diagnosis, TheResponseToACommandErrorShowsAsAWarningOrAnError) {
  // Enabled before the command is given, and the same instance watches both halves of the test.
  auto& collector = add(MC_QX_AxisErrorCollector, {.Enable = true});
  // The command block itself ends with Done for either response. The warning or error shows up in
  // the axis's message and in the collector, not as a failure of this block.
  EXPECT_EQ(execute(MC_QX_CommandError, {.ErrorResponse = CommandErrorResponse::Warning}),
            Outcome::done());
  // The collector may show the response some cycles after the command block is done, hence the
  // wait.
  ASSERT_TRUE(run_until([&] { return collector.AxisWarning; }));
  EXPECT_EQ(axis.message.current.number, ErrorCode::WarningByCommand);
  EXPECT_FALSE(collector.AxisError);
  // Acknowledges the warning, so that the message read in the second half can only be the one from
  // the second command.
  EXPECT_EQ(execute(MC_Reset), Outcome::done());

  EXPECT_EQ(execute(MC_QX_CommandError, {.ErrorResponse = CommandErrorResponse::Error}),
            Outcome::done());
  ASSERT_TRUE(run_until([&] { return collector.AxisError; }));
  EXPECT_EQ(axis.message.current.number, ErrorCode::ErrorByCommand);
}

TEST_F(Diagnosis, TheCollectorShowsABlockMessageUntilItIsAcknowledged) {
  // One collector watches a single axis and the other the whole network. Both have to pass through
  // the same states, which is why the loops below apply the same checks to each.
  auto& one = add(MC_QX_AxisErrorCollector, {.Enable = true});
  auto& all = add(MC_QX_AxisErrorCollector, {.Axis = whole_network, .Enable = true});
  run_cycles();
  EXPECT_TRUE(one.Valid && all.Valid && one.Busy);
  fail_a_block();
  run_cycles();
  for (const auto* collector : {&one, &all}) {
    EXPECT_TRUE(collector->FunctionBlockError);
    // A block message is reported apart from axis errors and warnings, and it does not put the
    // axis into ErrorStop.
    EXPECT_FALSE(collector->AxisError || collector->AxisWarning || collector->ErrorStop);
  }
  EXPECT_EQ(execute(MC_Reset), Outcome::done());
  run_cycles();
  for (const auto* collector : {&one, &all}) {
    EXPECT_FALSE(collector->FunctionBlockError);
    EXPECT_TRUE(collector->Valid);
  }
  // `add` returns a reference to the block, so an input can be changed while the block is enabled.
  // Moving an enabled collector to another axis ends in an error and does not switch it over.
  one.Axis = &virtual_axis;
  run_cycles();
  EXPECT_EQ(Outcome::of(one), Outcome::failed(ErrorCode::AxisChanged));
}

TEST_F(Diagnosis, AnErrorRecordBecomesTextInTheBuffer) {
  // 240 characters are three rows of 80 columns. The array is filled with 'x' so that both the
  // terminator and the later zeros must come from the block. Without a terminator the string_view
  // below would read past the array.
  std::array<char, 240> buffer;
  buffer.fill('x');
  // Kept as a separate variable because the refusals further down reuse it with altered inputs.
  MC_QX_GetErrorText_typ inputs{.Columns = 80,
                                .DataLength = buffer.size(),
                                .DataAddress = buffer.data(),
                                .ErrorTextModuleName = "$$DgxEtxEn",
                                .ErrorRecord = {.Number = ErrorCode::DataObjectIndexInvalid}};
  auto& text = add(MC_QX_GetErrorText, inputs);
  EXPECT_EQ(execute(text), Outcome::done());
  EXPECT_THAT(std::string_view{buffer.data()}, testing::HasSubstr("Invalid data object index"));
  text.Execute = false;
  run_cycles();
  // The falling Execute clears all 240 characters, not just the ones that held text.
  EXPECT_TRUE(std::ranges::all_of(buffer, [](char each) { return each == '\0'; }));

  // 30 characters are fewer than one row of 80 columns.
  inputs.DataLength = 30;
  EXPECT_EQ(execute(MC_QX_GetErrorText, inputs), Outcome::failed(ErrorCode::DataLengthTooLow));
  // The length is restored first, so that the 3 columns are the only thing wrong in the next call.
  inputs.DataLength = buffer.size();
  inputs.Columns = 3;
  EXPECT_EQ(execute(MC_QX_GetErrorText, inputs), Outcome::failed(ErrorCode::ErrorTextFailed));
  // Columns is still 3 here, yet the missing name is what gets reported: the name is checked
  // before the text is laid out.
  inputs.ErrorTextModuleName[0] = '\0';
  EXPECT_EQ(execute(MC_QX_GetErrorText, inputs), Outcome::failed(ErrorCode::NoDataObjectName));
  // Neither the text that succeeded nor the refused calls may leave the lock on the message list
  // held, or the next user of the list would find it taken.
  EXPECT_FALSE(axis.nc_object->mc_obj->channel->module->list->message.lock.is_held());
}

TEST_F(Diagnosis, TheDriveStatusIsWrittenWhileEnabledAndZeroedAfterwards) {
  // Powers and homes the axis, which the ControllerOn and Homed entries below depend on.
  make_ready();
  DriveStatusRecord record{};
  auto& status = add(MC_QX_ReadDriveStatus, {.DataAddress = &record, .Enable = true});
  run_cycles(2);
  EXPECT_EQ(record.NetworkInitialised, 1);
  EXPECT_EQ(record.ControllerOn, 1);
  EXPECT_EQ(record.Homed, 1);
  EXPECT_TRUE(status.Valid && status.Initialized);
  // The pointer is withdrawn while the block is still enabled. The block neither fails nor clears
  // the record at this point.
  status.DataAddress = nullptr;
  run_cycles();
  EXPECT_EQ(record.ControllerOn, 1) << "the record stays where it was";
  status.Enable = false;
  run_cycles();
  // The record is zeroed although DataAddress is null by now, so the block works with the address
  // it was enabled with. The caller's record therefore has to outlive the enabled phase.
  EXPECT_EQ(record.ControllerOn, 0);
  EXPECT_EQ(record.NetworkInitialised, 0);
  EXPECT_FALSE(status.Valid);
  // A null address is refused when it is there from the start, unlike one that turns null during
  // operation.
  EXPECT_EQ(execute(MC_QX_ReadDriveStatus, {}), Outcome::failed(ErrorCode::DataAddressInvalid));
}

TEST_F(Diagnosis, AChangedInputIsForcedOnce) {
  // Written before the block is added, so the setting is in place when the block first runs.
  write_par(ParId::InputForceEnable, std::uint8_t{31});
  auto& inputs = add(MC_QX_SetHardwareInputs, {.Enable = true});
  // Enabling alone already produces one update, with no input changed. It is waited out here so
  // that it can't be mistaken for the update that Trigger1 causes.
  ASSERT_TRUE(run_until([&] { return inputs.Updated; }));
  run_cycles();
  EXPECT_FALSE(inputs.Updated);
  // The count at the end covers the change of Trigger1 only. A write of the force values from the
  // first update would otherwise add to it.
  writes.clear();
  inputs.Trigger1 = true;
  ASSERT_TRUE(run_until([&] { return inputs.Updated; }));
  run_cycles();
  EXPECT_FALSE(inputs.Updated) << "for one call only";
  ASSERT_TRUE(run_until([&] { return axis.inputs.active.trigger_1 != 0; }, 1s));
  // Gives a block that repeats its write in each cycle the time to do so. The count below must
  // still be one.
  run_for(100ms);
  EXPECT_EQ(
      std::ranges::count_if(
          writes, [](const DriveWrite& each) { return each.par_id == ParId::InputForceValues; }),
      1);
  EXPECT_TRUE(inputs.Valid && inputs.Busy);
}

TEST_F(Diagnosis, AVirtualAxisHasNoInputsToForce) {
  use_virtual_axis();
  auto& inputs = add(MC_QX_SetHardwareInputs, {.Axis = &virtual_axis, .Enable = true});
  // The block is enabled, not executed, so the test waits for Error and reads the outcome from the
  // block itself.
  ASSERT_TRUE(run_until([&] { return inputs.Error; }));
  EXPECT_EQ(Outcome::of(inputs), Outcome::failed(ErrorCode::NotForThisAxisType));
  EXPECT_FALSE(inputs.Valid || inputs.Busy);
}

TEST_F(Diagnosis, SimulationIsSwitchedOnlyOnADisabledAxis) {
  EXPECT_EQ(execute(MC_QX_Simulation, {.Mode = SimulationMode::Off}), Outcome::done());
  EXPECT_EQ(axis.simulation.on, 0);
  EXPECT_EQ(execute(MC_QX_Simulation, {.Mode = SimulationMode::On}), Outcome::done());
  EXPECT_EQ(axis.simulation.on, 1);
  // The value 1 is no accepted mode, although `simulation.on` reads 1 while simulation is on. The
  // mode and that flag are numbered differently.
  EXPECT_EQ(execute(MC_QX_Simulation, {.Mode = SimulationMode{1}}),
            Outcome::failed(ErrorCode::InvalidInput));
  // From here on the axis is powered, and a mode that is valid in itself is refused because of the
  // state.
  make_ready();
  EXPECT_EQ(execute(MC_QX_Simulation, {.Mode = SimulationMode::Send}),
            Outcome::failed(ErrorCode::NotInThisState));
}

TEST_F(Diagnosis, TheWholeNetworkStartsAgain) {
  use_virtual_axis();
  auto& init =
      add(MC_QX_NetworkInit, {.Axis = whole_network, .Command = NetworkInitCommand::Restart});
  // Starts the block without waiting for its end, so that Busy can be seen before `await` takes
  // the outcome.
  trigger(init);
  EXPECT_TRUE(init.Busy);
  EXPECT_EQ(await(init, 30s), Outcome::done());
  // Done is not taken as proof that this axis's network is up again, so the phase is awaited on
  // its own.
  ASSERT_TRUE(run_until([&] { return axis.network.phase == NetPhase{90}; }, 30s));

  // The same command can fail in different ways. Request is an invalid input for the whole
  // network, but for one axis it is valid and merely not possible at this moment. The last row
  // fails for the kind of axis, whatever the command.
  const std::pair<MC_QX_NetworkInit_typ, ErrorCode> refused[] = {
      {{.Axis = whole_network, .Command = NetworkInitCommand::Request}, ErrorCode::InvalidInput},
      {{.Command = NetworkInitCommand::Begin}, ErrorCode::InvalidInput},
      {{.Command = NetworkInitCommand::Request}, ErrorCode::CommandNotPossibleNow},
      {{.Axis = &virtual_axis, .Command = NetworkInitCommand::Restart},
       ErrorCode::NotForThisAxisType},
  };
  for (const auto& [inputs, error] : refused) {
    EXPECT_EQ(execute(MC_QX_NetworkInit, inputs), Outcome::failed(error));
  }
}

struct EmulatedDiagnosis : Diagnosis {
  // Runs before the test body starts the controller, so the drive on node 1 is emulated and has
  // its identification from the first cycle on.
  EmulatedDiagnosis() {
    use_emulated_drive();
    machine.powerlink().drive(1).korvex_id = 5;
  }

  // Filters the emulated drive's requests down to the writes, keeping their order and any
  // duplicates, so the first and last entries are the first and last parameters sent.
  std::vector<ParId> written() {
    std::vector<ParId> ids;
    for (const auto& request : drive().requests) {
      if (request.is_write()) ids.push_back(request.par_id);
    }
    return ids;
  }
};

TEST_F(EmulatedDiagnosis, TheHardwareInformationComesWithTheNetwork) {
  // The controller is only switched on here. The block begins while the network is still starting,
  // which makes the Busy check below possible.
  switch_controller_on();
  auto& info = add(MC_QX_GetHardwareInfo, {.Execute = true});
  run_cycles(2);
  EXPECT_TRUE(info.Busy);
  ASSERT_TRUE(run_until([&] { return info.Done; }, 60s));
  EXPECT_EQ(axis.network.phase, NetPhase{90});
  // Building the view from `data()` ends it at the terminator. A comparison of the whole array
  // would include the unused characters behind the text.
  EXPECT_EQ(std::string_view{info.HardwareInfo.base_unit.order_text.data()}, "KVX-EMULATED");
  EXPECT_EQ(std::string_view{info.HardwareInfo.base_unit.serial_text.data()}, "12340000567");
  // The outputs last only as long as Execute is set, so a caller has to copy what it wants to
  // keep.
  info.Execute = false;
  run_cycles();
  EXPECT_EQ(info.HardwareInfo.base_unit.order_text[0], '\0');
}

TEST_F(EmulatedDiagnosis, ThePowerStageTestModeIsOneWord) {
  plc();
  drive().requests.clear();
  // Member i becomes bit i of the word. Members 0 and 9 are true here, which gives 0x001 + 0x200 =
  // 0x201.
  EXPECT_EQ(execute(MC_QX_ConfigPowerStageCheck,
                    {.TestMode = {.Member = {true, false, false, false, false, false, false, false,
                                             false, true}}}),
            Outcome::done());
  EXPECT_EQ(drive().read<std::uint16_t>(ParId::MotorTestMode), 0x201);
  // The same block that was accepted a moment ago is refused once the axis is powered.
  make_ready();
  EXPECT_EQ(execute(MC_QX_ConfigPowerStageCheck, {}), Outcome::failed(ErrorCode::NotInThisState));
}

TEST_F(EmulatedDiagnosis, TheSimulationParametersGoToTheDrive) {
  plc();
  // Drops the requests of the start-up, so that the front and back of the list belong to the Send
  // command.
  drive().requests.clear();
  EXPECT_EQ(execute(MC_QX_Simulation, {.Mode = SimulationMode::Send}), Outcome::done());
  EXPECT_EQ(axis.simulation.initialised, 1);
  const std::vector<ParId> ids = written();
  // An assertion and not an expectation, because `front()` and `back()` on an empty vector are
  // undefined.
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), ParId::SimulationAdditiveLoadSource);
  // The model comes last, after the parameters it works with have been sent.
  EXPECT_EQ(ids.back(), ParId::SimulationModel);
}

TEST_F(Diagnosis, OneDrivesNetworkStartsAgain) {
  plc();
  auto& init = add(MC_QX_NetworkInit, {.Command = NetworkInitCommand::Restart});
  // Only starts the restart: the check that follows has to see the network down before `await`
  // lets it come up again.
  trigger(init);
  EXPECT_EQ(axis.network.initialised, 0) << "the NC manager has taken the network down";
  EXPECT_EQ(await(init, 30s), Outcome::done());
  EXPECT_EQ(axis.network.initialised, 1);
}

TEST_F(Diagnosis, ASoftwareDriveHasHardwareInformationToo) {
  auto& info = add(MC_QX_GetHardwareInfo);
  EXPECT_EQ(execute(info), Outcome::done());
  // Busy has dropped by the time Done is reported.
  EXPECT_FALSE(info.Busy);
}

TEST_F(Diagnosis, ThePowerStageTestIsForKorvexDrivesOnly) {
  // On the emulated drive the same empty inputs get as far as the check of the axis state. Here
  // the kind of drive is rejected.
  EXPECT_EQ(execute(MC_QX_ConfigPowerStageCheck, {}),
            Outcome::failed(ErrorCode::NotForThisAxisType));
}

}  // namespace
}  // namespace kvx10::test
