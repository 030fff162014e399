// Speaks to emulated drives through the platform's POWERLINK functions, in the NC manager's place.
#pragma once

#include <optional>
#include <string>

#include <gmock/gmock.h>

#include <kvx10/error_code.hpp>
#include <kvx10/host/controller.hpp>
#include <kvx10/platform/powerlink.hpp>

namespace kvx10::host {

using namespace std::chrono_literals;

// `collect` fills either the error or the data and leaves the other at its default, so an error
// other than `ErrorCode{}` means that there are no data.
struct Answer {
  ErrorCode error{};
  Buffer data;

  template <Scalar T>
  [[nodiscard]] T as() const {
    EXPECT_EQ(error, ErrorCode{});
    return load_le<T>(data);
  }
};

template <Scalar... Values>
Buffer pack(Values... values) {
  // An int and two single bytes make 6; the `+ 0` gives an empty pack the size 0.
  Buffer data((sizeof(Values) + ... + 0));
  // With no values the fold below expands to nothing, which would leave the writer unused.
  [[maybe_unused]] ByteWriter writer{data};
  (writer.le(values), ...);
  return data;
}

/// Bus "If1" with drive 1; describe it further, then `start`.
class BusMaster : public testing::Test {
 protected:
  void start() {
    plc.emplace(machine);
    state.bind();
    action.bind();
    create_point.bind();
    open_channel.bind();
    receive_frame.bind();
    send_frame.bind();
    // Has to come after the binding of `open_channel`, through which `open` calls.
    own_channel = open("PL1/1/253");
  }

  /// Also starts the operating system, and binds the frames of the first channel.
  void start_running() {
    start();
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // without bound frames.
    ASSERT_EQ(write(ParId::ChangeBootState, start_operating_system), ErrorCode{});
    bind("%QBPL1.1.0:SINT[32]", &to_drive);
    bind("%IBPL1.1.0:SINT[76]", &from_drive);
    plc->run_cycles(2);
  }

  EmulatedDrive& drive(unsigned node = 1) { return plc->drive(node); }

  platform::PlIdent ident(const char* name) {
    platform::PlGetIdent request{name};
    EXPECT_EQ(pl_action(action, {}, request), 0) << name;
    return request.ident;
  }

  platform::PlIdent open(const char* name) {
    platform::PlIdent channel{};
    EXPECT_EQ(open_channel(name, 2, channel), 0) << name;
    return channel;
  }

  void bind(const char* name, void* data, std::uint8_t task_class = 1) {
    platform::PlDataPoint point{};
    EXPECT_EQ(create_point(name, data, task_class, point), 0) << name;
  }

  void post(platform::PlIdent channel, RequestKind kind, ParId par_id, Bytes data = {}) {
    // Each request gets a new sequence number, since the counter goes up first. A test that lowers
    // `sequence` by one beforehand repeats the last number. `drive_channel` becomes part of the
    // request code.
    AcycFrame frame{++sequence, AcycFrame::make_code(kind, drive_channel), par_id};
    // The length sent covers the header and the bytes copied, not the whole frame.
    const std::size_t size = AcycFrame::header_size + copy_bytes(frame.data, data);
    std::size_t written = 0;
    EXPECT_EQ(send_frame(channel, &frame, size, written), 0);
  }

  /// Runs one cycle and takes the oldest answer.
  std::optional<Answer> collect() {
    plc->run_cycles();
    AcycFrame frame;
    std::size_t length = 0;
    // No answer within this one cycle gives an empty result, which tests use to prove silence.
    if (receive_frame(own_channel, &frame, sizeof frame, length) != 0) return std::nullopt;
    if (frame.is_error()) return Answer{load_le<ErrorCode>(frame.data)};
    return Answer{{}, to_buffer(Bytes{frame.data}.first(length - AcycFrame::header_size))};
  }

  Answer read(ParId par_id) {
    post(own_channel, RequestKind::Read, par_id);
    // `value()` throws when no answer came, so a test that expects silence calls `post` and
    // `collect` itself.
    return collect().value();
  }

  ErrorCode write_bytes(ParId par_id, Bytes data) {
    post(own_channel, RequestKind::Write, par_id, data);
    return collect().value().error;
  }

  template <Scalar... Values>
  ErrorCode write(ParId par_id, Values... values) {
    return write_bytes(par_id, pack(values...));
  }

  Buffer upload(ParId par_id) {
    Buffer block;
    // The first answer is the block's length. For 600 bytes the rest goes 600, 348, 96: two middle
    // segments of 252 and a last one of 96. A rest of exactly 252 is already the last segment.
    for (auto rest = read(par_id).as<std::uint32_t>(); rest != 0;) {
      const Buffer segment = read(rest > 252 ? ParId::ReadSegment : ParId::ReadLastSegment).data;
      // An error answer has no data; without this exit the rest would never shrink.
      if (segment.empty()) break;
      block.insert(block.end(), segment.begin(), segment.end());
      rest -= segment.size();
    }
    return block;
  }

  void download(ParId par_id, Bytes block) {
    ASSERT_EQ(write(par_id, static_cast<std::uint32_t>(block.size())), ErrorCode{});
    // `post` gets the whole rest and sends what the frame holds; the loop then moves on by 252.
    for (; block.size() > 252; block = block.subspan(252)) write_bytes(ParId::WriteSegment, block);
    ASSERT_EQ(write_bytes(ParId::WriteLastSegment, block), ErrorCode{});
  }

  // Declared before `bus` and `described`, which are references obtained from it.
  Machine machine = Machine::bare();
  BusDescription& bus = machine.powerlink();
  DriveDescription& described = bus.drive(1);
  std::optional<Controller> plc;

  platform::Bound<platform::symbols::plState> state;
  platform::Bound<platform::symbols::plAction> action;
  platform::Bound<platform::symbols::plCECreate> create_point;
  platform::Bound<platform::symbols::plAcycOpen> open_channel;
  platform::Bound<platform::symbols::plAcycRead> receive_frame;
  platform::Bound<platform::symbols::plAcycWrite> send_frame;

  platform::PlIdent own_channel{};
  std::uint8_t sequence = 0;
  unsigned drive_channel = 0;
  ToDriveFrame to_drive;
  FromDriveFrame from_drive;
};

}  // namespace kvx10::host
