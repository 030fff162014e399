// DIO: the parameters of a digital I/O module. The software drive has no such module: the inputs
// read 0, and the outputs remember what they are connected to but drive nothing.
#include "function_blocks/block.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t channel_count = 16;

struct Dio {
  explicit Dio(GdvAxis& axis) { dio_cmd_out(axis, ~0u, ParId::ConstantZero); }

  /// Connects each output whose bit is set to one of the two constants.
  void dio_cmd_out(GdvAxis& axis, std::uint32_t channels, ParId constant) {
    for (std::size_t i = 0; i < channel_count; ++i) {
      if ((channels >> i & 1) != 0) static_cast<void>(outputs[i].bind(axis, constant));
    }
  }

  std::array<IntegerSource, channel_count> outputs{};
};

void dio_wr_cmd_set_out(GdvAxis& axis, Dio& block, std::uint32_t channels) {
  block.dio_cmd_out(axis, channels, ParId::ConstantOne);
}

void dio_wr_cmd_clr_out(GdvAxis& axis, Dio& block, std::uint32_t channels) {
  block.dio_cmd_out(axis, channels, ParId::ConstantZero);
}

void dio_wr_out(GdvAxis& axis, Dio& block, std::uint32_t values) {
  dio_wr_cmd_set_out(axis, block, values);
  dio_wr_cmd_clr_out(axis, block, ~values);
}

using enum DfbPar;
using Row = ParRow<Dio>;

constexpr Row rows[] = {
    Row::constant<0>(DioInputs),
    Row::accepted(DioOutputs).writer<dio_wr_out>(),
    Row::command<dio_wr_cmd_set_out>(DioSetOutputs),
    Row::command<dio_wr_cmd_clr_out>(DioClearOutputs),
    Row::accepted(DioConfiguration),
    Row::constant<0>(DioCounter1),
    Row::constant<0>(DioCounter2),
    Row::accepted(DioChecks),
    Row::accepted(DioOutputMask),
    Row::accepted(DioFilterTime),
    Row::constant<0>(DioInput7RisingTime),
    Row::constant<0>(DioInput7FallingTime),
    Row::constant<0>(DioInput8RisingTime),
    Row::constant<0>(DioInput8FallingTime),
};

}  // namespace

void add_dio_block(ParameterTable& table) {
  table.add_function_block(rows);
  add_run<channel_count>(table, []<std::size_t I>() { return Row::constant<0>(DioInput1 + I); });
  add_run<channel_count>(table, []<std::size_t I>() {
    return Row::input<&Dio::outputs, at<I>>(DioOutputSource1 + I);
  });
}

}  // namespace kvx10::gdv
