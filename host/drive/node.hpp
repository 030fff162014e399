// A drive on the bus. It has no electronics yet, and counts as absent.
#pragma once

#include <deque>
#include <stdexcept>

#include <kvx10/host/powerlink_bus.hpp>

#include "powerlink/frames.hpp"

namespace kvx10::host {

class FrameSource {
 public:
  [[nodiscard]] virtual Bytes frame_from(unsigned node) const = 0;

 protected:
  ~FrameSource() = default;
};

class Node final : public EmulatedDrive {
 public:
  Node(const DriveDescription& description, Duration, const FrameSource&)
      : description_{description} {}

  Wire wire;
  std::deque<Buffer> answers;

  [[nodiscard]] const DriveDescription& description() const { return description_; }
  [[nodiscard]] unsigned number() const { return description_.node; }
  [[nodiscard]] platform::PlState reported_state() const { return platform::PlState::Absent; }
  void receive(const BusFrame&) {}
  void run_cycle(Duration, bool) {}
  void send_frame(Duration) {}
  void switch_on_with_controller() {}

  void unplug() override { absent(); }
  void plug_in() override { absent(); }
  void power_cycle() override { absent(); }
  BootState boot_state() const override { absent(); }
  const ModuleBytes& flash(SystemPart) const override { absent(); }
  void set_input(StatusBit, bool, unsigned) override { absent(); }
  void report_error(ErrorCode, std::uint32_t, unsigned) override { absent(); }
  void set_safety_status(Bytes, unsigned) override { absent(); }
  void set_safety_control(Bytes, unsigned) override { absent(); }
  Buffer safety_control(unsigned) const override { absent(); }
  void set_frame_bytes(std::size_t, Bytes) override { absent(); }

 private:
  [[noreturn]] static void absent() { throw std::logic_error{"the drive is absent"}; }
  std::uint32_t read_word(ParId, unsigned) override { absent(); }
  ErrorCode write_word(ParId, std::uint32_t, unsigned) override { absent(); }
  void set_word(ParId, std::uint32_t, unsigned) override { absent(); }

  const DriveDescription& description_;
};

}  // namespace kvx10::host
