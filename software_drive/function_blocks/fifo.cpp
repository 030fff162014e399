// FIFO: a queue of positions that one event fills and another empties.
#include "function_blocks/block.hpp"
#include "runtime/edge_detector.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::uint32_t max_capacity = 256;

enum class Mode : std::uint32_t {
  Off,
  Paused,      ///< keeps its contents and ignores the events
  DropNewest,  ///< when it is full
  DropOldest,
};

struct Fifo : CyclicBlock {
  using CyclicBlock::CyclicBlock;

  /// Where the entry `behind` the head lies in the ring.
  std::size_t place(std::size_t behind) const {
    return max_length == 0 ? behind : (head + behind) % max_length;
  }

  Mode mode = Mode::Off;
  std::uint32_t max_length = 0;  ///< 0 as long as there is no ring
  std::uint32_t output2_distance = 0;
  PositionSource input;
  AnySource store_event;
  AnySource remove_event;

  std::uint32_t length = 0;
  IntFlo output;   ///< the head
  IntFlo output2;  ///< the entry `output2_distance` behind it
  std::span<IntFlo> ring;
  std::size_t head = 0;
  EdgeDetector store_edge;
  EdgeDetector remove_edge;
};

/// An output whose entry does not exist keeps its last value.
void show_output2(Fifo& block) {
  if (block.output2_distance >= block.length) return;
  block.output2 = block.ring[block.place(block.output2_distance)];
}

void remove(Fifo& block) {
  if (block.length == 0) return;
  block.head = block.place(1);
  if (--block.length != 0) block.output = block.ring[block.head];
  show_output2(block);
}

void store(Fifo& block) {
  if (block.length == block.max_length && block.mode == Mode::DropOldest) remove(block);
  if (block.length == block.max_length) return;
  const IntFlo value = block.ring[block.place(block.length)] = block.input.get();
  if (block.length == 0) block.output = value;
  if (block.length == block.output2_distance) block.output2 = value;
  ++block.length;
}

void fifo_cycl_fct(Fifo& block) {
  if (block.store_edge.rose(block.store_event.integer())) store(block);
  if (block.remove_edge.rose(block.remove_event.integer())) remove(block);
}

void fifo_wr_mode(Fifo& block, Mode mode) {
  if (!is_on(block) && mode != Mode::Off) {
    block.store_edge.last = block.store_event.integer();
    block.remove_edge.last = block.remove_event.integer();
    block.head = block.length = 0;
  }
  block.mode = mode;
  run_if<fifo_cycl_fct>(block, mode >= Mode::DropNewest);
}

/// The first length written is the most that the queue can ever hold.
DriveError provide_ring(GdvAxis& axis, Fifo& block, std::uint32_t length) {
  if (block.ring.empty()) block.ring = axis.kernel.pool.allocate_array<IntFlo>(length);
  if (block.ring.empty()) return ErrorCode::DriveOutOfMemory;
  return check_range_ui4(length, 1, static_cast<std::uint32_t>(block.ring.size()));
}

DriveError check_distance(const Fifo& block, std::uint32_t distance) {
  return block.max_length == 0 ? DriveError{} : check_range_ui4(distance, 0, block.max_length - 1);
}

/// Writes a part of the entry that an output shows, and of every output that shows it.
template <auto Output, auto Part>
void overwrite(Fifo& block, std::remove_cvref_t<decltype(IntFlo{}.*Part)> value) {
  const std::size_t place1 = block.place(0);
  const std::size_t place2 = block.place(block.output2_distance);
  const std::size_t place = Output == &Fifo::output ? place1 : place2;
  if (!block.ring.empty()) block.ring[place].*Part = value;
  if (place == place1) block.output.*Part = value;
  if (place == place2) block.output2.*Part = value;
}

using enum DfbPar;
using Row = ParRow<Fifo>;

constexpr Row rows[] = {
    Row::parameter<&Fifo::mode>(FifoMode)
        .at_most<to_underlying(Mode::DropOldest)>()
        .writer<fifo_wr_mode>(),
    Row::parameter<&Fifo::max_length>(FifoMaxLength)
        .guard<refuse_while_on<Fifo>>()
        .range(1u, max_capacity)
        .check<provide_ring>(),
    Row::parameter<&Fifo::output2_distance>(FifoOutput2Distance)
        .check<check_distance>()
        .then<show_output2>(),
    Row::input<&Fifo::input>(FifoInput),
    Row::input<&Fifo::store_event>(FifoStoreEventInput),
    Row::input<&Fifo::remove_event>(FifoRemoveEventInput),
    Row::reading<&Fifo::length>(FifoLength),
    Row::parameter<&Fifo::output>(FifoOutput).writer<overwrite<&Fifo::output, &IntFlo::whole>>(),
    Row::parameter<&Fifo::output, &IntFlo::fraction>(FifoOutputFraction)
        .writer<overwrite<&Fifo::output, &IntFlo::fraction>>(),
    Row::parameter<&Fifo::output2>(FifoOutput2).writer<overwrite<&Fifo::output2, &IntFlo::whole>>(),
    Row::parameter<&Fifo::output2, &IntFlo::fraction>(FifoOutput2Fraction)
        .writer<overwrite<&Fifo::output2, &IntFlo::fraction>>(),
};

}  // namespace

void add_fifo_block(ParameterTable& table) { table.add_function_block(rows); }

}  // namespace kvx10::gdv
