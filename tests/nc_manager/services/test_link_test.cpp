/*
 * Drives the link areas through which a tool takes an axis into exclusive mode, requests actions
 * on it and gives it back. The fixture's helpers write a command or a request into a link area,
 * then let simulated time run until LinkState or ActionResult answers. While a test copy exists,
 * the tool writes to the copy and the application's structure shows that the switch is in
 * progress. Tests therefore go on with the structure that take_over returns, and look at the
 * manager's own object to see which of the two it works on.
 */
#include <algorithm>
#include <set>

#include <gmock/gmock.h>

#include <kvx10/nc_link.hpp>
#include <kvx10/platform/nc_service.hpp>

#include "core/records/records.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::test {
namespace {

/// Plays a commissioning tool, which finds the link table through the manager's public status.
class TestLink : public AxisRig {
 protected:
  NcPublicStatus& status() {
    plc();
    void* result = nullptr;
    const NcallocRequest request = ncalloc_requests::public_status;
    platform::ncalloc(request.interface_word, request.node_word, request.type, request.code,
                      result);
    return *static_cast<NcPublicStatus*>(result);
  }

  NcLinkHeader& header() { return *status().link_table.as<NcLinkHeader>(); }

  // The entries lie directly behind the header, so the first one starts sizeof head bytes after
  // it. The span points into the manager's table itself and copies nothing.
  std::span<const NcLinkEntry> entries() {
    const NcLinkHeader& head = header();
    const auto* first = reinterpret_cast<const std::byte*>(&head) + sizeof head;
    return {reinterpret_cast<const NcLinkEntry*>(first), head.count};
  }

  /// The structure that the tool works on: the test copy, once there is one.
  static KVX10AXIS_typ& tested(KVX10AXIS_typ& application) {
    // The pointer is null as long as there is no copy. With NcTestNoCopy set it points back at the
    // application's structure, so the result is the same as without one.
    auto* copy = application.nc_test.TestStructure.as<KVX10AXIS_typ>();
    return copy != nullptr ? *copy : application;
  }

  // The object's structure member tells which structure the manager works on at the moment, the
  // application's or the copy.
  static nc::NcObj& object_of(KVX10AXIS_typ& application) {
    return *nc::own(application.nc_object.get());
  }

  // The awaited value may also be an error: a refused take-over leaves its NcStatus number in
  // LinkState.
  bool await_state(KVX10AXIS_typ& structure, std::uint16_t state, host::Duration timeout = 10s) {
    return run_until([&] { return structure.nc_test.link.LinkState == state; }, timeout);
  }

  /// Takes the axis into exclusive mode, and returns its test copy.
  KVX10AXIS_typ& take_over(KVX10AXIS_typ& application) {
    plc();  // Its start clears the structure.
    application.nc_test.link.LinkCommand = nc_link::exclusive_on;
    // The copy appears during the wait, so its pointer is read afresh in every pass. With
    // NcTestNoCopy set this would run into the timeout, because the structure found is then the
    // application's own.
    EXPECT_TRUE(run_until([&] {
      KVX10AXIS_typ& copy = tested(application);
      return &copy != &application && copy.nc_test.link.LinkState == nc_link::state_on;
    }));
    return tested(application);
  }

  // The command goes into the copy, but the answer is awaited in the application's structure,
  // which the axis returns to.
  void give_back(KVX10AXIS_typ& application) {
    tested(application).nc_test.link.LinkCommand = nc_link::exclusive_off;
    EXPECT_TRUE(await_state(application, nc_link::state_off));
  }

  NcStatus request_action(KVX10AXIS_typ& structure, NcAction action) {
    plc();
    NcLinkArea& link = structure.nc_test.link;
    link.ActionSubject = to_underlying(action.subject);
    link.ActionCode = to_underlying(action.action);
    // Raised last, so that subject and code are complete once the request can be seen.
    link.ActionRequest = 1;
    // Both conditions are needed: an accepted request is cleared to 0, while one made outside test
    // mode stays at 1 and shows only its result.
    EXPECT_TRUE(run_until([&] { return link.ActionResult != 0 || link.ActionRequest != 1; }));
    return NcStatus{link.ActionResult};
  }

