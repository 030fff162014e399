#include "frame/dfb/digital_output.hpp"

#include <kvx10/arithmetic.hpp>
#include <kvx10/dfb.hpp>

namespace kvx10::mc {
namespace {

struct PinRange {
  std::uint8_t first_instance, last_instance, first_number, last_number;

  [[nodiscard]] constexpr bool contains(DigitalPin pin) const {
    return pin.Instance >= first_instance && pin.Instance <= last_instance &&
           pin.Number >= first_number && pin.Number <= last_number;
  }
};

struct PinRanges {
  PinRange on_board;
  PinRange on_modules;
};

constexpr PinRanges outputs{{1, 1, 1, 8}, {2, 4, 1, 10}};
constexpr PinRanges inputs{{1, 1, 7, 8}, {2, 4, 1, 8}};

constexpr std::uint8_t encoder_pins = 4;
constexpr std::uint8_t encoder_pins_as_outputs = 2;

bool has_pin(const McObj& axis, const PinRanges& pins, DigitalPin pin) {
  return (has_pins_on_board(axis) ? pins.on_board : pins.on_modules).contains(pin);
}

}  // namespace

bool has_pins_on_board(const McObj& axis) { return is_one_of(axis.app->hardware.korvex_id, 5, 6); }

bool is_output_pin(const McObj& axis, DigitalPin pin) { return has_pin(axis, outputs, pin); }
bool is_input_pin(const McObj& axis, DigitalPin pin) { return has_pin(axis, inputs, pin); }

void configure_output(ListWriter& list, McObj& axis, DigitalPin pin) {
  if (has_pins_on_board(axis) && pin.Number <= encoder_pins) {
    list.add(ParId::Encoder1Type, encoder_pins_as_outputs);
  }
  std::uint16_t& configuration = axis.channel->output_configurations[pin.Instance - 1];
  const unsigned pair = (pin.Number - 1U) / 2U;
  configuration |= static_cast<std::uint16_t>(0b11U << 2U * pair);
  list.add(dfb_par_id(DfbPar::DioConfiguration, pin.Instance), configuration);
}

ParId output_source(DigitalPin pin) {
  return dfb_par_id(DfbPar::DioOutputSource1 + (pin.Number - 1U), pin.Instance);
}

}  // namespace kvx10::mc
