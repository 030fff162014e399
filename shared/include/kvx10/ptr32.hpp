// An address in four bytes, for the records whose layout applications, files or drives rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <kvx10/platform/address_windows.hpp>

namespace kvx10 {

/// Holds any data pointer in 32 bits. Assign a `T*` to it and read it back with `get()`.
///
/// The word may come from an application, so decode first and then test for null: a word that was
/// never issued decodes to null. Never do arithmetic on the word; do it on the decoded pointer.
template <class T>
class Ptr32 {
 public:
  constexpr Ptr32() = default;
  constexpr Ptr32(std::nullptr_t) {}
  Ptr32(T* pointer) : word_{platform::encode_address(pointer)} {}

  /// Adds `const` or forgets the type, as a native pointer would.
  template <class U>
    requires(std::is_convertible_v<U*, T*> &&
             (std::is_void_v<T> || std::is_same_v<const U, const T>))
  constexpr Ptr32(Ptr32<U> other) : word_{other.word()} {}

  [[nodiscard]] static constexpr Ptr32 from_word(std::uint32_t word) {
    Ptr32 pointer;
    pointer.word_ = word;
    return pointer;
  }

  [[nodiscard]] constexpr std::uint32_t word() const { return word_; }
  [[nodiscard]] T* get() const { return static_cast<T*>(platform::decode_address(word_)); }

  /// What an untyped address points to, where the context says what that is.
  template <class U>
    requires std::is_void_v<T>
  [[nodiscard]] U* as() const {
    return static_cast<U*>(get());
  }

  T* operator->() const { return get(); }
  std::add_lvalue_reference_t<T> operator*() const
    requires(!std::is_void_v<T>)
  {
    return *get();
  }
  explicit operator bool() const { return get() != nullptr; }

  friend constexpr bool operator==(Ptr32, Ptr32) = default;
  friend bool operator==(Ptr32 pointer, std::nullptr_t) { return !pointer; }

 private:
  std::uint32_t word_ = 0;
};

static_assert(sizeof(Ptr32<int>) == 4 && alignof(Ptr32<int>) == 4);
static_assert(std::is_trivially_copyable_v<Ptr32<int>> && std::is_standard_layout_v<Ptr32<int>>);

}  // namespace kvx10