  // Counts from the last time that the test cleared writes.
  std::size_t stops_sent() const {
    return static_cast<std::size_t>(std::ranges::count(writes, ParId::Stop, &DriveWrite::par_id));
  }
};

TEST_F(TestLink, TheTableNamesEveryObjectOfTheManager) {
  EXPECT_EQ(status().link_signature, nc_link_signature);
  EXPECT_EQ(header().version, package_version);
  EXPECT_EQ(header().startup_error, NcStatus::Ok);

  const std::span<const NcLinkEntry> all = entries();
  ASSERT_EQ(all.size(), 10U);  // The nine objects of the drive, and the parameter trace.
  const NcLinkEntry& first = all.front();
  EXPECT_EQ(first.type, NcObjectType::Axis);
  EXPECT_EQ(first.node, 1);
  EXPECT_EQ(first.channel, 0);
  EXPECT_EQ(first.interface_word, 0x8081);
  EXPECT_EQ(first.init_error, NcStatus::Ok);
  EXPECT_EQ(first.structure.as<KVX10AXIS_typ>(), &axis);
  EXPECT_EQ(text_of(first.name), "Axis");
  // The positions are part of what is checked: the table keeps a fixed order, with the trace at
  // its end.
  EXPECT_EQ(all[3].type, NcObjectType::VirtualAxis);
  EXPECT_EQ(all[6].type, NcObjectType::ModulePart);
  EXPECT_EQ(all.back().type, NcObjectType::ParameterTrace);
}

TEST_F(TestLink, AnAxisInExclusiveModeWorksOnACopyAndGetsItsStatusBack) {
  MC_Power_typ& application_power = add(MC_Power);
  run_cycles();

  axis.nc_test.link.LinkCommand = nc_link::exclusive_on;
  EXPECT_TRUE(await_state(axis, nc_link::state_switching));
  KVX10AXIS_typ& copy = take_over(axis);
  // The application's structure shows switching for as long as the tool has the axis. Only the
  // copy reaches state_on.
  EXPECT_EQ(axis.nc_test.link.LinkState, nc_link::state_switching);
  EXPECT_EQ(copy.nc_test.link.LinkCommand, 0);
  const host::LogEntry* on = plc().logged("Axis: NC Test Exclusive Mode ON");
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->number, 10561);
  EXPECT_EQ(on->severity, platform::Severity::Information);

  // The application's blocks find no axis behind its structure meanwhile.
  application_power.Enable = true;
  EXPECT_EQ(await(application_power), Outcome::failed(ErrorCode::AxisInvalid));
  // Lowered here so that raising it after the return gives the block a fresh start.
  application_power.Enable = false;

  EXPECT_EQ(request_action(copy, actions::controller_on), NcStatus::Ok);
  EXPECT_EQ(copy.nc_test.link.ActionRequest, 0);
  EXPECT_TRUE(run_until([&] { return copy.controller.on == 1; }));
  EXPECT_EQ(axis.controller.on, 0);

  copy.nc_test.link.LinkCommand = nc_link::exclusive_off;
  EXPECT_TRUE(await_state(axis, nc_link::state_off));
  // This was 0 while the copy already showed 1, so the status has been carried over on leaving.
  EXPECT_EQ(axis.controller.on, 1);
  EXPECT_EQ(axis.nc_test.link.LinkCommand, 0);
  EXPECT_NE(plc().logged("Axis: NC Test Exclusive Mode OFF"), nullptr);

  application_power.Enable = true;
  EXPECT_EQ(await(application_power), Outcome::done());
}

TEST_F(TestLink, AnActionRequestOutsideTestModeIsAnsweredAndStaysPending) {
  EXPECT_EQ(request_action(axis, actions::controller_on), NcStatus::LinkNotInTestMode);
  // Gives the manager time to carry out the request belatedly, which the next two checks would
  // reveal.
  run_for(100ms);
  EXPECT_EQ(axis.nc_test.link.ActionRequest, 1);
  EXPECT_EQ(axis.controller.on, 0);
}

TEST_F(TestLink, OnceTheCopyIsGivenBackTheToolsRequestsComeFromTheApplicationsStructure) {
  take_over(axis);
  give_back(axis);
  // The answer shows that the manager reads the application's structure again and no longer the
  // copy. The refused request is still pending there when the second take-over begins, and must
  // not hinder it.
  EXPECT_EQ(request_action(axis, actions::controller_on), NcStatus::LinkNotInTestMode);
  KVX10AXIS_typ& copy = take_over(axis);
  EXPECT_EQ(request_action(copy, actions::controller_on), NcStatus::Ok);
}

