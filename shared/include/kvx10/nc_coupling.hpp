/// The requests by which a drive is made to send a cyclic value to other drives or to receive one.
/// Their address goes into the service block of the axis structure.
#pragma once

#include <cstdint>

#include <kvx10/drive_frames.hpp>
#include <kvx10/ptr32.hpp>

namespace kvx10 {

struct KVX10AXIS_typ;

/// For `actions::couple_send` on the sender and `actions::couple_receive` on the receiver.
struct CouplingRequest {
  static constexpr std::uint8_t keep_interpolation_mode = 255;

  bool done = false;
  bool error = false;       ///< The reason stands in the error records of the axis.
  ParId received_par_id{};  ///< Result of a receive: where the drive now shows the value.

  Ptr32<KVX10AXIS_typ> sender;          ///< Receive only.
  ParId sent_par_id{};                  ///< Send only.
  std::uint8_t send_channel = 0;        ///< 1 to 3, of the sender.
  std::uint8_t receive_channel = 0;     ///< 1 to 5; receive only.
  std::uint8_t interpolation_mode = 0;  ///< Receive only.
};

/// For `actions::broadcast_point_64` and `actions::broadcast_point`: asks for a place in the
/// controller's broadcast block, which the caller then writes itself in every cycle.
struct BroadcastPointRequest {
  bool done = false;
  bool error = false;     ///< The reason stands in the error records of the axis.
  std::uint8_t node = 0;  ///< Result: the station from which a drive receives the data.

  Ptr32<std::uint8_t> data;      ///< Result. A request that already has one keeps its place.
  std::uint16_t bit_offset = 0;  ///< Result: of the data in the frame.
  std::uint16_t bit_length = 0;  ///< Input of the general request, result of the 64-bit one.
  std::uint8_t task_class = 0;   ///< The class that writes the data; 0 stands for the caller's.

  // Further results of the 64-bit request.
  SlotDataKind data_kind = SlotDataKind::None;
  std::uint32_t cycle_us = 0;
  Ptr32<const std::uint32_t> time_stamp;  ///< To be sent behind the value; may be null.
};

}  // namespace kvx10
