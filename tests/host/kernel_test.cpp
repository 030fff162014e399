/*
 * Checks the emulated operating system on which the controller runs: tasks, task classes, events,
 * queues, locks, memory, the I/O scheduler and the calendar. Tests create objects through the
 * platform calls, let virtual time pass with `run_cycles` or `run_for`, and compare the notes left
 * behind. Nothing runs between these calls, so a task created by a test first gets its turn when
 * time moves on or when the test itself waits. Task class 1 begins every 1 ms and class 2 every 2
 * ms, which is where the expected times come from. A later group has exceptions, deletions and
 * notifications arrive in the scheduler's tick, ahead of the task classes of the same instant.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include <kvx10/arithmetic.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/platform/address_windows.hpp>
#include <kvx10/platform/anchor.hpp>
#include <kvx10/platform/calendar.hpp>
#include <kvx10/platform/io_scheduler.hpp>
#include <kvx10/platform/kernel.hpp>
#include <kvx10/platform/memory.hpp>

namespace kvx10::host {
namespace {

using namespace platform;
using namespace std::chrono_literals;
using testing::ElementsAre;

// Notes are the common record of a test: tasks and programs append to them, and their order is the
// order of execution.
class Kernel : public testing::Test {
 protected:
  TaskId spawn(const char* name, Priority priority, std::function<void()> body) {
    TaskId task{};
    // The platform takes a plain function and one pointer, so the lambda captures nothing and gets
    // the real body through the pointer.
    const auto call = [](void* function) { (*static_cast<std::function<void()>*>(function))(); };
    // The task keeps the address of its body. A deque leaves its elements in place when it grows
    // at the end, so earlier tasks stay valid when more are spawned.
    EXPECT_EQ(RtkCreateTask(name, priority, 0, 0, call, &bodies.emplace_back(body), task), 0);
    return task;
  }

  void note(const std::string& what) { notes.push_back(what); }
  // Appends the virtual time in microseconds: class 1 in its first cycle notes "class1@1000".
  void note_time(const std::string& what) { note(what + '@' + std::to_string(plc.now().count())); }

  // Declared before the controller and therefore destroyed after it, so that tasks still alive at
  // power-off keep their bodies and the notes.
  std::deque<std::function<void()>> bodies;
  std::vector<std::string> notes;
  Controller plc{Machine::bare().add_task_class(TaskClass{2}, 2ms)};
};

TEST_F(Kernel, TasksAndClassesRunByPriorityAtEveryInstant) {
  // Created out of order on purpose: a greater number runs first, and the task classes come
  // between 255 and 100.
  for (const Priority priority : {10, 255, 100}) {
    spawn(std::to_string(priority).c_str(), priority, [this, priority] {
      RtkSleepTaskUsec(2000);
      note_time(std::to_string(priority));
    });
  }
  plc.add_program(TaskClass{2}, [&] { note_time("class2"); });
  plc.add_program(TaskClass{1}, [&] { note_time("class1"); });
  plc.run_cycles(3);
  EXPECT_THAT(notes, ElementsAre("class1@1000", "255@2000", "class1@2000", "class2@2000",
                                 "100@2000", "10@2000", "class1@3000"));
}

TEST_F(Kernel, ACycleRunsSubscribersThenProgramsByPosition) {
  Bound<symbols::cypCreateDynamicProg> create;
  Bound<symbols::cypDeleteDynamicProg> remove;
  create.bind();
  remove.bind();
  const auto append = [](void* log) { static_cast<decltype(notes)*>(log)->push_back("dynamic"); };
  // Created before the other two programs, yet its position puts it behind the application.
  const ProgramId last = create(append, &notes, 1, ProgramPosition::AfterApplication);
  plc.add_program(TaskClass{1}, [&] { note("application"); });
  create(append, &notes, 1, ProgramPosition::BeforeApplication);
  const TaskId task = spawn("subscriber", 2, [&] {
    while (RtkReceiveTaskEvent(1, wait_forever) == 0) note("subscriber");
  });
  Priority priority = 0;
  const auto subscription =
      SubscribeTaskclassYrEvent(1, TaskClassEvent::BeginOfCycle, task, 1, priority);
  // The subscription tells which priority lets the task handle the event before the programs run;
  // the one it was spawned with would be too low.
  RtkSetTaskPriority(task, priority);

  plc.run_cycles();
  EXPECT_EQ(UnsubscribeYrEvent(subscription), 0);
  EXPECT_EQ(remove(last), 0);
  plc.run_cycles();
  // The first four notes are the first cycle. In the second the subscriber and the program after
  // the application are gone, which leaves two.
  EXPECT_THAT(notes, ElementsAre("subscriber", "dynamic", "application", "dynamic", "dynamic",
                                 "application"));
  // The machine has no class 5, so no program is created.
  EXPECT_EQ(create(append, &notes, 5, ProgramPosition::AfterApplication), ProgramId::None);
}

TEST_F(Kernel, ADeletedSubscriberGetsNoMoreEventsAndItsSubscriptionStaysUntilUnsubscribed) {
  const auto subscriber = [&] {
    while (RtkReceiveTaskEvent(1, wait_forever) == 0) note("subscriber");
  };
  const TaskId deleted = spawn("deleted", 2, subscriber);
  const TaskId living = spawn("living", 2, subscriber);
  Priority priority = 0;
  const auto gone =
      SubscribeTaskclassYrEvent(1, TaskClassEvent::BeginOfCycle, deleted, 1, priority);
  SubscribeTaskclassYrEvent(1, TaskClassEvent::BeginOfCycle, living, 1, priority);
  plc.run_cycles();
  ASSERT_EQ(RtkDeleteTask(deleted), 0);
  plc.run_cycles(2);
  // Two notes come from the first cycle with both tasks, then one from each of the two cycles
  // after the deletion.
  EXPECT_THAT(notes, ElementsAre("subscriber", "subscriber", "subscriber", "subscriber"));
  // The subscription outlived its task and can be ended exactly once.
  EXPECT_EQ(UnsubscribeYrEvent(gone), 0);
  EXPECT_EQ(UnsubscribeYrEvent(gone), status::not_found);
}

TEST_F(Kernel, AProgramKnowsItsClassAndMayRemoveItself) {
  Bound<symbols::TcGetCurrentProgramId> current;
  Bound<symbols::cypGetTcNo> class_of;
  current.bind();
  class_of.bind();
  plc.add_program(TaskClass{2}, [&] {
    // The program stays the current one until it returns, so its class can still be asked for
    // after the removal. It doesn't run again at 4 ms or later.
    plc.remove_program(current());
    note(std::to_string(class_of(current())));
  });
  plc.run_for(10ms);
  EXPECT_THAT(notes, ElementsAre("2"));
  // Outside every program there is no current one.
  EXPECT_EQ(current(), ProgramId::None);
}

// Well under a second of processor time; the sanitizers make every instruction several times
// dearer.
#ifdef __SANITIZE_ADDRESS__
constexpr std::clock_t cpu_budget_for_90_s = 5 * CLOCKS_PER_SEC;
#else
constexpr std::clock_t cpu_budget_for_90_s = CLOCKS_PER_SEC;
#endif

TEST_F(Kernel, PollingThroughALongTimeOutIsCheap) {
  bool timed_out = false;
  spawn("poller", 10, [&] {
    while (GetRpsAnchorAddress(0)->tick_counter < 9000) RtkSleepTaskUsec(0);
    timed_out = true;
  });
  const std::clock_t start = std::clock();
  EXPECT_TRUE(plc.run_until([&] { return timed_out; }, 100s));
  // The counter goes up once per 10 ms, so 9000 are reached after 90 s. A sleep of 0 lasts until
  // the next millisecond, which makes about 90 000 wake-ups to get through within the processor
  // time allowed.
  EXPECT_EQ(plc.now(), 90s);
  EXPECT_LT(std::clock() - start, cpu_budget_for_90_s);
}

TEST_F(Kernel, AFifoKeepsOrderRefusesWhenFullAndWakesItsReader) {
  FifoId fifo{};
  // Room for exactly two messages.
  ASSERT_EQ(RtkCreateFifo("fifo", 2 * sizeof(int), fifo), 0);
  // The name alone decides; the different size doesn't make it another queue.
  EXPECT_EQ(RtkCreateFifo("fifo", 4, fifo), status::already_exists);
  spawn("reader", 10, [&] {
    for (int message = 0; RtkReadFifo(fifo, &message, sizeof message, wait_forever) == 0;) {
      note(std::to_string(message));
    }
    note("gone");
  });
  const auto post = [&](int message) { return RtkWriteFifo(fifo, &message, sizeof message); };
  EXPECT_EQ(post(1), 0);
  plc.run_cycles();
  // No task runs between these writes, so the reader can't make room: 2 and 3 fill the queue and 4
  // is refused.
  EXPECT_THAT((std::vector{post(2), post(3), post(4)}), ElementsAre(0, 0, status::full));
  plc.run_cycles();
  // Deleting the queue ends the reader's endless wait with an error, which takes it out of its
  // loop.
  EXPECT_EQ(RtkDeleteFifo(fifo), 0);
  plc.run_cycles();
  EXPECT_THAT(notes, ElementsAre("1", "2", "3", "gone"));
}

TEST_F(Kernel, AWaitOutsideTheTasksLetsThemRun) {
  SemaphoreId semaphore{};
  ASSERT_EQ(RtkCreateSemaphoreEx("semaphore", 0, 1, semaphore), 0);
  // The test isn't a task, so its wait moves virtual time on, here by the 1500 µs of the time-out.
  EXPECT_EQ(RtkAcquireSemaphore(semaphore, 1500), status::timed_out);
  EXPECT_EQ(plc.now(), 1500us);
  plc.add_program(TaskClass{2}, [&] { RtkReleaseSemaphore(semaphore); });
  // The release comes from a program of class 2, which first begins at 2 ms. An endless wait
  // therefore ends only because the tasks run meanwhile.
  EXPECT_EQ(RtkAcquireSemaphore(semaphore, wait_forever), 0);
  EXPECT_EQ(plc.now(), 2ms);
}

TEST_F(Kernel, ACriticalSectionIsRecursiveAndHoldsOthersBack) {
  EXPECT_EQ(RtkEnterCriticalSection(CriticalSectionId::None), status::not_found);
  CriticalSectionId section{};
  ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
  spawn("holder", 20, [&] {
    RtkEnterCriticalSection(section);
    RtkEnterCriticalSection(section);
    // One of two entries is undone, so the section stays held through the sleep and the waiter
    // gets in at 2500.
    RtkLeaveCriticalSection(section);
    RtkSleepTaskUsec(2500);
    RtkLeaveCriticalSection(section);
  });
  spawn("waiter", 10, [&] {
    // Leaving a section that another task holds is an error and must not free it.
    EXPECT_NE(RtkLeaveCriticalSection(section), 0);
    RtkEnterCriticalSection(section);
    note_time("inside");
  });
  plc.run_for(5ms);
  EXPECT_THAT(notes, ElementsAre("inside@2500"));
}

// The sections are looked up in a table of their own, which must refuse the ids of other objects.
TEST_F(Kernel, OnlyALivingCriticalSectionIsEnteredAndAFailedEntryHoldsNothing) {
  FifoId fifo{};
  ASSERT_EQ(RtkCreateFifo("fifo", 4, fifo), 0);
  CriticalSectionId section{};
  ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
  const TaskId task = spawn("task", 10, [] {});
  for (const std::uint32_t id :
       {to_underlying(fifo), to_underlying(task), to_underlying(task) + 1}) {
    EXPECT_EQ(RtkEnterCriticalSection(CriticalSectionId{id}), status::not_found) << id;
    EXPECT_EQ(RtkLeaveCriticalSection(CriticalSectionId{id}), status::not_found) << id;
  }

  // The next entry fails with 77 before it takes the section. Were it held all the same, the other
  // task would block and leave no note.
  plc.fail_call("RtkEnterCriticalSection", {.nth = 1, .times = 1, .status = 77});
  EXPECT_EQ(RtkEnterCriticalSection(section), 77);
  spawn("other", 10, [&] {
    EXPECT_EQ(RtkEnterCriticalSection(section), 0);
    EXPECT_EQ(RtkLeaveCriticalSection(section), 0);
    note("inside");
  });
  plc.run_cycles();
  EXPECT_THAT(notes, ElementsAre("inside"));
}

// Entering a section takes a way of its own while no test watches calls; counting them has to
// leave it.
TEST_F(Kernel, EntriesIntoASectionAreCountedOnceCountingBegins) {
  CriticalSectionId section{};
  ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
  // Entered before counting begins and still held below, so the two counted entries are nested
  // ones. Both ways of entering have to agree on the holder, and this first entry isn't counted.
  ASSERT_EQ(RtkEnterCriticalSection(section), 0);
  plc.count_calls();
  for (int entry = 0; entry < 2; ++entry) {
    ASSERT_EQ(RtkEnterCriticalSection(section), 0);
    ASSERT_EQ(RtkLeaveCriticalSection(section), 0);
  }
  ASSERT_EQ(RtkLeaveCriticalSection(section), 0);
  EXPECT_EQ(plc.calls("RtkEnterCriticalSection"), 2U);
}

// A section is entered through the runtime that no test watches; power-off has to forget it.
TEST(KernelWithoutController, EnteringASectionAfterPowerOffEndsTheProcess) {
  CriticalSectionId section{};
  {
    // Lives only in this block, which is why the test doesn't use the fixture: its controller
    // would last to the end.
    const Controller plc{Machine::bare()};
    ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
    ASSERT_EQ(RtkEnterCriticalSection(section), 0);
  }
  // The statement runs in a child process, so the test survives the end that it expects.
  EXPECT_DEATH(static_cast<void>(RtkEnterCriticalSection(section)), "without a host::Controller");
}

TEST_F(Kernel, DeletingAWaitingTaskUnwindsItAndFreesItsNameAndLocks) {
  CriticalSectionId section{};
  RtkCreateCriticalSection("section", section);
  const auto alive = std::make_shared<int>();
  const auto wait_with_things = [&] {
    // The copy lives on the task's stack. The use count shows whether that stack has been unwound:
    // 2 while the task waits, 1 once it's gone.
    const auto held = alive;
    RtkEnterCriticalSection(section);
    RtkReceiveTaskEvent(1, wait_forever);
  };
  const TaskId task = spawn("task", 10, wait_with_things);
  plc.run_cycles();
  EXPECT_EQ(alive.use_count(), 2);
  EXPECT_EQ(RtkDeleteTask(task), 0);
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(RtkDeleteTask(task), status::not_found);

  // The name of the deleted task is free again.
  spawn("task", 10, wait_with_things);
  spawn("blocked", 5, wait_with_things);
  plc.run_cycles();
  // Spawned after the last cycle, so its body hasn't begun and holds no copy. The count is 3: the
  // test, the waiting task and the one blocked at the section.
  spawn("unstarted", 5, wait_with_things);
  EXPECT_EQ(alive.use_count(), 3);
  plc.restart();
  EXPECT_EQ(alive.use_count(), 1);
  std::uint32_t ident = 0;
  EXPECT_EQ(RtkGetIdent("task", ident), status::not_found);
}

TEST_F(Kernel, ACriticalSectionPassesFromADeletedHolderToEachWaiterInTurn) {
  CriticalSectionId section{};
  ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
  const TaskId holder = spawn("holder", 30, [&] {
    RtkEnterCriticalSection(section);
    RtkEnterCriticalSection(section);  // entered twice, and never left
    RtkReceiveTaskEvent(1, wait_forever);
  });
  const auto waiter = [&](std::string name) {
    // The name is captured by value, because the parameter is gone by the time the task runs.
    return [&, name] {
      RtkEnterCriticalSection(section);
      note_time(name);
      RtkSleepTaskUsec(1000);
      note_time(name + " leaves");
      RtkLeaveCriticalSection(section);
    };
  };
  spawn("first", 20, waiter("first"));
  spawn("second", 10, waiter("second"));
  plc.run_for(2ms);
  EXPECT_THAT(notes, testing::IsEmpty());
  // Gives up both entries of the holder at once, so the first waiter gets in at 2 ms.
  ASSERT_EQ(RtkDeleteTask(holder), 0);
  plc.run_for(5ms);
  // The second waiter wakes with the first, finds the section taken again and waits on.
  EXPECT_THAT(notes,
              ElementsAre("first@2000", "first leaves@3000", "second@3000", "second leaves@4000"));
}

TEST_F(Kernel, PlatformMemoryIsZeroedStartsOnACacheLineAndIsGivenBackWhole) {
  // The controller may hold memory of its own, so the checks compare with this value.
  const std::size_t before = plc.memory_use().bytes;
  // Small blocks first (on the shared pages, or from the heap under the sanitizer), then large
  // ones on pages of their own: one huge page, and several with a short last one.
  // The large block's pages come after the smaller one's were given back, often at its address.
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{100}, std::size_t{1} << 20, (std::size_t{3} << 20) + 5}) {
    void* memory = nullptr;
    ASSERT_EQ(TMP_alloc(size, memory), 0) << size;
    auto* const bytes = static_cast<std::uint8_t*>(memory);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 64, 0U) << size;
    EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size)) << size;
    // Leaves the block dirty, so that a later one at the same place shows whether it has been
    // zeroed.
    std::memset(bytes, 0xA5, size);
    // Counts the bytes asked for, not those rounded up.
    EXPECT_EQ(plc.memory_use().bytes, before + size);
    EXPECT_TRUE(MEM_readable(encode_address(bytes + size - 1), 1)) << size;
#ifdef __SANITIZE_ADDRESS__
    EXPECT_FALSE(MEM_readable(encode_address(bytes + size), 1)) << "behind " << size;
#endif
    EXPECT_EQ(TMP_free(size, memory), 0);
    EXPECT_EQ(TMP_free(size, memory), status::not_found);
    EXPECT_EQ(plc.memory_use().bytes, before);
  }
}

#ifndef __SANITIZE_ADDRESS__
TEST_F(Kernel, SmallBlocksLieInTheOrderTakenAndAFreedOneIsTakenAgainZeroed) {
  void* first = nullptr;
  void* second = nullptr;
  void* third = nullptr;
  ASSERT_EQ(SM_malloc(100, first), 0);
  ASSERT_EQ(SM_malloc(700, second), 0);
  ASSERT_EQ(SM_malloc(64, third), 0);
  // Sizes are rounded up to multiples of 64: 100 takes 128, 700 takes 704, and 64 stays as it is.
  EXPECT_EQ(static_cast<std::uint8_t*>(second), static_cast<std::uint8_t*>(first) + 128);
  EXPECT_EQ(static_cast<std::uint8_t*>(third), static_cast<std::uint8_t*>(second) + 704);

  std::memset(second, 0xA5, 700);
  ASSERT_EQ(SM_free(700, second), 0);
  // The smallest freed block that holds it, all 704 bytes, not new memory behind the rest.
  void* again = nullptr;
  ASSERT_EQ(SM_malloc(200, again), 0);
  EXPECT_EQ(again, second);
  const auto* const bytes = static_cast<const std::uint8_t*>(again);
  EXPECT_EQ(std::count(bytes, bytes + 704, 0), 704);

  void* fourth = nullptr;
  ASSERT_EQ(SM_malloc(64, fourth), 0);
  // Lies behind the third block, not in the 504 bytes that the 200 leave unused: a block taken
  // again isn't split.
  EXPECT_EQ(static_cast<std::uint8_t*>(fourth), static_cast<std::uint8_t*>(third) + 64);
  // The size isn't needed to give a block back; 0 does as well.
  for (void* memory : {first, again, third, fourth}) EXPECT_EQ(SM_free(0, memory), 0);
}

TEST_F(Kernel, ASmallBlockThatGrowsStepByStepStaysInThePlaceThatItLastTook) {
  void* first = nullptr;
  void* answer = nullptr;
  ASSERT_EQ(SM_malloc(100, first), 0);
  // The last block taken, with nothing behind it. This is what lets it grow where it is.
  ASSERT_EQ(SM_malloc(64, answer), 0);
  auto* const place = static_cast<std::uint8_t*>(first) + 128;
  ASSERT_EQ(answer, place);
  // As an answer that is given back and taken anew a little longer each time.
  for (const std::size_t size : {std::size_t{128}, std::size_t{700}, std::size_t{5000}}) {
    // Every round has at least these 64 bytes, and the zero check below finds any that survive.
    std::memset(answer, 0xA5, 64);
    ASSERT_EQ(SM_free(0, answer), 0);
    ASSERT_EQ(SM_malloc(size, answer), 0);
    EXPECT_EQ(answer, place) << size;
    const auto* const bytes = static_cast<const std::uint8_t*>(answer);
    EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size)) << size;
  }
  void* behind = nullptr;
  ASSERT_EQ(SM_malloc(64, behind), 0);
  // 5000 rounds up to 79 times 64, which is 5056.
  EXPECT_EQ(behind, place + 5056);
  for (void* memory : {first, answer, behind}) EXPECT_EQ(SM_free(0, memory), 0);
}
#endif

TEST_F(Kernel, AnExceptionFromAProgramReachesTheCallerAndTheClassGoesOn) {
  int calls = 0;
  plc.add_program(TaskClass{1}, [&] {
    if (++calls == 2) throw std::runtime_error{"second call"};
  });
  // The exception ends the run in the second cycle, and the other three of the five are dropped.
  // Two calls and the three of the next run make 5.
  EXPECT_THROW(plc.run_cycles(5), std::runtime_error);
  plc.run_cycles(3);
  EXPECT_EQ(calls, 5);
}

// Cycles that begin while a program waits count as one; the other classes go on meanwhile.
TEST_F(Kernel, AProgramThatWaitsHoldsBackOnlyItsOwnClass) {
  bool slept = false;
  plc.add_program(TaskClass{1}, [&] {
    note_time("class1");
    // Only the first call sleeps, from 1000 to 3500. The cycles of 2000 and 3000 begin meanwhile
    // and are made up for by the single start at 3500.
    if (!std::exchange(slept, true)) RtkSleepTaskUsec(2500);
  });
  plc.add_program(TaskClass{2}, [&] { note_time("class2"); });
  plc.run_cycles(5);
  EXPECT_THAT(notes, ElementsAre("class1@1000", "class2@2000", "class1@3500", "class1@4000",
                                 "class2@4000", "class1@5000"));
}

/// An I/O notification that calls `start` with `argument` in every tick, from the scheduler.
void notify_every_tick(bool (*start)(void* argument), void* argument) {
  Bound<symbols::imgConsumerAlloc> allocate;
  Bound<symbols::siosSubscribeNotification> subscribe;
  Bound<symbols::siosActivateNotification> activate;
  allocate.bind();
  subscribe.bind();
  activate.bind();
  const IoCallbacks callbacks{.start = start,
                              .ready = [](void*) { return true; },
                              .release_outputs = [](void*) { return true; },
                              .argument = argument};
  NotificationId id{};
  ASSERT_EQ(subscribe(allocate("images"), NotificationMode::EveryTick, callbacks, id), 0);
  // Subscribing alone brings no calls; they start with this one.
  activate(id);
}

/// Counts the ticks in `ticks` and throws at the fourth, before the task classes' timers of that
/// instant.
void throw_at_fourth_tick(int& ticks) {
  notify_every_tick(
      [](void* count) {
        // Throws at exactly the fourth tick, so the later ones are counted as usual.
        if (++*static_cast<int*>(count) == 4) throw std::runtime_error{"fourth tick"};
        return true;
      },
      &ticks);
}

// The instant's exception leaves through the run, never through the wait of a program: a
// program that sleeps through it goes on after its sleep.
TEST_F(Kernel, AnExceptionFromATickReachesTheCallerAndTheTicksAndAWaitingProgramGoOn) {
  int ticks = 0;
  throw_at_fourth_tick(ticks);
  int cycles = 0;
  plc.add_program(TaskClass{1}, [&] {
    if (++cycles != 3) return;
    // Sleeps from 3000 to 4500 and so is still waiting when the tick at 4000 throws.
    RtkSleepTaskUsec(1500);
    note_time("woke");
  });
  EXPECT_THROW(plc.run_cycles(5), std::runtime_error);
  // Time stops at the instant of the exception and isn't set back.
  EXPECT_EQ(plc.now(), 4ms);
  EXPECT_EQ(cycles, 3);
  plc.run_cycles(2);
  EXPECT_EQ(ticks, 6);
  // The cycle due at 4000 starts at 4500 when the program is done with the third; 5000 and 6000
  // bring the fifth and the sixth.
  EXPECT_EQ(cycles, 6);
  EXPECT_THAT(notes, ElementsAre("woke@4500"));
}

// The timers that the exception kept from firing fire when the run goes on, at their instant,
// also when no task sleeps through it.
TEST_F(Kernel, TheTimersThatATicksExceptionPassedFireWhenTheRunGoesOn) {
  int ticks = 0;
  throw_at_fourth_tick(ticks);
  plc.add_program(TaskClass{1}, [&] { note_time("class1"); });
  EXPECT_THROW(plc.run_cycles(5), std::runtime_error);
  // Two further cycles after 4 ms, yet three notes: the first is the one still due at 4000.
  plc.run_cycles(2);
  EXPECT_EQ(ticks, 6);
  EXPECT_THAT(notes, ElementsAre("class1@1000", "class1@2000", "class1@3000", "class1@4000",
                                 "class1@5000", "class1@6000"));
}

// Whether a class's task began the instant itself or not, a program that blocks waits as any
// task does: for the holder of a section, and up to its deadline.
TEST_F(Kernel, AProgramBlocksAsAnyTaskAfterItsClassBeganTheInstant) {
  CriticalSectionId section{};
  ASSERT_EQ(RtkCreateCriticalSection("section", section), 0);
  SemaphoreId semaphore{};
  ASSERT_EQ(RtkCreateSemaphoreEx("semaphore", 0, 1, semaphore), 0);
  // Holds the section from 1000 to 2500, so the program that wants it at 2000 has to wait 500 µs.
  spawn("holder", 255, [&] {
    RtkSleepTaskUsec(1000);
    RtkEnterCriticalSection(section);
    RtkSleepTaskUsec(1500);
    RtkLeaveCriticalSection(section);
  });
  plc.add_program(TaskClass{1}, [&] {
    note_time("class1");
    if (plc.now() == 2ms) {
      RtkEnterCriticalSection(section);
      note_time("inside");
      RtkLeaveCriticalSection(section);
    } else if (plc.now() == 3ms) {
      // Nobody releases this semaphore, so the wait lasts its full 300 µs and ends at 3300.
      EXPECT_EQ(RtkAcquireSemaphore(semaphore, 300), status::timed_out);
      note_time("timed out");
    }
  });
  plc.run_cycles(4);
  EXPECT_THAT(notes, ElementsAre("class1@1000", "class1@2000", "inside@2500", "class1@3000",
                                 "timed out@3300", "class1@4000"));
}

// A tick may delete a waiting task, also the one that waited last, after the classes' tasks: no
// instant is begun on the stack of a task that a tick could delete.
TEST_F(Kernel, ATickMayDeleteTheTaskThatWaitedLast) {
  struct Deleter {
    TaskId task{};
    int ticks = 0;
    // Starts as a failure, so the check also catches a deletion that never took place.
    Status deleted = status::not_found;
  } deleter;
  notify_every_tick(
      [](void* argument) {
        auto& self = *static_cast<Deleter*>(argument);
        if (++self.ticks == 3) self.deleted = RtkDeleteTask(self.task);
        return true;
      },
      &deleter);
  const auto alive = std::make_shared<int>();
  // The subscription above already has the address of `deleter`, but no tick comes before the
  // first cycle, so the task can be filled in here.
  deleter.task = spawn("sleeper", 1, [&] {
    const auto held = alive;
    for (;;) {
      RtkSleepTaskUsec(0);
      note_time("sleeper");
    }
  });
  plc.add_program(TaskClass{1}, [] {});
  plc.run_cycles(4);
  EXPECT_EQ(deleter.deleted, status::ok);
  EXPECT_EQ(alive.use_count(), 1);
  std::uint32_t ident = 0;
  EXPECT_EQ(RtkGetIdent("sleeper", ident), status::not_found);
  EXPECT_EQ(deleter.ticks, 4);
  // The tick at 3000 comes before the sleeper's own wake-up, so there is no third note.
  EXPECT_THAT(notes, ElementsAre("sleeper@1000", "sleeper@2000"));
}

// Among tasks of one priority the one that became ready first runs first, also when the class's
// task began the instant itself and is ready with it.
TEST_F(Kernel, ATaskOfTheClassesPriorityThatBecameReadyFirstRunsFirst) {
  const TaskId task = spawn("subscriber", 2, [&] {
    while (RtkReceiveTaskEvent(1, wait_forever) == 0) note_time("subscriber");
  });
  Priority priority = 0;
  SubscribeTaskclassYrEvent(1, TaskClassEvent::BeginOfCycle, task, 1, priority);
  Bound<symbols::TcInfoGetCyclicPriority> class_priority;
  class_priority.bind();
  // Uses the priority of the class itself, not the one that the subscription returned, to bring
  // about the tie.
  RtkSetTaskPriority(task, class_priority(TaskClassHandle{1}));
  plc.add_program(TaskClass{1}, [&] { note_time("program"); });
  plc.run_cycles(3);
  EXPECT_THAT(notes, ElementsAre("subscriber@1000", "program@1000", "subscriber@2000",
                                 "program@2000", "subscriber@3000", "program@3000"));
}

TEST_F(Kernel, TheIoSchedulerNotifiesInEveryTickWhileItsListenerIsReady) {
  Bound<symbols::imgConsumerAlloc> allocate;
  Bound<symbols::siosSubscribeNotification> subscribe;
  Bound<symbols::siosActivateNotification> activate;
  allocate.bind();
  subscribe.bind();
  activate.bind();
  int starts = 0;
  const IoCallbacks callbacks{.start = [](void* count) { return ++*static_cast<int*>(count) > 0; },
                              .ready = [](void* count) { return *static_cast<int*>(count) < 3; },
                              .release_outputs = [](void*) { return true; },
                              .argument = &starts};
  NotificationId id{};
  ASSERT_EQ(subscribe(allocate("images"), NotificationMode::EveryTick, callbacks, id), 0);
  // Not activated yet, so these cycles add nothing to the count.
  plc.run_cycles(2);
  activate(id);
  plc.run_cycles(2);
  EXPECT_EQ(starts, 2);
  plc.run_cycles(5);
  // One more start makes it 3; for the other four cycles the listener isn't ready.
  EXPECT_EQ(starts, 3);
}

// The notifications come from the scheduler's tick, outside every task and program, also when a
// class's task began the tick's instant.
TEST_F(Kernel, TheIoSchedulerNotifiesOutsideThePrograms) {
  struct Listener {
    // The callback captures nothing, so the bound function travels with the list in the argument.
    Bound<symbols::TcGetCurrentProgramId> current;
    std::vector<ProgramId> programs;
  } listener;
  listener.current.bind();
  notify_every_tick(
      [](void* argument) {
        auto& self = *static_cast<Listener*>(argument);
        self.programs.push_back(self.current());
        return true;
      },
      &listener);
  plc.add_program(TaskClass{1}, [] {});
  plc.run_cycles(3);
  EXPECT_THAT(listener.programs, ElementsAre(ProgramId::None, ProgramId::None, ProgramId::None));
}

TEST_F(Kernel, TheCalendarFollowsVirtualTime) {
  Bound<symbols::siosClockGetTime> clock;
  Bound<symbols::DTStructure_TO_DT> to_seconds;
  clock.bind();
  to_seconds.bind();
  // The calendar starts at 8:00:00 on 1 March 2024; 61 234 ms later it's 8:01:01 and 234 ms.
  plc.run_for(61'234ms);
  DTStructure now;
  ClockTime time;
  RtkGetRealTimeClock(now);
  clock(time);
  EXPECT_THAT((std::vector<int>{now.year, now.month, now.day, now.hour, now.minute, now.second,
                                now.millisecond}),
              ElementsAre(2024, 3, 1, 8, 1, 1, 234));
  EXPECT_EQ(time.seconds, 1'709'280'061U);
  EXPECT_EQ(time.nanoseconds, 234'000'000U);
  // The conversion gives whole seconds and drops the 234 ms.
  EXPECT_EQ(to_seconds(now), time.seconds);
}

TEST_F(Kernel, TheChosenCallsFailAndHiddenSymbolsAreMissed) {
  // Calls 2 and 3 fail, the first and the fourth succeed. A failed call takes no memory, which
  // leaves 200 bytes in use.
  plc.fail_call("SM_malloc", {.nth = 2, .times = 2, .status = 77});
  std::vector<Status> results;
  for (void* memory = nullptr; results.size() < 4;) results.push_back(SM_malloc(100, memory));
  EXPECT_THAT(results, ElementsAre(0, 77, 77, 0));
  EXPECT_EQ(plc.memory_use().bytes, 200U);

  plc.hide_symbol(symbols::siosGetTimeUsec.name);
  Bound<symbols::siosGetTimeUsec> time;
  // The symbol is hidden before the binding, which therefore fails and leaves the object empty.
  EXPECT_NE(time.bind(), 0);
  EXPECT_FALSE(time);
}

}  // namespace
}  // namespace kvx10::host
