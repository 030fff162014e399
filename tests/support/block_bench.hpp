// A whole controller for the tests of function blocks, with one simulated axis to begin with.
//
//   struct Move : test::BlockTest {};
//
//   TEST_F(Move, ReachesItsTarget) {
//     description.with_period(0, 10);
//     start();
//     auto& power = add(MC_Power, {.Axis = &axis, .Enable = true});
//     ASSERT_TRUE(until(power.Status));
//     EXPECT_TRUE(execute(MC_Home, {.Axis = &axis}).Done);
//   }
#pragma once

#include <chrono>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/host/controller.hpp>
#include <kvx10/mc.hpp>
#include <kvx10/par_list.hpp>

namespace kvx10 {

inline void PrintTo(ErrorCode error, std::ostream* out) {
  *out << "error " << to_underlying(error);
}
inline void PrintTo(ParId par_id, std::ostream* out) { *out << "ParID " << to_underlying(par_id); }

}  // namespace kvx10

namespace kvx10::test {

using namespace std::chrono_literals;

/// A value that a software drive or a simulated one has been sent on its parameter channel.
struct DriveWrite {
  ParId par_id{};
  std::int32_t value = 0;  ///< Its first four bytes; those beyond the parameter's width are 0.
  unsigned node = 1;

  [[nodiscard]] float real() const { return std::bit_cast<float>(value); }
  friend bool operator==(const DriveWrite&, const DriveWrite&) = default;
};

void PrintTo(const DriveWrite& write, std::ostream* out);

class BlockBench {
 public:
  static constexpr host::Duration patience = 10s;

  KVX10AXIS_typ axis{};
  host::Machine machine;
  /// Of `axis`, on node 1 of the software drive. Change it, or add to `machine`, before `start`.
  host::AxisDescription& description = machine.add_axis("Axis", axis).on_software_drive(1);

  /// All of them since power-on; clear it at will. An emulated drive keeps its own `requests`.
  std::vector<DriveWrite> writes;

  BlockBench() = default;
  BlockBench(const BlockBench&) = delete;

  /// Powers on, and lets no time pass.
  void power_on(host::Start how = host::Start::Everything);
  /// Powers on and runs until the library has initialised every axis. Throws when it does not.
  void start();
  /// The same after switching the machine off. The blocks that were added are forgotten.
  void restart();

  [[nodiscard]] host::Controller& plc() { return *plc_; }
  void run_cycles(std::size_t count = 1) { plc_->run_cycles(count); }

  /// False when it does not come true in time.
  template <std::predicate Condition>
  [[nodiscard]] bool until(Condition condition, host::Duration timeout = patience) {
    return plc_->run_until(condition, timeout);
  }
  [[nodiscard]] bool until(const bool& output, host::Duration timeout = patience) {
    return until([&] { return output; }, timeout);
  }

  /// Has `program` run in every cycle of the NC task class, after those added before it.
  void every_cycle(std::function<void()> program);

  /// Has a block called in every cycle from now on, and returns its instance.
  template <class Fb>
  Fb& add(void (*block)(Fb*), std::type_identity_t<Fb> inputs) {
    const auto instance = std::make_shared<Fb>(inputs);
    every_cycle([block, instance] { block(instance.get()); });
    return *instance;
  }

  /// Runs a block with `Execute` until it is no longer busy, then lets it go idle. Returns the
  /// instance as it was at its end.
  template <class Fb>
  Fb execute(void (*block)(Fb*), std::type_identity_t<Fb> fb, host::Duration timeout = patience) {
    fb.Execute = true;
    const auto program = plc_->add_program(machine.nc_task_class, [&] { block(&fb); });
    run_cycles();
    EXPECT_TRUE(until([&] { return !fb.Busy; }, timeout)) << "the block is still busy";
    const Fb result = fb;
    fb.Execute = false;
    run_cycles();
    plc_->remove_program(program);
    return result;
  }

  /// A write that must succeed. `T` must be as wide as the parameter.
  template <Scalar T>
  void write(KVX10AXIS_typ& on, ParId par_id, T value) {
    EXPECT_EQ(access(MC_QX_WriteParID, on, par_id, &value), ErrorCode::None) << "writing it";
  }

  /// A read that must succeed. `T` must be at least as wide as the parameter.
  template <Scalar T = std::int32_t>
  [[nodiscard]] T read(KVX10AXIS_typ& on, ParId par_id) {
    T value{};
    EXPECT_EQ(access(MC_QX_ReadParID, on, par_id, &value), ErrorCode::None) << "reading it";
    return value;
  }

  /// The ParIDs of `writes`, which is cleared.
  std::vector<ParId> take_written_par_ids();

 private:
  ErrorCode access(void (*block)(MC_QX_ReadParID_typ*), KVX10AXIS_typ& on, ParId par_id,
                   void* data);
  void await_initialisation();
  void record_writes();

  std::optional<host::Controller> plc_;
  std::vector<platform::ProgramId> programs_;
  std::map<const CycParSlot*, std::uint8_t> seen_counters_;
};

struct BlockTest : testing::Test, BlockBench {};

}  // namespace kvx10::test
