/*
 * Checks the order in which the drive's cyclic list calls its functions, and that the list stays
 * intact when they change it. Each task owns the list element it is entered with and adds its
 * letter to a shared string when called. `run_cycle` executes the list once and takes that string,
 * so each result shows a single cycle.
 */
#include "runtime/cyclic_list.hpp"

#include "support/drive_bench.hpp"

namespace kvx10::test {
namespace {

class CyclicList : public testing::Test {
 protected:
  struct Task {
    void run() {
      test.order += name;
      if (action) action();
    }

    CyclicList& test;
    char name;
    std::function<void()> action;
    gdv::CycFctElement element;
  };

  void enter(Task& task) { list.enter_cycsysfct<&Task::run>(task.element, task); }

  std::string run_cycle() {
    list.execute_cycfctlist(drive.state());
    return std::exchange(order, {});
  }

  DriveBench drive;
  // Starts as true to show that the list clears it on construction. It is declared before the
  // list, which keeps it up to date from then on.
  bool has_elements = true;
  gdv::CyclicList list{has_elements};
  std::string order;
  Task a{*this, 'a'}, b{*this, 'b'}, c{*this, 'c'}, d{*this, 'd'};
};

// Front functions run first, then elements, then the other functions, so `d` comes last although
// it was entered first. An element without a function is skipped but keeps its place, and entering
// `a` again does not move it.
TEST_F(CyclicList, RunsItsSectionsInOrderAndEachInTheOrderOfEntry) {
  enter(d);
  list.enter_cycfct_el(b.element);
  list.enter_cycfct_el(c.element);
  list.enter_cycsysfct_front<&Task::run>(a.element, a);
  enter(a);
  c.element.run<&Task::run>(c);
  EXPECT_EQ(run_cycle(), "acd");
  b.element.run<&Task::run>(b);
  EXPECT_EQ(run_cycle(), "abcd");
}

TEST_F(CyclicList, TellsWhetherItHasAnElement) {
  EXPECT_FALSE(has_elements);
  enter(a);
  enter(b);
  EXPECT_TRUE(has_elements);
  list.delete_cycsysfct(a.element);
  EXPECT_TRUE(has_elements);
  list.delete_cycsysfct(b.element);
  list.delete_cycsysfct(b.element);
  EXPECT_FALSE(has_elements);
  a.action = [&] { list.delete_cycsysfct(a.element); };
  enter(a);
  EXPECT_EQ(run_cycle(), "a");
  EXPECT_FALSE(has_elements) << "an element that removes itself while it runs";
}

// After the first call of `a` the list holds c, d, a. The re-entered `a` has to wait for the next
// cycle, or the first would never end.
TEST_F(CyclicList, AFunctionMayRemoveAndEnterAnyElement) {
  for (Task* task : {&a, &b, &c}) enter(*task);
  a.action = [&] {
    list.delete_cycsysfct(a.element);
    list.delete_cycsysfct(b.element);
    enter(d);
    enter(a);
  };
  EXPECT_EQ(run_cycle(), "acd");
  EXPECT_EQ(run_cycle(), "cda");
}

}  // namespace
}  // namespace kvx10::test
