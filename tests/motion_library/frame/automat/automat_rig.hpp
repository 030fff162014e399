// A slave on the software drive with its channel's virtual axis as the master, one drive unit to
// the unit, and blocks built in the test on the frame's automat pieces, as the coupling blocks are.
#pragma once

#include <functional>
#include <vector>

#include "frame/automat/coupling.hpp"
#include "frame/automat/writer.hpp"
#include "frame/block.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::mc {

/// Start position 1000 (or `start_position` [drive units]), interval 4000; state 0 waits for the
/// start, state 1 doubles the master over 1000 units and ends in state 0 again.
void two_states(AutomatWriter& program, ParId master, std::int32_t start_position = 1000);

/// The instance of a block that writes a program and waits for its list.
struct ProgramBlock_typ {
  AxisRef Axis;
  std::function<void(AutomatWriter&)> program;
  bool movement = true;
  AxisRef StoredAxis;
  ErrorCode ErrorID{};
  std::uint8_t State = 0;
  std::uint8_t ListKey = 0;
  bool Execute = false;
  bool Done = false;
  bool Busy = false;
  bool Error = false;
  bool LastExecute = false;
};

void ProgramBlock(ProgramBlock_typ* fb);

/// The instance of a coupling block on the engine. It couples, then changes its program on a rising
/// `Update` and stops the slave on a rising `Halt`.
struct CouplingBlock_typ {
  AxisRef Master;
  AxisRef Slave;
  ParId MasterParID{};
  float StartPosition = 1000;  ///< [master units]
  std::function<void(AutomatWriter&, ParId master, std::int32_t start_position)> program;
  std::function<void(AutomatWriter&)> change;
  FbId halt_as = FbId::CamIn;  ///< The FB id that the halt names.
  std::span<const HaltEntry> halt_further;
  bool halt_refusal_fails = true;
  std::function<void()> after_send;  ///< Runs in the call that has sent the program.
  AxisRef StoredMaster;
  AxisRef StoredSlave;
  ParId StoredMasterParID{};
  CouplingRecord Coupling;
  std::int32_t StartPositionValue = 0;  ///< [drive units of the master]
  std::uint16_t StatePosition = 0;
  ErrorCode ErrorID{};
  ErrorCode PendingError{};
  std::uint8_t State = 0;
  std::uint8_t ListKey = 0;
  std::uint8_t MasterListKey = 0;
  std::uint8_t SendKey = 0;
  std::uint8_t ReceiveKey = 0;
  std::uint8_t CyclicKey = 0;
  std::uint8_t ActualState = 0;  ///< Of the automat, once it is fresh.
  bool Execute = false;
  bool Update = false;
  bool Halt = false;
  bool Active = false;
  bool Done = false;  ///< The halt has ended.
  bool Busy = false;
  bool CommandAborted = false;
  bool Error = false;
  bool LastExecute = false;
  bool LastUpdate = false;
  bool LastHalt = false;
  bool AbortedLatch = false;
};

void CouplingBlock(CouplingBlock_typ* fb);

class AutomatRig : public test::AxisRig {
 protected:
  static constexpr float master_speed = 500;  ///< [units/s]

  AutomatRig() {
    described.with_period(0, 1);
    use_virtual_axis().with_period(0, 1);
  }

  /// The library's record of an axis, for the blocks of the test, which see the library's records
  /// through a frame of their own.
  McObj& object(KVX10AXIS_typ& app);

  /// Powers and homes the slave and starts the master at `master_speed`.
  void start_master();

  ProgramBlock_typ& program(std::function<void(AutomatWriter&)> fill) {
    return add(ProgramBlock, {.program = std::move(fill)});
  }

  /// The writes since `from`, which the test has taken from `writes.size()`.
  [[nodiscard]] std::vector<test::DriveWrite> writes_since(std::size_t from) const {
    return {writes.begin() + static_cast<std::ptrdiff_t>(from), writes.end()};
  }

  std::uint8_t actual_state() { return read_par<std::uint8_t>(ParId::AutomatActualState); }

  void run_master_to(std::int32_t position) {
    ASSERT_TRUE(run_until([&] { return master_position() >= position; }));
  }

  [[nodiscard]] std::int32_t master_position() const { return virtual_axis.monitor.position; }
  [[nodiscard]] std::int32_t slave_position() const { return axis.monitor.position; }
};

}  // namespace kvx10::mc
