// Writes one field after another to the end of a growing buffer.
#pragma once

#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/host/modules.hpp>

namespace kvx10::host {

class Appender {
 public:
  explicit Appender(Buffer& buffer) : buffer_{buffer} {}

  /// Adds so many zeros, and returns them for filling in.
  MutableBytes grow(std::size_t size) {
    buffer_.resize(buffer_.size() + size);
    return MutableBytes{buffer_}.last(size);
  }

  template <Scalar T>
  Appender& le(T value) {
    store_le(grow(sizeof value), 0, value);
    return *this;
  }

  template <Scalar T>
  Appender& be(T value) {
    store_be(grow(sizeof value), 0, value);
    return *this;
  }

  Appender& byte(std::uint8_t value) { return le(value); }

  Appender& bytes(Bytes data) {
    copy_bytes(grow(data.size()), data);
    return *this;
  }

  Appender& terminated(std::string_view text) { return bytes(bytes_of_text(text)).byte(0); }

 private:
  Buffer& buffer_;
};

}  // namespace kvx10::host
