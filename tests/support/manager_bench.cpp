/*
 * Sends NC actions to a controller that advances only when a helper runs its cycles. Commands pass
 * through `execute_on`, which repeats them while the object is busy; `service`, `access` and
 * `make_ready` build on it. Failed expectations are recorded without ending the helper, so the
 * later steps still run.
 */
#include "support/manager_bench.hpp"

#include <ostream>

#include <kvx10/platform/nc_service.hpp>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `ErrorRecord`.
void kvx10::PrintTo(const ErrorRecord& record, std::ostream* out) {
  *out << "error " << to_underlying(record.number) << " (info " << record.info << ", ParID "
       << to_underlying(record.par_id) << ')';
}

namespace kvx10::test {
namespace {

/// No object serves this, but one that is busy says so first.
constexpr NcAction probe{Subject::CanCyclicData, Action::None};

}  // namespace

ManagerTest::ManagerTest() {
  machine.without_module(host::module_names::library);
  machine.add_axis("Ax1", ax1).on_software_drive(1);
  machine.add_axis("Ax2", ax2).on_software_drive(2);
}

void ManagerTest::use_emulated_drives() {
  for (host::AxisDescription& axis : machine.axes) axis.on_powerlink(axis.node);
}

void ManagerTest::use_virtual_axis() {
  const host::AxisDescription& real = machine.axis("Ax1");
  host::AxisDescription& added = machine.add_virtual_axis("VAx1", vax1);
  added.interface_kind = real.interface_kind;
  added.interface_name = real.interface_name;
  added.node = real.node;
  added.channel = real.channel;
}

void ManagerTest::power_on(host::Start start) {
  plc_.reset();
  plc_.emplace(machine, start);
}

void ManagerTest::start() {
  // Has to come first: `plc()` calls `start` while there is no controller, and would recurse.
  power_on();
  EXPECT_TRUE(plc().run_until_axes_ready()) << plc().log_text();
}

NcStatus ManagerTest::ncalloc(NcallocRequest request, void*& result) {
  return NcStatus{platform::ncalloc(request.interface_word, request.node_word, request.type,
                                    request.code, result)};
}

NcObj* ManagerTest::object_of(const void* structure) {
  // Reads the start of the structure as the pointer to its object, so this holds only for
  // structures that begin with one.
  return static_cast<const Ptr32<NcObj>*>(structure)->get();
}

NcStatus ManagerTest::execute_on(NcObj& object, NcAction action) {
  const auto answer_to = [&](NcAction each) {
    NcStatus status = object.entries->action(&object, each);
    // Gives up after 10,000 cycles and then returns `Busy`, so a stuck object fails the caller's
    // expectation instead of hanging the test.
    for (int cycles = 0; status == NcStatus::Busy && cycles < 10'000; ++cycles) {
      plc().run_cycles();
      status = object.entries->action(&object, each);
    }
    return status;
  };
  // Kept before probing, since the caller wants the answer to its own action and not the probe's.
  const NcStatus status = answer_to(action);
  // The probe does not see a high-priority command, which takes these few cycles.
  plc().run_cycles(5);
  EXPECT_NE(answer_to(probe), NcStatus::Busy);
  return status;
}

bool ManagerTest::service(KVX10AXIS_typ& axis, NcAction action, ParId par_id, void* data) {
  // The object gets only the action, so its arguments have to be in the structure before
  // `execute`.
  axis.service.data = data;
  axis.service.par_id = par_id;
  EXPECT_EQ(execute(axis, action), NcStatus::Ok);
  // An `Ok` status alone does not mean success; the answer has to repeat the requested ParID.
  return axis.service.answer == par_id;
}

void ManagerTest::access(KVX10AXIS_typ& axis, NcAction action, ParId par_id, void* value) {
  EXPECT_TRUE(service(axis, action, par_id, value))
      << "error " << to_underlying(axis.message.current.number);
}

std::vector<NetTraceRecord> ManagerTest::trace_records() {
  const auto* buffer = allocate<NcPublicStatus>(ncalloc_requests::public_status)->network_trace;
  // The buffer starts with a pointer to the ring header. The records follow 16 bytes into it, and
  // their number is the 16-bit word at offset 2: bytes 0x00 0x02 there give 512 records.
  const auto* ring_header = reinterpret_cast<const Ptr32<const std::uint8_t>*>(buffer)->get();
  const auto* first = reinterpret_cast<const NetTraceRecord*>(ring_header + 16);
  std::vector<NetTraceRecord> records{first, first + load_le<std::uint16_t>({ring_header, 4}, 2)};
  std::erase_if(records, [](const NetTraceRecord& record) { return record.code == 0; });
  return records;
}

void ManagerTest::make_ready(KVX10AXIS_typ& axis) {
  EXPECT_EQ(execute(axis, actions::global_init), NcStatus::Ok);
  EXPECT_EQ(execute(axis, actions::controller_on), NcStatus::Ok);
  // `Ok` comes before the controller is on, so the flag is awaited before homing starts.
  EXPECT_TRUE(until([&] { return axis.controller.on != 0; }));
  EXPECT_EQ(execute(axis, actions::start_homing), NcStatus::Ok);
  EXPECT_TRUE(until([&] { return axis.homing.homed != 0; }));
  // Taking the errors also acknowledges them, so the test starts with an empty list.
  EXPECT_EQ(take_error_numbers(axis), std::vector<ErrorCode>{});
}

}  // namespace kvx10::test