TEST_F(TestLink, WithoutACopyLeavingStopsTheMovementAndWaitsFourSeconds) {
  make_ready();
  axis.nc_test.NcTestNoCopy = 1;
  axis.nc_test.link.LinkCommand = nc_link::exclusive_on;
  EXPECT_TRUE(await_state(axis, nc_link::state_on));
  // Without a copy the tool and the application share one structure, so the commands below go
  // straight to the axis.
  EXPECT_EQ(axis.nc_test.TestStructure.as<KVX10AXIS_typ>(), &axis);

  // Each round starts a movement, leaves exclusive mode and enters it again for the next. The
  // round without a stop leaves the axis moving when the second begins.
  for (const bool no_stop : {true, false}) {
    SCOPED_TRACE(no_stop ? "without stop" : "with stop");
    auto& move = add(MC_MoveVelocity, {.Velocity = 50, .Acceleration = 100, .Deceleration = 100});
    trigger(move);
    EXPECT_TRUE(run_until([&] { return move.InVelocity; }));
    // Forgets what the start of the movement wrote, so that stops_sent sees only what leaving
    // causes.
    writes.clear();

    axis.nc_test.NcTestNoStop = no_stop ? 1 : 0;
    const host::Duration asked = plc().now();
    axis.nc_test.link.LinkCommand = nc_link::exclusive_off;
    bool stood_when_off = false;
    EXPECT_TRUE(run_until(
        [&] {
          // Sampled before the state is compared, so the last value belongs to the very pass that
          // first sees state_off.
          stood_when_off = axis.movement.state == MovementState::None;
          return axis.nc_test.link.LinkState == nc_link::state_off;
        },
        20s));
    // The wait applies in both rounds. From velocity 50 a deceleration of 100 takes half a second,
    // so a stopped axis stands long before the four seconds are over.
    EXPECT_GE(plc().now() - asked, 4s);
    EXPECT_EQ(stops_sent(), no_stop ? 0U : 1U);
    EXPECT_EQ(stood_when_off, !no_stop);
    axis.nc_test.link.LinkCommand = nc_link::exclusive_on;
    EXPECT_TRUE(await_state(axis, nc_link::state_on));
  }
}

TEST_F(TestLink, AMessageThatTheIdleTaskCannotTakeIsShownAndTheCommandTriedAgain) {
  plc().fail_call("RtkWriteFifo", {.status = 17});
  axis.nc_test.link.LinkCommand = nc_link::exclusive_on;
  // The failed write shows up in the header of the table, not in the axis, and the command is not
  // written again: the manager must repeat it by itself.
  EXPECT_TRUE(run_until([&] { return header().error == NcStatus::LinkMessageRefused; }));
  EXPECT_EQ(header().fifo_status, 17);
  EXPECT_TRUE(await_state(axis, nc_link::state_switching));
}

TEST_F(TestLink, AModulePartAndTheParameterTraceSendTheirRequests) {
  plc();
  const auto allocate = [](NcallocRequest request) {
    void* result = nullptr;
    platform::ncalloc(request.interface_word, request.node_word, request.type, request.code,
                      result);
    return result;
  };
  auto& part = *static_cast<ModuleStructure*>(allocate(
      ncalloc_requests::object(InterfaceKind::SoftwareDrive, 0, 1, NcObjectType::ModulePart, 1)));
  auto& trace = *static_cast<ParTraceGlobal*>(allocate(ncalloc_requests::parameter_trace));

  for (NcLinkArea* area : {&part.link, &trace.link}) {
    for (const auto& [action, result] :
         {std::pair{actions::acknowledge, NcStatus::Ok},
          {NcAction{Subject::CanCyclicData, Action::None}, NcStatus::InvalidSubject}}) {
      *area = {.ActionRequest = 1,
               .ActionSubject = to_underlying(action.subject),
               .ActionCode = to_underlying(action.action),
               .ActionResult = 0xABCD};
      // ActionResult starts as 0xABCD, so an answer that was not written cannot pass for Ok. The
      // refused subject clears its request as well, unlike a request to an axis outside test mode.
      EXPECT_TRUE(run_until([&] { return area->ActionRequest == 0; }));
      EXPECT_EQ(NcStatus{area->ActionResult}, result);
    }
  }
}

TEST_F(TestLink, UntilTheManagerRunsATakeOverEndsAtOnceAndNothingElseIsDone) {
  machine.manager.network_start = host::NetworkStart::OnRequest;
  switch_controller_on();
  run_for(100ms);
  axis.nc_test.link.LinkCommand = nc_link::exclusive_on;
  // The axis reaches state_on although no copy has been put in place, in contrast to the usual
  // path through state_switching.
  EXPECT_TRUE(await_state(axis, nc_link::state_on));
  EXPECT_NE(plc().logged("Axis: NC Test Exclusive Mode ON"), nullptr);
  EXPECT_EQ(object_of(axis).structure, &axis);  // The switch waits for the running manager.

  axis.nc_test.link.LinkCommand = nc_link::exclusive_off;
  axis.nc_test.link.ActionRequest = 1;
  // A second passes with a command and a request pending. Both must keep their values, since
  // neither is handled before the manager runs.
  run_for(1s);
  EXPECT_EQ(axis.nc_test.link.LinkCommand, nc_link::exclusive_off);
  EXPECT_EQ(axis.nc_test.link.LinkState, nc_link::state_on);
  EXPECT_EQ(axis.nc_test.link.ActionRequest, 1);
}

