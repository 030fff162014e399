/*
 * Tests the run that blocks share: giving back locks, the outputs shown, and the ways of ending.
 * The first part checks at compile time that an instance has the members its kind names. The
 * second plays table rows: for each call `run` applies an event, `call_once` hands the instance
 * and its kind to `run_block`, which calls back into `work` for the scripted answer, and `expect`
 * compares what the instance shows. The last part makes the same call once through
 * `keeps_watching` and once in full and compares the two instances.
 */
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bare_axes.hpp"

namespace kvx10::mc {
namespace {

// The contract between a kind and its instance is checked at compile time.

struct Keyed {
  std::uint8_t State{}, ListKey{}, CyclicKey{};
  bool Execute{}, Busy{}, Error{};
};
// The fit is checked in both directions: two keys need two locks in the kind, and a third lock
// needs a third key. So a key added without its lock is found by the compiler, not by a lock that
// stays held.
static_assert(FitsKind<Keyed, BlockKind<ListLock, CyclicLock>>);
static_assert(!FitsKind<Keyed, BlockKind<ListLock>>, "a key that the kind does not name");
static_assert(!FitsKind<Keyed, BlockKind<ListLock, CyclicLock, ReceiveLock>>,
              "a lock whose key the instance lacks");

struct NewKey {
  std::uint8_t State{}, ListKey{}, SpareKey{};
  bool Execute{}, Busy{}, Error{};
};
static_assert(!FitsKind<NewKey, BlockKind<ListLock>>, "a key that no lock keeps");

// `ReadyLatch` has no output `Ready` beside it, so it fits only where the kind names it.
// `InTorqueLatch` needs no mention, as `InTorque` is a member of the instance, and the done and
// aborted latches are accepted although this instance has neither `Done` nor `CommandAborted`.
struct Latches {
  std::uint8_t State{};
  bool Execute{}, Busy{}, Error{}, InTorque{};
  bool DoneLatch{}, ErrorLatch{}, AbortedLatch{}, InTorqueLatch{}, ReadyLatch{};
};
static_assert(FitsKind<Latches, BlockKind<OwnLatch<"ReadyLatch">>>);
static_assert(!FitsKind<Latches, BlockKind<>>, "a latch of its own that the kind does not name");

struct MisspeltLatch {
  std::uint8_t State{};
  bool Enable{}, Active{}, Busy{}, Error{};
  bool ActveLatch{};
};
static_assert(!FitsKind<MisspeltLatch, BlockKind<>>);

// An array has to count as one member. `Name` is 0, `reserved` 1, `ListKey` 2, `Axis` 3 and
// `Execute` 4; counted by elements, the 14 characters alone would push the other names and indices
// out of step.
struct WithArrays {
  char Name[14]{};
  std::uint8_t reserved[3]{}, ListKey{};
  AxisRef Axis;
  bool Execute{};
};
static_assert(reflection::member_names<WithArrays>[1] == "reserved");
static_assert(reflection::index_of<WithArrays>("ListKey") == 2);
static_assert(reflection::member_names<WithArrays>.size() == 5);

// One skeleton for every block: a table of small instances, kinds and calls.

enum class State : std::uint8_t { Idle = 0, Work = 1, Finished = 4, Aborted = 5 };
// Lies outside the enumerators of `State`, which end at 5, so a failed instance cannot be mistaken
// for one in a state of its own.
constexpr std::uint8_t failed = 255;

/// What the working state answers in a call; once in a call, after which it waits.
enum class Answer : std::uint8_t { Wait, Chain, Done, Fail, Abort, Restart, Idle };

/// Something that happens to the axis before a call.
enum class Event : std::uint8_t { None, LoseDrive, ChangeAxis, FinishInit };

// The defaults describe an instance at rest, so a table row names just what differs: an entry that
// leaves out `.locked` or `.runs` asserts that no lock is held and that no state ran.
struct Shows {
  bool busy = false;
  bool done = false;  ///< `Done` of an `Execute` block, `Valid` of an `Enable` block.
  bool error = false;
  bool aborted = false;
  std::uint8_t state = 0;
  bool locked = false;  ///< The list or the cyclic data are still held.
  int runs = 0;         ///< How often the block's states ran.
};

struct Call {
  bool input;
  Answer answer;
  Shows shows;
  Event event = Event::None;
};

using Kind = BlockKind<ListLock, CyclicLock>;

constexpr Kind plain{
    .id = FbId::MoveAbsolute, .finished = State::Finished, .aborted = State::Aborted};

struct Row {
  std::string_view name;
  Kind kind;
  std::vector<Call> calls;
  bool enable = false;  ///< Runs the `Enable` instance.
  bool no_axis = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

struct ExecuteFb {
  AxisRef Axis;
  ErrorCode ErrorID{};
  AxisRef StoredAxis;
  ErrorCode InternalErrorID{};
  std::uint8_t State{}, ListKey{}, CyclicKey{};
  bool Execute{};
  bool Done{}, Busy{}, CommandAborted{}, Error{};
  bool LastExecute{}, DoneLatch{}, ErrorLatch{}, AbortedLatch{};
};

struct EnableFb {
  AxisRef Axis;
  ErrorCode ErrorID{};
  AxisRef StoredAxis;
  std::uint8_t State{}, ListKey{}, CyclicKey{};
  bool Enable{};
  bool Valid{}, Busy{}, Error{};
  bool ValidLatch{}, ErrorLatch{};
};

// Differs from the errors the skeleton reports itself, such as `CommunicationLost` and
// `AxisChanged`, so a test can tell whose error it sees.
constexpr ErrorCode block_error = ErrorCode::DriveError;

// A later call in the working state runs one state. The call that starts a block shows two runs:
// idle, which takes the locks, and the working state after it in the same call.
constexpr Shows working{.busy = true, .state = 1, .locked = true, .runs = 1};
constexpr Shows resting{};

// The counts follow the passes through `work`. A restart runs the working state, idle and the
// working state again: 3. A chain under `.passes = 3` runs idle once and the working state twice,
// then the call ends. A lost drive gives 1 run when the network is checked after the states and 0
// when before. In the row for a new edge after done, the edge falls in the call that still shows
// `done`, and the next call starts afresh.
const Row rows[] = {
    {"DoneStaysWhileExecuteDoes",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Done, {.done = true, .state = 4, .runs = 1}},
      {true, Answer::Wait, {.done = true, .state = 4}},
      {false, Answer::Wait, resting}}},
    {"ExecuteThatFellEarlyShowsDoneForOneCall",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, working},
      {false, Answer::Done, {.done = true, .state = 4, .runs = 1}},
      {false, Answer::Wait, resting}}},
    {"AnErrorStaysUntilExecuteFalls",
     plain,
     {{true, Answer::Fail, {.error = true, .state = failed, .runs = 2}},
      {true, Answer::Wait, {.error = true, .state = failed}},
      {false, Answer::Wait, resting}}},
    {"ANewEdgeLeavesAnErrorStanding",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, working},
      {true, Answer::Fail, {.error = true, .state = failed, .runs = 1}},
      {true, Answer::Wait, {.error = true, .state = failed}}}},
    {"ANewEdgeEndsAnErrorWhereTheKindSaysSo",
     {.id = FbId::MoveAbsolute, .finished = State::Finished, .edge_ends_error = true},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, working},
      {true, Answer::Fail, {.error = true, .state = failed, .runs = 1}},
      {true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}}}},
    {"ANewEdgeAfterDoneRestarts",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, working},
      {true, Answer::Done, {.done = true, .state = 4, .runs = 1}},
      {true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}}}},
    {"AnAbortShowsCommandAborted",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Abort, {.aborted = true, .state = 5, .runs = 1}},
      {true, Answer::Wait, {.aborted = true, .state = 5}},
      {false, Answer::Wait, resting}}},
    {"AnAbortWithoutAStateOfItsOwnEndsInTheFinishedOne",
     {.id = FbId::MoveAbsolute, .finished = State::Finished},
     {{true, Answer::Abort, {.aborted = true, .state = 4, .runs = 2}}}},
    {"ARestartGivesBackAndTakesAfresh",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Restart, {.busy = true, .state = 1, .locked = true, .runs = 3}}}},
    {"IdleEndsWithNothingToShow",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Idle, {.runs = 1}}}},
    {"PassesBoundTheStatesThatRunInACall",
     {.id = FbId::MoveAbsolute, .passes = 3},
     {{true, Answer::Chain, {.busy = true, .state = 1, .locked = true, .runs = 3}}}},
    {"ALostDriveFailsTheBlockAfterItsStates",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Wait, {.error = true, .state = failed, .runs = 1}, Event::LoseDrive}}},
    {"ALostDriveFailsTheBlockBeforeItsStates",
     {.id = FbId::MoveAbsolute, .network = NetworkCheck::Before},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Wait, {.error = true, .state = failed}, Event::LoseDrive}}},
    {"ALostDriveIsTheBlocksOwnBusinessWhereTheKindSaysSo",
     {.id = FbId::MoveAbsolute, .network = NetworkCheck::Never},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Wait, working, Event::LoseDrive}}},
    {"AStartWaitsForTheAxisToBeInitialised",
     {.id = FbId::MoveAbsolute, .awaits_init = true},
     {{true, Answer::Wait, {.busy = true}},
      {true,
       Answer::Wait,
       {.busy = true, .state = 1, .locked = true, .runs = 2},
       Event::FinishInit}}},
    {"AnotherAxisFailsAWatchingBlock",
     {.id = FbId::MoveAbsolute, .watches_axis = true},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Wait, {.error = true, .state = failed}, Event::ChangeAxis}}},
    {"AnotherAxisIsNoticedByTheBlockItselfOtherwise",
     plain,
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {true, Answer::Wait, working, Event::ChangeAxis}}},
    {"WithoutAnAxisTheBlockFailsAtOnce",
     plain,
     {{true, Answer::Wait, {.error = true, .state = failed}}},
     false,
     true},
    {"EnableFallingEndsTheBlockAtOnceWhereTheKindSaysSo",
     {.id = FbId::ReadActualTorque, .ends_with_enable = true},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, resting}},
     true},
    {"EnableFallingIsTheBlocksOwnBusinessOtherwise",
     {.id = FbId::ReadActualTorque},
     {{true, Answer::Wait, {.busy = true, .state = 1, .locked = true, .runs = 2}},
      {false, Answer::Wait, working},
      {false, Answer::Idle, {.runs = 1}}},
     true},
    {"AnEnableBlockHoldsItsErrorWhileEnabled",
     {.id = FbId::ReadActualTorque, .ends_with_enable = true},
     {{true, Answer::Fail, {.error = true, .state = failed, .runs = 2}},
      {true, Answer::Wait, {.error = true, .state = failed}},
      {false, Answer::Wait, resting}},
     true},
};

