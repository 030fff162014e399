// What a real drive answers beside its kernel: who it is, what its flash memory holds, what is
// plugged into it, and a text and a data block of its own. One of these serves each channel.
#pragma once

#include <optional>

#include <kvx10/host/emulated_drive.hpp>

#include "drive/block_access.hpp"
#include "drive/flash.hpp"

namespace kvx10::host {

class SystemServices {
 public:
  SystemServices(const DriveDescription& drive, Flash& flash, const DriveFaults& faults)
      : drive_{drive}, flash_{flash}, faults_{faults} {}

  /// Nothing for a request that is the kernel's.
  std::optional<DriveError> serve(Request& request, Duration now);

  /// Refuses to let the kernel open a block while one of these is open in that direction.
  [[nodiscard]] DriveError check_no_block_open(const Request& request) const;

  [[nodiscard]] bool is_receiving() const { return write_.is_open(); }

  void reset();

 private:
  std::optional<DriveError> read(Request& request);
  std::optional<DriveError> write(Request& request, Duration now);

  [[nodiscard]] std::optional<Buffer> block_for(const Request& request) const;
  [[nodiscard]] Buffer identification() const;
  [[nodiscard]] std::optional<std::uint32_t> hardware_value(ParId par_id) const;

  /// The parameters that refer to the system module that is being read.
  DriveError serve_open_module(const Request& request);
  DriveError take_segment(const Request& request);
  DriveError select_eprom(std::uint16_t id);

  const DriveDescription& drive_;
  Flash& flash_;
  const DriveFaults& faults_;

  BlockRead read_;
  BlockWrite write_;
  Eprom selected_eprom_ = drive_.base_unit;
  Buffer user_text_;
  Buffer user_block_;
};

}  // namespace kvx10::host
