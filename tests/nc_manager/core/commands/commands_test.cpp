// Commands of an axis, as the drive sees them.

#include <algorithm>

#include <gmock/gmock.h>

#include "support/drive_writes.hpp"
#include "support/manager_bench.hpp"

namespace kvx10::test {
namespace {

struct Commands : ManagerTest {
  /// Each has its shadow.
  struct ShadowedList {
    // The entries point into shadows, and the header points to entries. A copied or moved list
    // would still refer to the old object, so it has to stay where it was built.
    std::array<ParListEntry, 10> entries{};
    std::array<float, 10> shadows{};
    ParList header;

    /// The start of a movement list is its last entry.
    ShadowedList(std::size_t count, ParId par_id, Flags<ParListFlag> flags = {}) {
      std::size_t index = 0;
      for (; index < count; ++index) {
        entries[index] = {par_id, {}, &shadows[index], sizeof(float)};
        // The values tell the entries apart: the first holds 1000, the second 2000, the third
        // 3000. A shadow therefore shows which entry it was filled from.
        store_le(entries[index].value, 0, 1000.0F * static_cast<float>(index + 1));
      }
      if (flags.has(ParListFlag::Movement)) {
        entries[index - 1] = {ParId::StartAbsoluteMove};
        store_le(entries[index - 1].value, 0, std::int32_t{5000});
        ++index;
      }
      header.length = static_cast<std::uint32_t>(index * sizeof(ParListEntry));
      header.entries = entries.data();
      header.format = ParListFormat::Shadowed;
      header.flags = flags;
    }
  };

  NcStatus send_list(KVX10AXIS_typ& axis, ParList& list) {
    // Just the address is handed over, so the list has to live until header.ended() is true.
    axis.service.data = &list;
    return send(axis, actions::write_list);
  }