struct SkeletonRig : BareTest {
  SkeletonRig() {
    bind_library();
    axis.init.done = true;
    axis.set_state(McAxisState::StandStill);
  }

  /// The working state's answer in this call, and how often the states ran.
  Answer answer = Answer::Wait;
  bool answered = false;
  int runs = 0;

  // Plays the part of a block's own states. Idle takes both locks and moves on in the same call;
  // the working state gives the scripted answer. Nothing here unlocks: giving back is left to the
  // skeleton, which is what `locked` and the key checks observe.
  Step work(auto& fb, McObj& on) {
    ++runs;
    if (State{fb.State} == State::Idle) {
      EXPECT_TRUE(lockMcObjParArray(on, fb.ListKey));
      EXPECT_TRUE(lockCyclData(on, fb.CyclicKey));
      return go_to(State::Work);
    }
    // Without this, `Restart` would restart again on its second visit, after idle has run, and go
    // on until the passes are used up. With it the second visit waits and the call ends with 3
    // runs.
    if (std::exchange(answered, true)) return stay();
    switch (answer) {
      case Answer::Wait: return stay();
      case Answer::Chain: answered = false; return go_to(State::Work);
      case Answer::Done: return done();
      case Answer::Fail: return fail(block_error);
      case Answer::Abort: return aborted();
      case Answer::Restart: return restart();
      case Answer::Idle: return idle();
    }
    return stay();
  }

