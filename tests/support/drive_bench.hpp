// One software-drive kernel, driven through its exchange buffers in the NC manager's place.
//
//   DriveBench drive;                     // one simulated axis, 1 ms, node 1
//   drive.switch_on();
//   drive.set(ParId::StartAbsoluteMove, 10000, 0);
//   drive.run_until([&] { return drive.has(StatusBit::InPosition); });
//   EXPECT_EQ(drive.peek(ParId::SetPosition), 10000);
//
// Values are numbers of any type, converted to the data type of the ParID.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvx10/drive_status.hpp>
#include <kvx10/gdv/heap_services.hpp>
#include <kvx10/host/plants.hpp>

namespace kvx10::gdv {

void PrintTo(const DriveError& error, std::ostream* out);

}  // namespace kvx10::gdv

namespace kvx10::test {

using gdv::DriveError;
using Block = std::vector<std::uint8_t>;

/// The answer to a request that was taken.
inline constexpr DriveError ok{};

enum class Channel { Service, Mailbox };

class DriveBench;

/// One axis of the bench. Each request takes one drive cycle, as does each segment of a block.
class BenchAxis {
 public:
  explicit BenchAxis(DriveBench& bench) : bench_{bench} {}
  BenchAxis(const BenchAxis&) = delete;

  DriveError write(ParId id, auto... values) { return write_numbers(id, {number(values)...}); }
  /// A write that must be taken.
  void set(ParId id, auto... values) {
    EXPECT_EQ(write(id, values...), ok) << "writing ParID " << to_underlying(id);
  }
  /// A read that must be answered.
  double read(ParId id);
  DriveError try_read(ParId id) { return request(RequestKind::Read, id).error; }

  // The same between two cycles, so that no time passes.
  DriveError poke(ParId id, auto... values) { return poke_numbers(id, {number(values)...}); }
  double peek(ParId id);

  /// `leading` are the values that a list announces before the length.
  DriveError download(ParId id, Bytes data, Channel channel = Channel::Mailbox,
                      std::initializer_list<double> leading = {});
  /// An upload that must succeed.
  Block upload(ParId id, Channel channel = Channel::Mailbox);

  struct Answer {
    DriveError error;
    Block data;
  };
  Answer request(RequestKind kind, ParId id, Bytes data = {}, Channel channel = Channel::Service);

  /// Boots, turns the simulation on where there is no plant, and waits for the controller.
  void switch_on();
  /// Switches on an axis that may move without being homed, and with a lag error of 1000 units.
  void make_ready();

  /// Empties the error FIFO of the axis or of the virtual axis, without letting time pass.
  std::vector<DriveError> take_errors();
  std::vector<DriveError> take_virtual_errors();

  /// In the status word of the last cycle.
  bool has(StatusBit bit) const { return DriveStatus{from_drive.status}.has(bit); }

  gdv::GdvAxis& state();

  ToDriveFrame to_drive;
  FromDriveFrame from_drive;
  GdvMailbox mailbox;

 private:
  friend class DriveBench;

  static double number(auto value) {
    if constexpr (std::is_enum_v<decltype(value)>) {
      return to_underlying(value);
    } else {
      return static_cast<double>(value);
    }
  }

  ParType type_of(ParId id, std::size_t index = 0);
  Block encode(ParId id, const std::vector<double>& values);
  DriveError write_numbers(ParId id, const std::vector<double>& values);
  DriveError poke_numbers(ParId id, const std::vector<double>& values);
  Answer service_request(RequestKind kind, ParId id, Bytes data);
  Answer mailbox_request(RequestKind kind, ParId id, Bytes data);
  std::vector<DriveError> take_errors(ParId record, ParId number, ParId info);

  DriveBench& bench_;
  std::size_t index_ = 0;
  bool has_plant_ = false;
};

/// A controller's platform, as far as a kernel sees it.
class BenchServices : public gdv::HeapServices {
 public:
  using LogEntry = std::pair<std::string, std::uint32_t>;

  Allocation allocate(std::size_t size, MemoryUse use) override;
  ProcessVariable find_variable(const char* name) override;
  void log(const char* text, std::uint32_t info) override { logbook.emplace_back(text, info); }
  std::uint32_t time_stamp() override { return clock += computing_time; }

  std::map<std::string, host::Variable> variables;
  std::vector<LogEntry> logbook;
  std::vector<std::size_t> allocations;           ///< The size of each request.
  std::optional<std::size_t> refused_allocation;  ///< Its number, from 0.
  std::uint32_t computing_time = 0;
  std::uint32_t clock = 0;
};

struct BenchOptions {
  std::uint32_t cycle_us = 1000;
  std::size_t axes = 1;  ///< Their nodes count from 1; "Axis1_HW" names the first one's hardware.
  std::vector<host::Plant*> plants;  ///< For the first axes. They must outlive the bench.
  const gdv::ParameterTable* parameters = nullptr;  ///< The standard ones by default.
  bool start = true;                                ///< Else the test calls `start`.
};

/// The bench is also its own first axis.
class DriveBench : public BenchAxis {
 public:
  explicit DriveBench(const BenchOptions& options = {});
  /// Runs a few cycles, after which the plant's encoder is good.
  explicit DriveBench(host::Plant& plant) : DriveBench{BenchOptions{.plants = {&plant}}} {}

  gdv::StartResult start();
  BenchAxis& axis(std::size_t index) { return index == 0 ? *this : other_axes_.at(index - 1); }

  void run(int count = 1);
  /// Returns the number of cycles that it took. Fails the test when `limit` is not enough.
  int run_until(const std::function<bool()>& condition, int limit = 100000);

  std::function<void()> before_cycle;
  std::function<void()> after_cycle;
  std::uint32_t time_us = 0;  ///< Of the last cycle, or of the one that is about to run.
  std::array<std::uint8_t, 256> interface_memory{};
  BenchServices services;
  GdvNcCfg config;
  const gdv::ParameterTable& parameters;
  gdv::Kernel kernel{services, parameters};

 private:
  void add_axis(std::size_t index);

  std::vector<host::Plant*> plants_;
  std::deque<BenchAxis> other_axes_;
  std::vector<GdvAxisCfg> axis_configs_;
  GdvIfCfg interface_;
};

}  // namespace kvx10::test