  // Counts writes by any route and leaves out reads, which the log holds too.
  static std::size_t count_writes(const host::EmulatedDrive& drive) {
    return static_cast<std::size_t>(std::ranges::count_if(
        drive.requests, [](const host::DriveRequest& request) { return request.is_write(); }));
  }
};

TEST_F(Commands, AGlobalInitSendsEveryGroup) {
  use_emulated_drives();
  use_virtual_axis();
  start();
  drive().requests.clear();
  EXPECT_EQ(execute(ax1, actions::global_init), NcStatus::Ok);
  EXPECT_TRUE(until([&] { return ax1.initialised != 0; }));
  // The total covers all groups, so a parameter added to or removed from one of them changes this
  // number. The same holds for the 15 of the virtual axis below.
  EXPECT_EQ(count_writes(drive()), 66U);

  drive().requests.clear();
  EXPECT_EQ(execute(vax1, actions::global_init), NcStatus::Ok);
  EXPECT_TRUE(until([&] { return vax1.initialised != 0; }));
  // The virtual axis sends through the same drive, so its writes are in the same log, which was
  // cleared in between.
  EXPECT_EQ(count_writes(drive()), 15U);
}

TEST_F(Commands, AGlobalInitOfASoftwareDriveLeavesOutWhatItDoesNotHave) {
  start();
  std::vector<DriveWrite> writes;
  // The writes are collected by a program in the manager's own task class. The lambda is mutable
  // because the watch has to keep its state from one cycle to the next. The count below takes only
  // the writes of node 1, and at 65 it is one less than for the emulated drive.
  plc().add_program(machine.nc_task_class,
                    [&, watch = DriveWriteWatch{}]() mutable { watch.collect(writes); });
  EXPECT_EQ(execute(ax1, actions::global_init), NcStatus::Ok);
  EXPECT_TRUE(until([&] { return ax1.initialised != 0; }));
  // The software drive has no torque limit for homing.
  EXPECT_EQ(std::ranges::count(writes, 1U, &DriveWrite::node), 65);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(Commands, AGlobalInitGoesOnAfterAFailedGroupUnlessTheLibraryIsThere) {
  use_emulated_drives();
  for (const bool with_library : {false, true}) {
    // The library is left out at first and stays in once erased from the omitted modules, so the
    // pass without it has to come first.
    if (with_library) machine.omitted_modules.erase(host::module_names::library);
    start();
    drive().refuse(ParId::PositionGain, ErrorCode{1008});
    drive().requests.clear();
    EXPECT_EQ(execute(ax1, actions::global_init), NcStatus::Ok);
    // The limits are sent before the controller group and succeed in both passes. Homing comes
    // after it, so its flag shows whether the init went on.
    EXPECT_EQ(ax1.limits.initialised, 1);
    EXPECT_EQ(ax1.controller.initialised, 0);
    EXPECT_EQ(ax1.homing.initialised, with_library ? 0 : 1);
    // One failed group keeps the flag for the whole axis at 0, even when the later groups were
    // sent.
    EXPECT_EQ(ax1.initialised, 0);
    // The group itself stops at its first refusal.
    EXPECT_TRUE(drive().writes_of(ParId::PositionIntegralTime).empty());
    // Confirms the same on the drive's side: the parameter of a later group arrives without the
    // library and does not arrive with it.
    EXPECT_EQ(drive().writes_of(ParId::CountDirection).size(), with_library ? 0U : 1U);
    EXPECT_EQ(take_errors(ax1), only(ErrorCode{1008}, 0, ParId::PositionGain));
  }
}

// The drive keeps its controller mode, so the manager sends it only when it differs from the last.
TEST_F(Commands, TheControllerModeIsSentOnceUntilItChanges) {
  use_emulated_drives();
  start();
  drive().requests.clear();
  // The position mode is what was sent last, so the first init writes nothing. The change to
  // extended causes the one write, and the repeated extended adds none.
  for (const std::uint8_t mode :
       {controller_mode::position, controller_mode::extended, controller_mode::extended}) {
    ax1.controller.mode = mode;
    EXPECT_EQ(execute(ax1, {Subject::Controller, Action::Init}), NcStatus::Ok);
  }
  const auto writes = drive().writes_of(ParId::ControllerMode);
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].value<std::uint8_t>(0), controller_mode::extended);
}

TEST_F(Commands, AGroupInitShowsEveryRefusalAndPassesOverWarnings) {
  use_emulated_drives();
  start();
  // The two numbers stand for the two cases: 1008 is an error and fails the group, 40000 is a
  // warning and does not.
  drive().refuse(ParId::PositionGain, ErrorCode{1008});
  drive().refuse(ParId::PositionIntegralTime, ErrorCode{40000});
  // The action answers Ok in spite of the refusal. The failure shows in the initialised flag and
  // in the axis errors.
  EXPECT_EQ(execute(ax1, {Subject::Controller, Action::Init}), NcStatus::Ok);
  // This parameter is sent after the refused ones. An init of a single group goes on past a
  // refusal, whereas the group stops at the first one within a global init.
  EXPECT_EQ(drive().writes_of(ParId::MaxIntegralAction).size(), 1U);
  EXPECT_EQ(ax1.controller.initialised, 0);
  EXPECT_THAT(take_error_numbers(ax1), testing::ElementsAre(ErrorCode{1008}, ErrorCode{40000}));

  // Only the warning is left now, so the group counts as initialised although the message still
  // appears.
  drive().faults.answers.erase(ParId::PositionGain);
  EXPECT_EQ(execute(ax1, {Subject::Controller, Action::Init}), NcStatus::Ok);
  EXPECT_EQ(ax1.controller.initialised, 1);
  EXPECT_THAT(take_error_numbers(ax1), testing::ElementsAre(ErrorCode{40000}));
}

TEST_F(Commands, ASecondMovementStartReachesTheDriveWhileTheFirstRuns) {
  use_emulated_drives();
  make_ready(ax1);
  ax1.basis.target = 100000;
  EXPECT_EQ(execute(ax1, {Subject::AbsoluteMove, Action::Start}), NcStatus::Ok);
  // The target is changed before the first movement has ended. Each start must carry the target
  // that was set when it was given, which the two logged values show.
  ax1.basis.target = 200000;
  EXPECT_EQ(execute(ax1, {Subject::AbsoluteMove, Action::Start}), NcStatus::Ok);
  const std::vector<host::DriveRequest> starts = drive().writes_of(ParId::StartAbsoluteMove);
  ASSERT_EQ(starts.size(), 2U);
  EXPECT_EQ(starts[0].value<std::int32_t>(), 100000);
  EXPECT_EQ(starts[1].value<std::int32_t>(), 200000);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(Commands, ALostDriveDropsTheStartThatItNeverAnswered) {
  use_emulated_drives();
  make_ready(ax1);
  drive().ignore(ParId::StartAbsoluteMove);
  ax1.basis.target = 100000;
  // Sent without waiting for the end, because the drive never answers this start.
  ASSERT_EQ(send(ax1, {Subject::AbsoluteMove, Action::Start}), NcStatus::Ok);
  // Lets the start get on its way, so that the drive is lost while the answer is outstanding.
  plc().run_cycles(2);
  drive().unplug();
  ASSERT_TRUE(until([&] { return ax1.network.phase != NetPhase::Running; }));
  // The drive must answer starts again once it is back, or the last command of the test could not
  // finish.
  drive().faults.answers.clear();
  drive().plug_in();
  ASSERT_TRUE(until([&] { return ax1.network.phase == NetPhase::Running; }, 60s));
  const std::vector<ErrorCode> errors = take_error_numbers(ax1);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), ErrorCode::CyclicDataTimeout);