  // Takes the input by reference, because changing the axis means rewriting the block's `Axis`
  // while `StoredAxis` is left as it was. Losing the drive and finishing the initialisation change
  // the axis itself, so they last beyond this call.
  void happen(Event event, AxisRef& input) {
    switch (event) {
      case Event::None: break;
      case Event::LoseDrive:
        drives[0].app.network.initialised = 0;
        axis.set_state(McAxisState::StandStill);
        break;
      case Event::ChangeAxis: input = &drives[1].app; break;
      case Event::FinishInit: axis.init.done = true; break;
    }
  }

  [[nodiscard]] bool locked() const {
    return axis.list.lock.is_held() || axis.channel->locks.cyclic_data.is_held();
  }

  template <class Fb>
  void run(const Row& row) {
    Fb fb;
    if (!row.no_axis) fb.Axis = &drives[0].app;
    for (std::size_t index = 0; index < row.calls.size(); ++index) {
      const Call& call = row.calls[index];
      SCOPED_TRACE(testing::Message() << "call " << index);
      happen(call.event, fb.Axis);
      call_once(fb, row.kind, call.answer, call.input);
      expect(fb, call.shows);
    }
    // Whatever the row left behind, a last call with the input off must bring the instance to
    // rest. A row that ends while working needs the answer `Idle` for this; one that ended failed
    // or done needs just the fallen input.
    SCOPED_TRACE("at the end");
    call_once(fb, row.kind, Answer::Idle, false);
    EXPECT_EQ(fb.State, 0);
    EXPECT_FALSE(locked());
  }

