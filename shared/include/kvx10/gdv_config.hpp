/// The records that bind a software drive to the NC manager. The manager owns and fills them; the
/// drive gets `GdvNcCfg` from `ncalloc` and reaches everything else from there.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include <kvx10/drive_frames.hpp>

namespace kvx10 {

/// The acyclic channel of one software-drive node. Each half has one writer and one reader, which
/// may preempt each other.
struct GdvMailbox {
  struct Half {
    std::uint32_t full = 0;    ///< "Request pending" or "response ready".
    std::uint32_t length = 0;  ///< Bytes of `frame` in use, header included.
    AcycFrame frame;

    /// Whether `frame` holds a message. Only then may the reader touch it, else only the writer.
    bool is_full() const {
      const bool result = full != 0;
      std::atomic_thread_fence(std::memory_order_acquire);
      return result;
    }
    /// Writer: hands over the message that now stands in `frame`.
    void post(std::uint32_t frame_length) {
      length = frame_length;
      std::atomic_thread_fence(std::memory_order_release);
      full = 1;
    }
    /// Reader: gives the half back to the writer.
    void release() {
      std::atomic_thread_fence(std::memory_order_release);
      full = 0;
    }
  };
  Half request;   ///< Written by the manager.
  Half response;  ///< Written by the drive, which takes a request only while this half is free.
};

/// Lengths of a software drive's cyclic user data when the motion library uses them.
inline constexpr std::size_t gdv_user_data_to_drive_size = 32;
inline constexpr std::size_t gdv_user_data_from_drive_size = 40;

/// One axis (drive channel) of a software drive and its exchange buffers.
struct GdvAxisCfg {
  /// The process variable `AX_HwPv` that describes the axis's hardware, terminated. Empty for a
  /// simulated POWERLINK drive.
  std::array<char, 34> hardware_variable{};
  std::uint16_t node = 0;  ///< For a simulated POWERLINK drive node + 256 * channel.
  ToDriveFrame* to_drive = nullptr;
  FromDriveFrame* from_drive = nullptr;
  GdvMailbox* mailbox = nullptr;
  /// The cyclic user data, header included: those in the two frames, or longer ones elsewhere.
  std::span<std::uint8_t> data_to_drive;
  std::span<std::uint8_t> data_from_drive;
};

/// One software-drive interface: axes that can couple to each other directly.
struct GdvIfCfg {
  std::uint8_t interface_number = 0;
  std::span<GdvAxisCfg> axes;
  /// The interface's broadcast block, which receive channels with station 0 read.
  std::span<std::uint8_t> memory;
};

/// All the interfaces that one loaded software drive serves.
struct GdvNcCfg {
  /// Returns 0 when the drive has started and has entered its cyclic function.
  using StartFunction = std::int32_t (*)(GdvNcCfg*);
  using CyclicFunction = void (*)();
  static constexpr std::uint16_t loaded_marker = 0x3143;

  std::uint8_t task_class = 0;             ///< The class whose cycle runs the drive.
  std::uint32_t cycle_us = 0;              ///< Its cycle time.
  std::uint32_t tolerance_us = 0;          ///< Its tolerance; the drive starts only with 0.
  const std::uint32_t* time_us = nullptr;  ///< Time stamp of the current cycle.
  std::span<GdvIfCfg> interfaces;
  std::uint16_t axis_count = 0;  ///< Over all interfaces.

  StartFunction start = nullptr;    ///< Written by the drive when it is loaded.
  CyclicFunction cyclic = nullptr;  ///< Written by the start function.
  std::uint16_t marker = 0;         ///< `loaded_marker`, written by the drive when it is loaded.

  /// How long the manager waits for an answer; 0 selects the default.
  std::uint32_t timeout_acyc_resp_usec = 0;
  std::uint32_t timeout_cyc_resp_usec = 0;
};

}  // namespace kvx10
