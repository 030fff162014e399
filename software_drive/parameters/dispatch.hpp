// Serves one request for a parameter, whichever way it came.
#pragma once

#include <kvx10/bytes.hpp>
#include <kvx10/gdv/parameter_table.hpp>

namespace kvx10::gdv {

/// The data of a request and the room for those of its answer. Each is one segment long.
struct Message {
  Bytes request;
  MutableBytes answer;
  /// The mailbox sends this many bytes of the answer.
  std::size_t answer_length = 6;
};

DriveError msg_wr(GdvAxis& axis, ParId id, Message& message);
DriveError msg_rd(GdvAxis& axis, ParId id, Message& message);

/// `word` as a variable of this type holds it: cut to its width and extended by its sign.
std::uint32_t narrowed(ParType type, std::uint32_t word);

std::uint32_t read_value(ByteReader& reader, ParType type);

}  // namespace kvx10::gdv