  // The drive has run on meanwhile, with its controller on.
  drive().requests.clear();
  EXPECT_EQ(execute(ax1, {Subject::AbsoluteMove, Action::Start}), NcStatus::Ok);
  // Exactly one write is wanted. With none, the old start would still block the channel; with two,
  // it would have been sent again after the return.
  EXPECT_EQ(drive().writes_of(ParId::StartAbsoluteMove).size(), 1U);
}

TEST_F(Commands, TheTurnPassesToTheVirtualAxisOnceTheAxisCommandHasEnded) {
  use_emulated_drives();
  use_virtual_axis();
  start();
  std::int32_t value = 9;
  // This write makes the axis the one that had the last turn, which settles the order checked at
  // the end.
  write(ax1, ParId::UserInteger1, value);
  drive().requests.clear();
  // The axis has had the last turn, so the virtual axis's command runs first, though sent second.
  const struct {
    KVX10AXIS_typ& structure;
    ParId par_id;
  } requests[] = {{ax1, ParId::UserInteger1}, {vax1, ParId::UserInteger2}};
  // Both commands are sent before any further cycle runs, so they wait at the same time and the
  // manager has to choose between them.
  for (const auto& [structure, par_id] : requests) {
    structure.service.data = &value;
    structure.service.par_id = par_id;
    ASSERT_EQ(send(structure, actions::write_par_id), NcStatus::Ok);
  }
  ASSERT_TRUE(until([&] {
    return ax1.service.answer == ParId::UserInteger1 && vax1.service.answer == ParId::UserInteger2;
  }));
  EXPECT_EQ(drive().written_par_ids(), (std::vector{ParId::UserInteger2, ParId::UserInteger1}));
}

TEST_F(Commands, StopsAndHaltsReachTheDriveAsTheirObjectHasThem) {
  use_emulated_drives();
  use_virtual_axis();
  start();
  const struct {
    KVX10AXIS_typ& structure;
    NcAction action;
    ParId sent;
  } cases[] = {{ax1, actions::stop, ParId::Stop},
               {vax1, actions::stop, ParId::VirtualStop},
               {ax1, actions::halt, ParId::Halt}};
  for (const auto& each : cases) {
    // Cleared for each case, so that the comparison below also catches any extra write.
    drive().requests.clear();
    EXPECT_EQ(execute(each.structure, each.action), NcStatus::Ok);
    EXPECT_EQ(drive().written_par_ids(), std::vector{each.sent});
  }
  // The virtual axis refuses both at once, but with different answers: InvalidAction for the halt
  // and InvalidObjectType for the setup.
  EXPECT_EQ(send(vax1, actions::halt), NcStatus::InvalidAction);
  EXPECT_EQ(send(vax1, actions::stop_setup), NcStatus::InvalidObjectType);
}

// The stop shows in the structure until the next poll of the drive's setup, which ends it.
TEST_F(Commands, ASetupStopThatFindsNoSetupIsShownUntilTheNextPoll) {
  use_emulated_drives();
  start();
  EXPECT_EQ(execute(ax1, actions::stop_setup), NcStatus::Ok);
  EXPECT_TRUE(ax1.setup.active);
  EXPECT_EQ(ax1.setup.mode, SetupMode::Stopping);
  EXPECT_TRUE(until([&] { return !ax1.setup.active; }, 1s));
  EXPECT_EQ(ax1.setup.mode, SetupMode::None);
}

