// The digital I/O modules of a real drive. A test sets the inputs, and the outputs read back.

#include "drive/parameters/extras.hpp"
#include "function_blocks/block.hpp"

namespace kvx10::host {
namespace {

using enum DfbPar;
using gdv::at;

constexpr std::size_t channel_count = 16;
constexpr std::array plugged_instances{1U, 2U, 3U, 4U};

struct DigitalIo : gdv::CyclicBlock {
  explicit DigitalIo(gdv::GdvAxis& axis) : CyclicBlock{axis} {
    element.run<&DigitalIo::cycle>(*this);
  }

  void cycle() {
    for (std::size_t i = 0; i < channel_count; ++i) {
      single_inputs[i] = inputs >> i & 1U;
      if (sources[i].par_id == 0) continue;
      outputs = sources[i].get() != 0 ? outputs | 1U << i : outputs & ~(1U << i);
    }
  }

  /// An output that is commanded no longer follows a parameter.
  void command(std::uint32_t channels, std::uint32_t values) {
    outputs = (outputs & ~channels) | (values & channels);
    for (std::size_t i = 0; i < channel_count; ++i) {
      if ((channels >> i & 1U) != 0) sources[i] = {};
    }
  }

  void write_outputs(std::uint32_t values) { command(~0U, values); }
  void set_outputs(std::uint32_t channels) { command(channels, ~0U); }
  void clear_outputs(std::uint32_t channels) { command(channels, 0); }

  std::uint32_t inputs = 0;
  std::uint32_t outputs = 0;
  std::array<std::uint32_t, channel_count> single_inputs{};
  std::array<gdv::IntegerSource, channel_count> sources{};

  std::uint32_t configuration = 0;
  std::uint32_t checks = 0;
  std::uint32_t output_mask = 0;
  float filter_time = 0;
  std::array<std::uint32_t, 2> counters{};
  std::array<std::uint32_t, 4> edge_times{};
};

using Row = gdv::ParRow<DigitalIo>;
constexpr Row rows[] = {
    Row::reading<&DigitalIo::inputs>(DioInputs),
    Row::parameter<&DigitalIo::outputs>(DioOutputs).writer<&DigitalIo::write_outputs>(),
    Row::command<&DigitalIo::set_outputs>(DioSetOutputs),
    Row::command<&DigitalIo::clear_outputs>(DioClearOutputs),
    Row::parameter<&DigitalIo::configuration>(DioConfiguration),
    Row::parameter<&DigitalIo::checks>(DioChecks),
    Row::parameter<&DigitalIo::output_mask>(DioOutputMask),
    Row::parameter<&DigitalIo::filter_time>(DioFilterTime),
    Row::reading<&DigitalIo::counters, at<0>>(DioCounter1),
    Row::reading<&DigitalIo::counters, at<1>>(DioCounter2),
    Row::reading<&DigitalIo::edge_times, at<0>>(DioInput7RisingTime),
    Row::reading<&DigitalIo::edge_times, at<1>>(DioInput7FallingTime),
    Row::reading<&DigitalIo::edge_times, at<2>>(DioInput8RisingTime),
    Row::reading<&DigitalIo::edge_times, at<3>>(DioInput8FallingTime),
};

}  // namespace

// This replaces the kernel's type of block, and with it every one of its rows.
void add_digital_io(gdv::ParameterTable& table) {
  table.add_function_block(rows);
  gdv::add_run<channel_count>(table, []<std::size_t I>() {
    return Row::reading<&DigitalIo::single_inputs, at<I>>(DioInput1 + I);
  });
  gdv::add_run<channel_count>(table, []<std::size_t I>() {
    return Row::input<&DigitalIo::sources, at<I>>(DioOutputSource1 + I);
  });
}

void create_digital_io(gdv::GdvAxis& axis) {
  for (const unsigned instance : plugged_instances) {
    static_cast<void>(fctblk_create(axis, dfb_par_id(DioInputs, instance)));
  }
}

}  // namespace kvx10::host
