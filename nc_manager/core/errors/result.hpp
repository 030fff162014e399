/// What a step of a slow path returns: its value, or the error record that says why it failed.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include <kvx10/error_code.hpp>
#include <kvx10/error_record.hpp>

namespace kvx10::nc {

[[nodiscard]] constexpr ErrorRecord error_of(ErrorCode number, std::uint32_t info = 0,
                                             ParId par_id = {}) {
  return {.par_id = par_id, .number = number, .info = info};
}

/// True on success.
template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_{std::move(value)} {}
  Result(const ErrorRecord& error) : error_{error} {}
  Result(ErrorCode number) : error_{error_of(number)} {}

  explicit operator bool() const { return value_.has_value(); }
  [[nodiscard]] const ErrorRecord& error() const { return error_; }  ///< Empty on success.

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  ErrorRecord error_;
};

/// `{}` is success, and so is an empty record.
template <>
class [[nodiscard]] Result<void> {
 public:
  constexpr Result() = default;
  constexpr Result(const ErrorRecord& error) : error_{error} {}
  constexpr Result(ErrorCode number) : error_{error_of(number)} {}

  constexpr explicit operator bool() const { return error_.empty(); }
  [[nodiscard]] constexpr const ErrorRecord& error() const { return error_; }

 private:
  ErrorRecord error_;
};

}  // namespace kvx10::nc
