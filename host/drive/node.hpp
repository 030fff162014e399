// An emulated drive: a front end to the bus and a boot loader, around one kernel for each channel.
//
//   power on --> boot loader --start command--> operating system
//                    ^                                |
//                    +------- restarting <--reset-----+
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <kvx10/host/powerlink_bus.hpp>

#include "drive/axis_kernel.hpp"
#include "drive/delay_line.hpp"
#include "drive/flash.hpp"
#include "drive/system_services.hpp"
#include "powerlink/frames.hpp"

namespace kvx10::host {

class Node final : public EmulatedDrive, private CouplingSources {
 public:
  /// The description and the bus must outlive the node.
  Node(const DriveDescription& description, Duration cycle, FrameSource& bus);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // What has reached the controller.
  Wire wire;
  std::deque<Buffer> answers;

  [[nodiscard]] const DriveDescription& description() const { return description_; }
  [[nodiscard]] unsigned number() const { return description_.node; }
  [[nodiscard]] platform::PlState reported_state() const;

  /// An acyclic frame arrives.
  void receive(const BusFrame& frame);

  /// One network cycle. Cyclic frames travel only when the station is due.
  void run_cycle(Duration now, bool is_due);
  void send_frame(Duration now);

  /// A power cycle during which the clock starts anew.
  void switch_on_with_controller();

  void unplug() override { plugged_in_ = false; }
  void plug_in() override { plugged_in_ = true; }
  void power_cycle() override;
  [[nodiscard]] BootState boot_state() const override { return boot_state_; }
  [[nodiscard]] const ModuleBytes& flash(SystemPart part) const override;
  void set_input(StatusBit input, bool high, unsigned channel) override;
  void report_error(ErrorCode error, std::uint32_t info, unsigned channel) override;
  void set_safety_status(Bytes payload, unsigned channel) override;
  void set_safety_control(Bytes payload, unsigned channel) override;
  [[nodiscard]] Buffer safety_control(unsigned channel) const override;
  void set_frame_bytes(std::size_t offset, Bytes bytes) override;

 private:
  using UserData = decltype(FromDriveFrame::user_data);
  using Route = DriveRequest::Route;

  struct Channel {
    ChannelMapping mapping;
    SystemServices system;
    ChannelTerminals terminals{};
    bool enable_input = true;
    std::optional<AxisKernel> kernel{};

    std::uint8_t last_counter = 0;  ///< Of the requests on the cyclic slot.
    DelayLine<CycParSlot> requests{};
    CycParSlot response{};
    DelayLine<UserData> delayed_data{};
    UserData user_data{};
  };

  struct Exchange {
    Buffer request;
    Buffer answer;
  };

  // node.cpp: power and state
  [[nodiscard]] platform::PlState true_state() const;
  void reset(Duration restart_time);
  void start_operating_system();
  void select_node_number(const Request& request);

  // node_frames.cpp: the two kinds of traffic
  void serve_acyclic(const BusFrame& frame);
  void take_cyclic_frame(Channel& channel, unsigned index);
  void serve_cyclic_slot(Channel& channel, unsigned index);
  void put_cyclic_frame(Channel& channel);

  // node_requests.cpp: one request, from the log to its result
  void log(const Request& request, Route route, std::uint8_t sequence, std::size_t length);
  std::optional<DriveError> serve(Request& request);  ///< Nothing: no answer is sent.
  void serve_broadcast(Request& request);
  [[nodiscard]] std::optional<DriveError> forced_answer(const Request& request);  ///< 0: silence.
  DriveError execute(Request& request);
  DriveError ask_kernel(Channel& channel, Request& request);

  // node_access.cpp: for tests
  [[nodiscard]] Channel& channel_at(unsigned index);
  std::uint32_t read_word(ParId par_id, unsigned channel) override;
  ErrorCode write_word(ParId par_id, std::uint32_t word, unsigned channel) override;
  void set_word(ParId par_id, std::uint32_t word, unsigned channel) override;

  MutableBytes channel_frame(unsigned node, unsigned channel) override;
  MutableBytes node_frame(unsigned node) override { return bus_.frame_from(node); }

  const DriveDescription& description_;
  Duration cycle_;
  FrameSource& bus_;
  Flash flash_;
  std::deque<Channel> channels_;

  bool plugged_in_;
  bool has_number_ = false;
  bool reset_requested_ = false;
  BootState boot_state_ = BootState::BootLoader;
  Duration now_{};
  Duration restarting_until_{};
  std::uint64_t cycle_count_ = 0;

  bool exchanging_ = false;  ///< Cyclic frames travel in this cycle.
  Frame outgoing_{};
  std::deque<BusFrame> inbox_;
  DelayLine<Buffer> outbox_;
  Exchange last_exchange_;
};

}  // namespace kvx10::host