  // An empty `input` leaves `Execute` or `Enable` as the call before set it, so a second call
  // makes no edge. The answer, its mark and the count are set anew before the run, since `work`
  // changes the last two.
  template <class Fb>
  void call_once(Fb& fb, const Kind& kind, Answer now, std::optional<bool> input = {}) {
    if (input) {
      if constexpr (requires { fb.Execute; }) {
        fb.Execute = *input;
      } else {
        fb.Enable = *input;
      }
    }
    answer = now;
    answered = false;
    runs = 0;
    run_block(fb, kind, [this](Fb& instance, McObj& on) { return work(instance, on); });
  }

  template <class Fb>
  void expect(const Fb& fb, const Shows& shows) {
    EXPECT_EQ(fb.Busy, shows.busy);
    EXPECT_EQ(fb.Error, shows.error);
    EXPECT_EQ(fb.ErrorID != ErrorCode::None, shows.error);
    EXPECT_EQ(fb.State, shows.state);
    EXPECT_EQ(locked(), shows.locked);
    // Keys and locks have to agree: with nothing held both keys must be 0, and while a lock is
    // held at least one must not be.
    EXPECT_EQ(fb.ListKey == 0 && fb.CyclicKey == 0, !shows.locked) << "a key outlived its lock";
    EXPECT_EQ(runs, shows.runs);
    if constexpr (requires { fb.Done; }) {
      EXPECT_EQ(fb.Done, shows.done);
      EXPECT_EQ(fb.CommandAborted, shows.aborted);
    } else {
      EXPECT_EQ(fb.Valid, shows.done);
    }
  }
};

struct Skeleton : SkeletonRig, testing::WithParamInterface<Row> {};

