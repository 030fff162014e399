// Bounded access to bytes from a wire or a file, in an explicit byte order.
//
// Nothing here reaches outside its span: bytes that are not there read as 0 and are not written.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace kvx10 {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

/// A number or an enumerator: what has a byte order.
template <class T>
concept Scalar = (std::is_arithmetic_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>;

/// The bytes of a record as they lie in memory.
template <class T>
  requires std::is_trivially_copyable_v<T>
[[nodiscard]] Bytes bytes_of(const T& record) {
  return {reinterpret_cast<const std::uint8_t*>(&record), sizeof(T)};
}

template <class T>
  requires std::is_trivially_copyable_v<T>
[[nodiscard]] MutableBytes mutable_bytes_of(T& record) {
  return {reinterpret_cast<std::uint8_t*>(&record), sizeof(T)};
}

[[nodiscard]] inline Bytes bytes_of_text(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Whether `length` bytes from `offset` on lie within `bytes`.
[[nodiscard]] constexpr bool contains(Bytes bytes, std::size_t offset, std::size_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset;
}

/// As much of the `length` bytes from `offset` on as there is.
template <class T, std::size_t extent>
[[nodiscard]] constexpr std::span<T> slice(std::span<T, extent> all, std::size_t offset,
                                           std::size_t length = std::dynamic_extent) {
  if (offset >= all.size()) return {};
  const std::size_t rest = all.size() - offset;
  return all.subspan(offset, length < rest ? length : rest);
}

/// Copies as much as both sides have, and returns how much that was.
inline std::size_t copy_bytes(MutableBytes to, Bytes from) {
  const std::size_t count = to.size() < from.size() ? to.size() : from.size();
  if (count != 0) std::memmove(to.data(), from.data(), count);
  return count;
}

/// Copies what fits and fills the rest of `to` with zeros.
inline void copy_padded(MutableBytes to, Bytes from) {
  for (std::uint8_t& byte : to.subspan(copy_bytes(to, from))) byte = 0;
}

namespace detail {

template <std::endian order, std::size_t size>
constexpr void reorder(std::array<std::uint8_t, size>& raw) {
  if constexpr (order != std::endian::native) {
    for (std::size_t i = 0; i < size / 2; ++i) std::swap(raw[i], raw[size - 1 - i]);
  }
}

// Inline, so that a field of fixed size costs a load or a store where it is read or written.
template <std::endian order, Scalar T>
inline T load(Bytes bytes, std::size_t offset) {
  std::array<std::uint8_t, sizeof(T)> raw{};
  if (contains(bytes, offset, sizeof(T))) [[likely]] {
    std::memcpy(raw.data(), bytes.data() + offset, sizeof(T));
  } else {
    copy_bytes(raw, slice(bytes, offset));
  }
  reorder<order>(raw);
  return std::bit_cast<T>(raw);
}

template <std::endian order, Scalar T>
inline void store(MutableBytes bytes, std::size_t offset, T value) {
  auto raw = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
  reorder<order>(raw);
  if (contains(bytes, offset, sizeof(T))) [[likely]] {
    std::memcpy(bytes.data() + offset, raw.data(), sizeof(T));
  } else {
    copy_bytes(slice(bytes, offset), raw);
  }
}

}  // namespace detail

template <Scalar T>
[[nodiscard]] T load_le(Bytes bytes, std::size_t offset = 0) {
  return detail::load<std::endian::little, T>(bytes, offset);
}

template <Scalar T>
[[nodiscard]] T load_be(Bytes bytes, std::size_t offset = 0) {
  return detail::load<std::endian::big, T>(bytes, offset);
}

template <Scalar T>
void store_le(MutableBytes bytes, std::size_t offset, T value) {
  detail::store<std::endian::little>(bytes, offset, value);
}

template <Scalar T>
void store_be(MutableBytes bytes, std::size_t offset, T value) {
  detail::store<std::endian::big>(bytes, offset, value);
}

/// The text in a fixed field: up to its terminator, or the whole field when it has none.
[[nodiscard]] constexpr std::string_view text_of(std::span<const char> field) {
  const std::string_view whole{field.data(), field.size()};
  return whole.substr(0, whole.find('\0'));
}

[[nodiscard]] inline std::string_view text_of(Bytes field) {
  return text_of(std::span{reinterpret_cast<const char*>(field.data()), field.size()});
}

/// Puts a text into a fixed field: cut to fit, always terminated, padded with zeros.
constexpr void set_text(std::span<char> field, std::string_view text) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    field[i] = i < text.size() && i + 1 < field.size() ? text[i] : '\0';
  }
}

/// A position in a span that remembers whether it ever had to pass the end.
template <class Span>
class ByteCursor {
 public:
  explicit constexpr ByteCursor(Span bytes) : bytes_{bytes} {}

  /// False once any step has passed the end, so a run of accesses needs only one check.
  [[nodiscard]] constexpr bool ok() const { return ok_; }
  [[nodiscard]] constexpr std::size_t position() const { return position_; }
  [[nodiscard]] constexpr std::size_t remaining() const { return bytes_.size() - position_; }

  /// Steps over the next `length` bytes and returns as many of them as there are.
  constexpr Span take(std::size_t length) {
    const Span taken = slice(bytes_, position_, length);
    ok_ = ok_ && taken.size() == length;
    position_ += taken.size();
    return taken;
  }

  constexpr void skip(std::size_t length) { take(length); }

  constexpr void seek(std::size_t position) {
    position_ = 0;
    skip(position);
  }

 private:
  Span bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

/// Reads one field after another.
class ByteReader : public ByteCursor<Bytes> {
 public:
  using ByteCursor::ByteCursor;

  template <Scalar T>
  T le() {
    return load_le<T>(take(sizeof(T)));
  }

  template <Scalar T>
  T be() {
    return load_be<T>(take(sizeof(T)));
  }

  std::uint8_t byte() { return le<std::uint8_t>(); }
  std::string_view text(std::size_t field_length) { return text_of(take(field_length)); }
};

/// Writes one field after another.
class ByteWriter : public ByteCursor<MutableBytes> {
 public:
  using ByteCursor::ByteCursor;

  template <Scalar T>
  ByteWriter& le(T value) {
    store_le(take(sizeof(T)), 0, value);
    return *this;
  }

  template <Scalar T>
  ByteWriter& be(T value) {
    store_be(take(sizeof(T)), 0, value);
    return *this;
  }

  ByteWriter& byte(std::uint8_t value) { return le(value); }

  ByteWriter& bytes(Bytes data) {
    copy_bytes(take(data.size()), data);
    return *this;
  }

  /// Fills a field with the text and zeros. A text as long as the field has no terminator.
  ByteWriter& text(std::string_view text, std::size_t field_length) {
    copy_padded(take(field_length), bytes_of_text(text));
    return *this;
  }
};

}  // namespace kvx10
