/// The manager's end of a software drive's acyclic channel.
#pragma once

#include <kvx10/bytes.hpp>
#include <kvx10/gdv_config.hpp>

#include "network/transport.hpp"

namespace kvx10::nc {

inline platform::Status GDV_AcycWrite(GdvMailbox& mailbox, AcycFrame& frame, std::size_t length) {
  GdvMailbox::Half& request = mailbox.request;
  if (request.is_full()) return mailbox_occupied;

  // Two requests in a row never carry the same number, so that their answers can be told apart.
  if (frame.sequence == request.frame.sequence) ++frame.sequence;
  copy_padded(mutable_bytes_of(request.frame), slice(bytes_of(frame), 0, length));
  request.post(static_cast<std::uint32_t>(length));
  return platform::status::ok;
}

inline platform::Status GDV_AcycRead(GdvMailbox& mailbox, MutableBytes frame) {
  GdvMailbox::Half& response = mailbox.response;
  if (!response.is_full()) return platform::status::nothing_received;
  copy_bytes(frame, bytes_of(response.frame));
  response.release();
  return platform::status::ok;
}

}  // namespace kvx10::nc
