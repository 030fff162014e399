// A word of named bits.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace kvx10 {

/// A set of the masks that the enumeration `Bit` names, stored as its underlying integer.
template <class Bit>
class Flags {
 public:
  using Word = std::underlying_type_t<Bit>;

  constexpr Flags() = default;
  constexpr Flags(Bit bit) : word_{static_cast<Word>(bit)} {}
  constexpr Flags(std::initializer_list<Bit> bits) {
    for (const Bit bit : bits) set(bit);
  }

  [[nodiscard]] static constexpr Flags from_word(Word word) { return static_cast<Bit>(word); }
  [[nodiscard]] constexpr Word word() const { return word_; }

  /// Whether any of the bits is set.
  [[nodiscard]] constexpr bool has(Flags bits) const { return (word_ & bits.word_) != 0; }
  [[nodiscard]] constexpr bool has_all(Flags bits) const { return (*this & bits) == bits; }
  [[nodiscard]] constexpr bool none() const { return word_ == 0; }

  constexpr void set(Flags bits, bool on = true) {
    word_ = static_cast<Word>(on ? word_ | bits.word_ : word_ & ~bits.word_);
  }
  constexpr void clear(Flags bits) { set(bits, false); }

  friend constexpr Flags operator|(Flags a, Flags b) { return from_word(a.word_ | b.word_); }
  friend constexpr Flags operator&(Flags a, Flags b) { return from_word(a.word_ & b.word_); }
  friend constexpr Flags operator^(Flags a, Flags b) { return from_word(a.word_ ^ b.word_); }
  friend constexpr bool operator==(Flags, Flags) = default;

 private:
  Word word_ = 0;
};

}  // namespace kvx10
