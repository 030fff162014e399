// Cyclic inputs and outputs that are configured by naming a ParID.
//
// The ParID is resolved once, by `bind`, so that the cycle reads the variable without a look-up.
// An unbound source, or one bound to ParID 0, reads as 0. A refused `bind` changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <kvx10/gdv/parameter_table.hpp>

namespace kvx10::gdv {

/// Where a 32-bit variable lies, whether an integer, an enum or a float.
class WordPointer {
 public:
  constexpr WordPointer() = default;
  constexpr explicit WordPointer(const void* variable) : variable_{variable} {}

  template <class T>
  T get() const {
    static_assert(sizeof(T) == sizeof(std::uint32_t));
    T value;
    std::memcpy(&value, variable_, sizeof value);
    return value;
  }

  constexpr bool operator==(const WordPointer&) const = default;

  /// Whether the variable lies in the `size` bytes from `begin`.
  bool lies_in(const void* begin, std::size_t size) const {
    return reinterpret_cast<std::uintptr_t>(variable_) - reinterpret_cast<std::uintptr_t>(begin) <
           size;
  }

 private:
  const void* variable_ = &detail::constant_word<0>;
};

/// A variable of any data type.
struct AnySource {
  DriveError bind(GdvAxis& axis, ParId id);

  bool is_real() const { return type == ParType::R4; }
  std::uint32_t bits() const { return word.get<std::uint32_t>(); }
  std::int32_t integer() const { return word.get<std::int32_t>(); }
  float real() const { return word.get<float>(); }

  WordPointer word;
  std::uint32_t par_id = 0;
  ParType type = ParType::None;
};

/// A variable of any data type but R4.
struct IntegerSource {
  DriveError bind(GdvAxis& axis, ParId id);
  std::int32_t get() const { return word.get<std::int32_t>(); }

  WordPointer word;
  std::uint32_t par_id = 0;
};

/// An R4 variable.
struct RealSource {
  DriveError bind(GdvAxis& axis, ParId id);
  float get() const { return word.get<float>(); }

  WordPointer word;
  std::uint32_t par_id = 0;
};

/// A position. An integer variable gives the whole units, an R4 variable only the fraction.
struct PositionSource {
  /// Follows a variable of the drive directly.
  static PositionSource of(const IntFlo& position) {
    return {WordPointer{&position.whole}, WordPointer{&position.fraction}, {}};
  }

  /// For an encoder's position, also resets the encoder's error flag and connects to it.
  DriveError bind(GdvAxis& axis, ParId id);
  /// Leaves an encoder's error flag alone.
  DriveError bind_without_encoder_error(GdvAxis& axis, ParId id);

  IntFlo get() const { return {whole.get<std::int32_t>(), fraction.get<float>()}; }
  /// Not 0 while the source is invalid: an encoder in error, a network channel without data.
  std::uint32_t error() const { return error_flag.get<std::uint32_t>(); }
  /// Whether the position is read from the `size` bytes from `begin`.
  bool lies_in(const void* begin, std::size_t size) const {
    return whole.lies_in(begin, size) || fraction.lies_in(begin, size);
  }

  WordPointer whole;
  WordPointer fraction;
  WordPointer error_flag;
  std::uint32_t par_id = 0;
};

/// A parameter that may be written cyclically.
struct CyclicTarget {
  DriveError bind(GdvAxis& axis, ParId id);

  /// Writes `word`, cut to the target's data type. A list gets it as its first value.
  DriveError write(GdvAxis& axis, std::uint32_t word) const;

  ParRef parameter;  ///< Empty while unbound.
  std::uint32_t par_id = 0;
};

/// Which variable of another axis of the interface the crosslink ParIDs stand for.
struct Crosslink {
  std::uint32_t station = 0;
  std::uint32_t par_id = 0;
  GdvAxis* axis = nullptr;
};

/// Resets the error flag of the encoder that `id` is a position of; false if it is none.
bool reset_ax_pos_enc_error(GdvAxis& axis, ParId id);

void add_crosslink_parameters(ParameterTable& table);

}  // namespace kvx10::gdv
