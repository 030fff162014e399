// BIT: bitwise operations on up to eight words.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t input_count = 8;

enum class Mode : std::uint32_t {
  Off = 0,
  // All inputs give one result.
  And = 1,
  Or = 2,
  Xor = 3,
  Pack = 4,
  // Each input gives a result of its own.
  Not = 8,
  MaskAndShift = 9,
  Unpack = 10,
};

struct Bit : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  Mode mode = Mode::Off;
  std::array<IntegerSource, input_count> inputs{};
  std::array<std::uint32_t, input_count> masks{};
  std::array<std::uint32_t, input_count> shifts{};  ///< only the low byte counts
  std::array<std::uint32_t, input_count> results{};
  std::uint32_t result_byte = 0;
  std::uint32_t result_word = 0;
};

/// Input `i` after the operation that the mode applies to each input.
std::uint32_t operand(const Bit& block, std::size_t i) {
  constexpr unsigned word_bits = 32;
  const auto word = static_cast<std::uint32_t>(block.inputs[i].get());
  const auto shift = static_cast<std::uint8_t>(block.shifts[i]);
  switch (block.mode) {
    case Mode::Not: return ~word;
    case Mode::Pack:
    case Mode::MaskAndShift: return shift < word_bits ? (word & block.masks[i]) << shift : 0;
    case Mode::Unpack: return shift < word_bits ? (word >> shift) & block.masks[i] : 0;
    default: return word;
  }
}

std::uint32_t combined(const Bit& block, std::size_t count) {
  std::uint32_t result = block.mode == Mode::And ? ~0u : 0u;
  for (std::size_t i = 0; i < count; ++i) {
    switch (block.mode) {
      case Mode::And: result &= operand(block, i); break;
      case Mode::Xor: result ^= operand(block, i); break;
      default: result |= operand(block, i); break;
    }
  }
  return result;
}

void cycle(Bit& block) {
  const std::size_t count = connected(block.inputs).size();
  if (block.mode <= Mode::Pack) {
    block.results[0] = combined(block, count);
  } else {
    for (std::size_t i = 0; i < count; ++i) block.results[i] = operand(block, i);
  }
  block.result_byte = static_cast<std::uint8_t>(block.results[0]);
  block.result_word = static_cast<std::uint16_t>(block.results[0]);
}

DriveError check_mode(const Bit& block, Mode mode) {
  if (mode > Mode::Pack && !is_one_of(mode, Mode::Not, Mode::MaskAndShift, Mode::Unpack)) {
    return ErrorCode::ParameterOutOfRange;
  }
  if (mode != Mode::Off && connected(block.inputs).empty()) return necessary(DfbPar::BitInput1);
  return {};
}

using enum DfbPar;
using Row = ParRow<Bit>;

constexpr Row rows[] = {
    Row::parameter<&Bit::mode>(BitMode).check<check_mode>().then<run_while_on<Bit, cycle>>(),
    Row::reading<&Bit::result_byte>(BitResultByte),
    Row::reading<&Bit::result_word>(BitResultWord),
};

}  // namespace

void add_bit_block(ParameterTable& table) {
  table.add_function_block(rows);
  add_run<input_count>(
      table, []<std::size_t I>() { return Row::parameter<&Bit::masks, at<I>>(BitMask1 + I); });
  add_run<input_count>(
      table, []<std::size_t I>() { return Row::parameter<&Bit::shifts, at<I>>(BitShift1 + I); });
  add_run<input_count>(
      table, []<std::size_t I>() { return Row::input<&Bit::inputs, at<I>>(BitInput1 + I); });
  add_run<input_count>(
      table, []<std::size_t I>() { return Row::reading<&Bit::results, at<I>>(BitResult1 + I); });
}

}  // namespace kvx10::gdv
