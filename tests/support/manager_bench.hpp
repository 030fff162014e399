// A controller with the NC manager and no motion library, on which tests send NC actions as any
// other module would.
//
//     struct Stop : test::ManagerTest {};
//     TEST_F(Stop, ReachesTheDrive) {
//       use_emulated_drives();
//       start();
//       EXPECT_EQ(execute(ax1, actions::stop), NcStatus::Ok);
//       EXPECT_EQ(drive().writes_of(ParId::Stop).size(), 1U);
//     }
#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/error_code.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/nc_services.hpp>
#include <kvx10/net_trace_record.hpp>
#include <kvx10/par_id.hpp>
#include <kvx10/par_list.hpp>
#include <kvx10/traces.hpp>

namespace kvx10 {
void PrintTo(const ErrorRecord& record, std::ostream* out);
}

namespace kvx10::test {

using namespace std::chrono_literals;
using ErrorRecords = std::vector<ErrorRecord>;

/// What `take_errors` returns when there is this one record.
inline ErrorRecords only(ErrorCode number, std::uint32_t info = 0, ParId par_id = {}) {
  return {{par_id, number, info}};
}

/// The machine has the axes "Ax1" and "Ax2" on nodes 1 and 2 of a software drive, and a cycle of
/// 2 ms. Change it before `power_on` or `start`.
class ManagerTest : public testing::Test {
 protected:
  KVX10AXIS_typ ax1{};
  KVX10AXIS_typ ax2{};
  KVX10AXIS_typ vax1{};
  host::Machine machine{.cycle = 2ms};

  ManagerTest();

  /// Moves both axes to POWERLINK.
  void use_emulated_drives();
  /// Deploys `vax1` on the channel of `ax1`, wherever that is now.
  void use_virtual_axis();

  /// Lets no time pass.
  void power_on(host::Start start = host::Start::Everything);
  /// Powers on, and runs until every axis is in its running phase.
  void start();

  /// Calls `start` unless the controller is on.
  host::Controller& plc() {
    if (!plc_) start();
    return *plc_;
  }
  host::EmulatedDrive& drive(unsigned node = 1) { return plc().drive(node); }
  [[nodiscard]] bool until(const std::function<bool()>& condition, host::Duration timeout = 10s) {
    return plc().run_until(condition, timeout);
  }

  static NcStatus ncalloc(NcallocRequest request, void*& result);

  /// What the request delivers, or null.
  template <class T>
  static T* allocate(NcallocRequest request) {
    void* result = nullptr;
    ncalloc(request, result);
    return reinterpret_cast<T*>(result);
  }

  static NcList& nc_list() { return *allocate<NcList>(ncalloc_requests::nc_list); }
  static NetTraceGlobal& network() {
    return *allocate<NetTraceGlobal>(ncalloc_requests::network_trace);
  }

  /// Sends an action to the object of an application structure, once.
  template <class Structure>
  static NcStatus send(Structure& structure, NcAction action) {
    NcObj* object = object_of(&structure);
    return object->entries->action(object, action);
  }

  /// Repeats the action while the object is busy, then runs until its commands are through. A
  /// transfer may still be running then.
  template <class Structure>
  NcStatus execute(Structure& structure, NcAction action) {
    plc();  // Before the structure has its object.
    return execute_on(*object_of(&structure), action);
  }

  /// Executes an action and runs until one of two flags is set. True when it is only the first.
  template <class Structure, class Flag>
  bool complete(Structure& structure, NcAction action, const Flag& done, const Flag& error) {
    EXPECT_EQ(execute(structure, action), NcStatus::Ok);
    EXPECT_TRUE(until([&] { return done || error; }));
    plc().run_cycles(2);
    return done && !error;
  }

  /// Acknowledges every record of the object, and returns them.
  template <class Structure>
  static std::vector<ErrorRecord> take_errors(Structure& structure) {
    std::vector<ErrorRecord> errors;
    for (; structure.message.count() != 0; send(structure, actions::acknowledge)) {
      errors.push_back(structure.message.current);
    }
    return errors;
  }

  template <class Structure>
  static std::vector<ErrorCode> take_error_numbers(Structure& structure) {
    std::vector<ErrorCode> numbers;
    for (const ErrorRecord& error : take_errors(structure)) numbers.push_back(error.number);
    return numbers;
  }

  /// Runs the service command; true when it has succeeded.
  bool service(KVX10AXIS_typ& axis, NcAction action, ParId par_id, void* data = nullptr);

  /// These two go through the service command, and fail the test when the drive refuses.
  template <class T>
  void write(KVX10AXIS_typ& axis, ParId par_id, T value) {
    access(axis, actions::write_par_id, par_id, &value);
  }

  template <class T>
  T read(KVX10AXIS_typ& axis, ParId par_id) {
    T value{};
    access(axis, actions::read_par_id, par_id, &value);
    return value;
  }

  /// Sends all parameters, switches the controller on and homes the axis where it stands.
  void make_ready(KVX10AXIS_typ& axis);

  /// What the ring of the network trace holds, in the order of its places.
  static std::vector<NetTraceRecord> trace_records();

 private:
  static NcObj* object_of(const void* structure);
  NcStatus execute_on(NcObj& object, NcAction action);
  void access(KVX10AXIS_typ& axis, NcAction action, ParId par_id, void* value);

  std::optional<host::Controller> plc_;
};

}  // namespace kvx10::test