/// Beside the rig's axis, one on a POWERLINK drive that is not there at first.
class AbsentDrive : public TestLink {
 protected:
  KVX10AXIS_typ absent{};

  AbsentDrive() {
    machine.add_axis("Absent", absent).on_powerlink(9);
    machine.powerlink().drive(9).plugged_in = false;
  }
};

TEST_F(AbsentDrive, AnAxisIsSwitchedToItsCopyOnlyOnceItsDriveIsInitialised) {
  switch_controller_on();
  // The rig's own axis shows that the manager is running, so what holds back the other axis can
  // only be its missing drive.
  EXPECT_TRUE(run_until([&] { return axis.network.phase == NetPhase::Running; }, 60s));
  absent.nc_test.link.LinkCommand = nc_link::exclusive_on;
  EXPECT_TRUE(await_state(absent, nc_link::state_switching));
  // The state must last, not just be passed through, as long as the drive is unplugged.
  run_for(2s);
  EXPECT_EQ(absent.nc_test.link.LinkState, nc_link::state_switching);
  EXPECT_EQ(object_of(absent).structure, &absent);

  plc().drive(9).plug_in();
  EXPECT_TRUE(run_until(
      [&] {
        return &tested(absent) != &absent &&
               tested(absent).nc_test.link.LinkState == nc_link::state_on;
      },
      60s));
  EXPECT_EQ(object_of(absent).structure, &tested(absent));
}

/// Eleven axes on a drive each. Ten of them can have a test copy at a time.
class ElevenAxes : public TestLink {
 protected:
  std::array<KVX10AXIS_typ, 10> others{};

  ElevenAxes() {
    for (unsigned i = 0; i < others.size(); ++i) {
      // The rig's axis has node 1, so index 0 becomes Ax2 on drive 2 and index 9 becomes Ax11 on
      // drive 11.
      machine.add_axis("Ax" + std::to_string(i + 2), others[i]).on_software_drive(i + 2);
    }
  }

  // The rig's axis comes first and the last of the others is the eleventh, which the test relies
  // on when it picks from both ends.
  std::vector<KVX10AXIS_typ*> all() {
    std::vector<KVX10AXIS_typ*> axes{&axis};
    for (KVX10AXIS_typ& other : others) axes.push_back(&other);
    return axes;
  }
};

TEST_F(ElevenAxes, ACopyIsFreeAgainOnlyOnceItsAxisHasLeftIt) {
  std::vector<KVX10AXIS_typ*> axes = all();
  KVX10AXIS_typ& eleventh = *axes.back();
  for (KVX10AXIS_typ* each : std::span{axes}.first(10)) take_over(*each);
  eleventh.nc_test.link.LinkCommand = nc_link::exclusive_on;
  EXPECT_TRUE(await_state(eleventh, to_underlying(NcStatus::LinkNoFreeBuffer)));
  EXPECT_EQ(eleventh.nc_test.link.LinkCommand, nc_link::failed);

  // A command that runs keeps the first axis on its copy.
  nc::NcObj& first = object_of(axis);
  KVX10AXIS_typ& first_copy = tested(axis);
  // Set by hand to stand for a running command, and cleared below to let the axis go.
  first.command.busy = true;
  first_copy.nc_test.link.LinkCommand = nc_link::exclusive_off;
  EXPECT_TRUE(await_state(axis, nc_link::state_switching));
  // Replacing the whole area wipes the earlier error from LinkState. Otherwise the wait below
  // would be met at once by the old answer.
  eleventh.nc_test.link = {.LinkCommand = nc_link::exclusive_on};
  EXPECT_TRUE(await_state(eleventh, to_underlying(NcStatus::LinkNoFreeBuffer)));
  EXPECT_EQ(first.structure, &first_copy);

  first.command.busy = false;
  EXPECT_TRUE(await_state(axis, nc_link::state_off));
  eleventh.nc_test.link = {};
  KVX10AXIS_typ& taken = take_over(eleventh);
  // Nine copies are still in use, so the one just left is the only one that the eleventh axis can
  // get.
  EXPECT_EQ(&taken, &first_copy);

  // The set drops duplicates, so eleven entries mean that no two axes work on the same structure.
  std::set<void*> structures;
  for (KVX10AXIS_typ* each : axes) structures.insert(object_of(*each).structure);
  EXPECT_EQ(structures.size(), axes.size());
}

}  // namespace
}  // namespace kvx10::test
