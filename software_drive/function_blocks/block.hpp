// What the types of drive function block are made of.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include <kvx10/dfb_catalogue.hpp>

#include "axis.hpp"
#include "function_blocks/block_types.hpp"

namespace kvx10::gdv {

inline constexpr std::int32_t max_interval = max_integer - 1;
inline constexpr float max_real_position = 0x1p31f;

/// A block that can run in every cycle. Blocks run in the order of their creation; a new one
/// keeps its place idle until it is told what to run.
struct CyclicBlock {
  explicit CyclicBlock(GdvAxis& axis) { axis.cyclic.enter_cycfct_el(element); }

  CycFctElement element;
};

/// Runs `Cycle` from now on, or stops the block with its outputs as they are.
template <auto Cycle, class Block>
void run_if(Block& block, bool is_on) {
  if (is_on) {
    block.element.template run<Cycle>(block);
  } else {
    block.element.idle();
  }
}

template <class Block>
bool is_on(const Block& block) {
  return block.mode != decltype(block.mode){};
}

/// The `then` of a mode that needs no preparation.
template <class Block, auto Cycle>
void run_while_on(Block& block) {
  run_if<Cycle>(block, is_on(block));
}

constexpr DriveError refuse_as_active(bool is_active) {
  return is_active ? ErrorCode::NotWritableWhileBlockActive : DriveError{};
}

/// Guards a parameter that can be written only in mode 0.
template <class Block>
DriveError refuse_while_on(const Block& block) {
  return refuse_as_active(is_on(block));
}

/// Guards a mode that can change only by way of mode 0.
template <class Block>
DriveError refuse_restart(const Block& block, std::uint32_t mode) {
  return refuse_as_active(is_on(block) && mode != 0);
}

/// Adds `Count` like rows, which `make_row` makes from their index.
template <std::size_t Count, class MakeRow>
void add_run(ParameterTable& table, MakeRow /*make_row*/) {
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    using Row = decltype(MakeRow{}.template operator()<0>());
    static constexpr Row rows[] = {MakeRow{}.template operator()<Index>()...};
    table.add_function_block(rows);
  }(std::make_index_sequence<Count>{});
}

/// A list of inputs ends at the first that has no ParID.
template <class Source, std::size_t Count>
std::span<const Source> connected(const std::array<Source, Count>& inputs) {
  return {inputs.begin(), std::ranges::find(inputs, 0u, &Source::par_id)};
}

/// The answer to a mode that needs the parameter `missing`, which is named as in instance 0.
constexpr DriveError necessary(DfbPar missing) {
  return {ErrorCode::NecessaryParameterInvalid, dfb_par_id(missing, 0)};
}

constexpr float as_real(IntFlo position) {
  return position.fraction + static_cast<float>(position.whole);
}

/// The value of a source of any data type.
inline float as_real(const AnySource& source) {
  if (source.is_real()) return source.real();
  return is_signed_integer(source.type) ? static_cast<float>(source.integer())
                                        : static_cast<float>(source.bits());
}

/// An output that is offered both as a position and as one real.
struct PositionOutput {
  void set(IntFlo value) { *this = {value, as_real(value)}; }

  void set(std::int32_t base, float offset) {
    *this = {renormalised(base, offset), as_real(IntFlo{base, offset})};
  }

  IntFlo position;
  float real = 0.0f;
};

/// The steps of a row's path into an output.
namespace output_path {
inline constexpr auto position = &PositionOutput::position;
inline constexpr auto fraction = &IntFlo::fraction;
inline constexpr auto real = &PositionOutput::real;
}  // namespace output_path

/// Counts in a parameter of one byte.
constexpr void count_up(std::uint32_t& counter) {
  counter = static_cast<std::uint8_t>(counter + 1);
}

/// The number of the interval that `position` lies in, on a grid that starts at `origin`. A
/// boundary below the origin counts as the end of the interval before it.
inline std::int32_t interval_number(IntFlo position, std::int32_t origin, std::int32_t length) {
  const double distance = long_distance(IntFlo{origin}, position);
  if (length == 0) return 0;
  return wrapping_sub(wrapping_div(saturate(distance), length), distance < 0.0 ? 1 : 0);
}

inline std::int32_t interval_start(IntFlo position, std::int32_t origin, std::int32_t length) {
  return wrapping_add(origin, wrapping_mul(interval_number(position, origin, length), length));
}

}  // namespace kvx10::gdv