TEST_F(Commands, AStopCancelsTheMovementListThatItOvertakes) {
  use_emulated_drives();
  make_ready(ax1);
  // Slow answers keep the list running long enough for the stop to overtake it. The check that the
  // list has not ended guards this timing.
  drive().faults.cyclic_answer_delay = 3;
  ShadowedList list{10, ParId::MaxPositiveSpeed, ParListFlag::Movement};
  ASSERT_EQ(send_list(ax1, list.header), NcStatus::Ok);
  plc().run_cycles(6);
  ASSERT_FALSE(list.header.ended());
  EXPECT_EQ(send(ax1, actions::stop), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return list.header.ended(); }));
  // A list ends in one of three ways: done, error or cancelled. The stop must lead to the last one
  // alone, and it leaves no error on the axis.
  EXPECT_TRUE(list.header.cancelled);
  EXPECT_FALSE(list.header.error);
  EXPECT_FALSE(list.header.done);
  // A start that was still queued would reach the drive within these cycles, and the axis would
  // move after its stop.
  plc().run_cycles(20);
  EXPECT_EQ(drive().writes_of(ParId::Stop).size(), 1U);
  EXPECT_TRUE(drive().writes_of(ParId::StartAbsoluteMove).empty());
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

TEST_F(Commands, ARefusedEntryOfAShadowedListLeavesItsShadowAlone) {
  use_emulated_drives();
  start();
  ShadowedList list{3, ParId::MaxPositiveSpeed};
  // The first write of this parameter is let through and the next one is refused, so the list
  // fails at its second entry.
  drive().faults.answers[ParId::MaxPositiveSpeed] = {.error = ErrorCode{1008}, .after = 1};
  // None of the entries has the value -1, so a shadow that still holds it was not written.
  list.shadows.fill(-1.0F);
  ASSERT_EQ(send_list(ax1, list.header), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return list.header.ended(); }));
  EXPECT_TRUE(list.header.error);
  EXPECT_THAT(list.shadows, testing::BeginEndDistanceIs(10));
  EXPECT_EQ(list.shadows[0], 1000.0F);
  EXPECT_EQ(list.shadows[1], -1.0F);
  // The third entry was not reached, so its shadow is untouched as well.
  EXPECT_EQ(list.shadows[2], -1.0F);
  EXPECT_EQ(take_errors(ax1), only(ErrorCode{1008}, 0, ParId::MaxPositiveSpeed));
}

TEST_F(Commands, AShadowGetsAtMostTheSixValueBytes) {
  start();
  ShadowedList list{2, ParId::MaxPositiveSpeed};
  std::array<std::uint8_t, 16> wide;
  // The pattern marks the bytes that the manager leaves alone.
  wide.fill(0xAA);
  // An entry without a shadow is allowed. It is sent like the others, and the list still ends as
  // done.
  list.entries[0].shadow = nullptr;
  list.entries[1].shadow = wide.data();
  // The shadow claims 16 bytes, more than the six value bytes that an entry has.
  list.entries[1].shadow_length = wide.size();
  ASSERT_EQ(send_list(ax1, list.header), NcStatus::Ok);
  ASSERT_TRUE(until([&] { return list.header.ended(); }));
  EXPECT_TRUE(list.header.done);
  EXPECT_EQ(load_le<float>(Bytes{wide}), 2000.0F);
  // Bytes 0 to 3 hold the float 2000. Bytes 4 and 5 are the unused rest of the value and arrive as
  // zeros, and from byte 6 on the pattern must still be there.
  EXPECT_THAT(std::span{wide}.subspan(4), testing::ElementsAre(0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                                               0xAA, 0xAA, 0xAA, 0xAA, 0xAA));
}

TEST_F(Commands, ATextAsLongAsItsAreaTravelsInSegments) {
  use_emulated_drives();
  start();
  constexpr std::string_view text = "A text of thirty-two characters.";
  // The text fills the area to the last byte and leaves no room for a terminating zero. That is
  // why the comparison below gives the length itself.
  static_assert(text.size() == sizeof ax1.service.text);
  std::ranges::copy(text, ax1.service.text);
  EXPECT_TRUE(service(ax1, actions::write_par_id_text, ParId::UserText));
  // Wipes the text, so that the read has to bring it back from the drive.
  std::ranges::fill(ax1.service.text, 'x');
  EXPECT_TRUE(service(ax1, actions::read_par_id_text, ParId::UserText));
  EXPECT_EQ(std::string_view(ax1.service.text, sizeof ax1.service.text), text);
  EXPECT_EQ(ax1.service.par_id, ParId::UserText);
  EXPECT_EQ(take_errors(ax1), ErrorRecords{});
}

}  // namespace
}  // namespace kvx10::test
