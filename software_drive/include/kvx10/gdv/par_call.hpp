// How a row of the parameter table reaches a component's typed variables and functions.
//
// The table stores plain function pointers. The templates here make them from ordinary member
// pointers and functions, so that no component ever sees an untyped pointer or a raw word.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include <kvx10/gdv/drive_error.hpp>
#include <kvx10/par_id.hpp>

namespace kvx10::gdv {

struct GdvAxis;
class DataBlock;
class Upload;
struct Message;

inline constexpr std::size_t max_list_length = 4;

/// The 32-bit word that carries a value: a real's bits, or an integer extended by its sign.
template <class T>
constexpr std::uint32_t to_word(T value) {
  static_assert(!std::is_same_v<T, double>, "parameters are single precision");
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(value);
  } else {
    return static_cast<std::uint32_t>(value);
  }
}

template <class T>
constexpr T from_word(std::uint32_t word) {
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(word);
  } else {
    return static_cast<T>(word);
  }
}

/// One write: the ParID as the peer named it, and one slot for each value that it carries.
struct ParWrite {
  ParId id{};
  std::array<std::uint32_t, max_list_length> slots{};
};

template <class... Values>
constexpr ParWrite make_write(ParId id, Values... values) {
  return {id, {to_word(values)...}};
}

/// Everything that a row's function may ask for.
struct ParCall {
  GdvAxis& axis;
  void* owner;
  const ParWrite& write;
  DataBlock* block = nullptr;
  Upload* upload = nullptr;
  Message* message = nullptr;
};

using ParHook = DriveError (*)(const ParCall&);

/// A step of a member path that selects an array element: `<&Mux::inputs, at<3>>`.
template <std::size_t Index>
struct Element {
  constexpr auto& operator()(auto& array) const { return array[Index]; }
};
template <std::size_t Index>
inline constexpr Element<Index> at{};

namespace detail {

/// Follows a path of member pointers and accessor functions from `object`.
template <auto... Path>
constexpr auto& follow(auto& object)
  requires(sizeof...(Path) == 0)
{
  return object;
}

template <auto Step, auto... Rest>
constexpr auto& follow(auto& object) {
  if constexpr (std::is_member_object_pointer_v<decltype(Step)>) {
    return follow<Rest...>(object.*Step);
  } else {
    return follow<Rest...>(Step(object));
  }
}

template <class... Arguments>
struct ArgumentList {};

template <class R, class... A>
ArgumentList<A...> arguments_of(R (*)(A...));
template <class R, class C, class... A>
ArgumentList<C&, A...> arguments_of(R (C::*)(A...));
template <class R, class C, class... A>
ArgumentList<const C&, A...> arguments_of(R (C::*)(A...) const);
template <class Lambda>
  requires std::is_class_v<Lambda>
auto arguments_of(Lambda lambda) -> decltype(arguments_of(+lambda));

template <auto Function>
using ArgumentsOf = decltype(arguments_of(Function));

template <auto Function>
constexpr decltype(auto) invoke() {
  return Function();
}

template <auto Function, class First, class... Rest>
constexpr decltype(auto) invoke(First&& first, Rest&&... rest) {
  if constexpr (std::is_member_function_pointer_v<decltype(Function)>) {
    return (first.*Function)(std::forward<Rest>(rest)...);
  } else {
    return Function(std::forward<First>(first), std::forward<Rest>(rest)...);
  }
}

/// The slot that argument `index` takes: arguments passed by value take them in order.
template <class... A>
constexpr std::size_t slot_of(std::size_t index) {
  std::size_t position = 0;
  std::size_t slot = 0;
  ((slot += (position++ < index && !std::is_reference_v<A>) ? 1 : 0), ...);
  return slot;
}

template <class Owner, class Argument, std::size_t Slot>
constexpr Argument argument(const ParCall& call) {
  using T = std::remove_cvref_t<Argument>;
  if constexpr (!std::is_reference_v<Argument>) {
    return from_word<T>(std::get<Slot>(call.write.slots));
  } else if constexpr (std::is_same_v<T, GdvAxis>) {
    return call.axis;
  } else if constexpr (std::is_same_v<T, ParWrite>) {
    return call.write;
  } else if constexpr (std::is_same_v<T, DataBlock>) {
    return *call.block;
  } else if constexpr (std::is_same_v<T, Upload>) {
    return *call.upload;
  } else if constexpr (std::is_same_v<T, Message>) {
    return *call.message;
  } else {
    return *static_cast<Owner*>(call.owner);
  }
}

template <class Owner, auto Function, class... A, std::size_t... Index>
constexpr auto call_with([[maybe_unused]] const ParCall& call, ArgumentList<A...>,
                         std::index_sequence<Index...>) {
  return invoke<Function>(argument<Owner, A, slot_of<A...>(Index)>(call)...);
}

template <class... A>
constexpr auto indices(ArgumentList<A...>) {
  return std::index_sequence_for<A...>{};
}

template <class Owner, auto Function>
DriveError hook(const ParCall& call) {
  constexpr ArgumentsOf<Function> list;
  if constexpr (std::is_void_v<decltype(call_with<Owner, Function>(call, list, indices(list)))>) {
    call_with<Owner, Function>(call, list, indices(list));
    return {};
  } else {
    return call_with<Owner, Function>(call, list, indices(list));
  }
}

}  // namespace detail
}  // namespace kvx10::gdv