TEST_P(Skeleton, Runs) {
  // Undoes the constructor's setting for a kind that awaits the initialisation, whose row later
  // finishes it by an event.
  axis.init.done = !GetParam().kind.awaits_init;
  if (GetParam().enable) {
    run<EnableFb>(GetParam());
  } else {
    run<ExecuteFb>(GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Skeleton, testing::ValuesIn(rows),
                         [](const auto& row) { return std::string{row.param.name}; });

struct SkeletonErrors : SkeletonRig {};

TEST_F(SkeletonErrors, EachWayOfFailingShowsItsOwn) {
  // Each run uses a new instance on the same axis. That works because a failed block has given its
  // locks back; otherwise the next instance could not take them in idle, and the expectations in
  // `work` would fail.
  const auto error_after = [&](Event event, const Kind& kind, Answer second) {
    ExecuteFb fb{.Axis = &drives[0].app};
    call_once(fb, kind, Answer::Wait, true);
    happen(event, fb.Axis);
    call_once(fb, kind, second);
    return fb.ErrorID;
  };
  EXPECT_EQ(error_after(Event::None, plain, Answer::Fail), block_error);
  EXPECT_EQ(error_after(Event::LoseDrive, plain, Answer::Wait), ErrorCode::CommunicationLost);
  // The runs share the axis, so the flag cleared by the lost drive must be restored, or the next
  // block could fail for the lost drive before its axis changes.
  drives[0].app.network.initialised = 1;
  constexpr Kind watching{.id = FbId::MoveAbsolute, .watches_axis = true};
  EXPECT_EQ(error_after(Event::ChangeAxis, watching, Answer::Wait), ErrorCode::AxisChanged);

  ExecuteFb without_axis;
  call_once(without_axis, plain, Answer::Wait, true);
  EXPECT_EQ(without_axis.ErrorID, ErrorCode::AxisInvalid);
}

struct Reader {
  AxisRef Axis;
  ErrorCode ErrorID{};
  AxisRef StoredAxis;
  std::uint8_t State{}, MessageKey{};
  bool Execute{}, Busy{}, Error{};
};

TEST_F(SkeletonErrors, ALockOfTheLibrarysOwnRecordsIsGivenBackToo) {
  Reader fb{.Axis = &drives[0].app, .Execute = true};
  constexpr BlockKind<MessageLock> kind{.id = FbId::QxReadAxisError};
  McList& list = *the_library.p_mc_list;

  run_block(fb, kind, [&](Reader&, McObj&) {
    EXPECT_TRUE(lockMcObjMsgRecord(list, fb.MessageKey));
    return fail(block_error);
  });
  EXPECT_TRUE(fb.Error);
  EXPECT_EQ(fb.MessageKey, 0);
  EXPECT_FALSE(list.message.lock.is_held());
}

struct Shifter {
  AxisRef Axis;
  ErrorCode ErrorID{};
  AxisRef StoredAxis;
  std::uint8_t State{}, ShiftKey{};
  bool Execute{}, Busy{}, Error{};
};

TEST_F(SkeletonErrors, AShiftLockEndsTheShiftOfTheBlocksType) {
  Shifter fb{.Axis = &drives[0].app, .Execute = true};
  constexpr BlockKind<ShiftLock<"ShiftKey">> kind{.id = FbId::QxPhasing};
  run_block(fb, kind, [&](Shifter&, McObj& on) {
    // The lock is taken under the block's type, `kind.id`. Giving it back does more than free it:
    // the mode set here to 1 must be 0 again after the abort, so no shift stays active without a
    // block behind it.
    EXPECT_TRUE(lockShiftFB(on, fb.ShiftKey, kind.id));
    on.phase_shift.mode = 1;
    return aborted();
  });
  EXPECT_FALSE(axis.phase_shift.lock.is_held());
  EXPECT_EQ(axis.phase_shift.mode, 0);
  EXPECT_EQ(fb.ShiftKey, 0);
}

// A call that only watches is made by `keeps_watching` alone, and every other call as by the full
// skeleton: whatever happened before it, both leave the instance alike.

/// Before the compared call.
enum class Change : std::uint8_t {
  None,
  LoseDrive,
  ChangeAxis,
  StructureNamesAnotherObject,
  StructureNamesNoObject,
  InputFalls,
  StateEnds,
  Finish,
};

struct Watching : SkeletonRig, testing::WithParamInterface<Change> {
  static constexpr BlockKind<> kind{
      .id = FbId::ReadActualPosition, .network = NetworkCheck::Before, .ends_with_enable = true};

  struct Fb {
    AxisRef Axis;
    ErrorCode ErrorID{};
    AxisRef StoredAxis;
    ErrorCode InternalErrorID{};
    std::uint8_t State{};
    bool Enable{};
    bool Valid{}, Busy{}, Error{};
    bool ErrorLatch{};

    friend bool operator==(const Fb&, const Fb&) = default;
  };

  bool finishes = false;  ///< The working state ends the block in this call.

  // The working state of the full call. `watch` below must leave the same traces in the instance:
  // `Valid` set and nothing else.
  Step pass(Fb& fb, McObj&) {
    if (is_in(fb, State::Idle)) return go_to(State::Work);
    if (finishes) return fail(block_error);
    fb.Valid = true;
    return stay();
  }

  // False hands the call to the full skeleton, so it has to be answered before anything in the
  // instance is changed.
  bool watch(Fb& fb, const McObj&, const KVX10AXIS_typ&) {
    if (finishes) return false;
    fb.Valid = true;
    return true;
  }

  void run_in_full(Fb& fb) {
    run_block(fb, kind, [this](Fb& instance, McObj& on) { return pass(instance, on); });
  }

  /// Whether the call only watched.
  bool call(Fb& fb) {
    const auto watcher = [this](Fb& instance, const McObj& on, const KVX10AXIS_typ& structure) {
      return watch(instance, on, structure);
    };
    if (keeps_watching(fb, kind, State::Work, watcher)) return true;
    run_in_full(fb);
    return false;
  }

  void change(Fb& fb, Change what) {
    switch (what) {
      case Change::None: break;
      case Change::LoseDrive: happen(Event::LoseDrive, fb.Axis); break;
      case Change::ChangeAxis: happen(Event::ChangeAxis, fb.Axis); break;
      case Change::StructureNamesAnotherObject: drives[0].app.nc_object = &drives[1].object; break;
      case Change::StructureNamesNoObject:
        drives[0].app.nc_object = Ptr32<NcObj>::from_word(0x00012345);
        break;
      case Change::InputFalls: fb.Enable = false; break;
      case Change::StateEnds: fb.State = failed; break;
      case Change::Finish: finishes = true; break;
    }
  }
};

TEST_P(Watching, ACallThatOnlyWatchesLeavesTheInstanceAsTheFullCallDoes) {
  Fb watched{.Axis = &drives[0].app, .Enable = true};
  run_in_full(watched);
  run_in_full(watched);
  ASSERT_TRUE(watched.Busy && watched.Valid && is_in(watched, State::Work));

  Fb full = watched;
  // Made once for each instance. The changes to the drives are shared and give the same result
  // when made twice; those to the instance have to be made in both.
  change(watched, GetParam());
  change(full, GetParam());
  const bool only_watched = call(watched);
  run_in_full(full);
  // Watching alone is allowed just when nothing changed. This also catches a `keeps_watching` that
  // refuses too much: the two instances would still be equal, but the short way would never be
  // taken.
  EXPECT_EQ(only_watched, GetParam() == Change::None);
  EXPECT_TRUE(watched == full) << "error " << to_underlying(watched.ErrorID) << " against "
                               << to_underlying(full.ErrorID);
}

// The names are indexed by the value of `Change`, so their order and number must follow the
// enumerators; a new enumerator needs its name at the same place here.
std::string name_of(const testing::TestParamInfo<Change>& change) {
  constexpr std::string_view names[] = {"Nothing",  "LoseDrive",  "ChangeAxis", "AnotherObject",
                                        "NoObject", "InputFalls", "StateEnds",  "Finish"};
  return std::string{names[static_cast<int>(change.param)]};
}

INSTANTIATE_TEST_SUITE_P(Changes, Watching,
                         testing::Values(Change::None, Change::LoseDrive, Change::ChangeAxis,
                                         Change::StructureNamesAnotherObject,
                                         Change::StructureNamesNoObject, Change::InputFalls,
                                         Change::StateEnds, Change::Finish),
                         name_of);

}  // namespace
}  // namespace kvx10::mc
