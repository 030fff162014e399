// The digital pins of a drive: which it has, how a pin becomes an output, and which drive
// value an output follows. Its digital I/O function blocks are instances 1 to 4 (DIO).
//
//     if (!is_output_pin(axis, pin)) return fail(ErrorCode::InvalidInput);
//     configure_output(list, axis, pin);
//     list.add(output_source(pin), network_result);
#pragma once

#include <kvx10/mc/digital_io.hpp>

#include "frame/records/mc_obj.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// Drives of these kinds have their pins on board, on instance 1; others on modules 2 to 4.
[[nodiscard]] bool has_pins_on_board(const McObj& axis);

/// Whether the axis's drive has this output, or this input. Known only once the drive has been
/// identified.
[[nodiscard]] bool is_output_pin(const McObj& axis, DigitalPin pin);
[[nodiscard]] bool is_input_pin(const McObj& axis, DigitalPin pin);

/// Makes the pin's pair an output in the instance's IO configuration, which the drive channel keeps
/// in a shadow so that the pairs set before stay outputs. The first four pins on board serve as an
/// encoder's until they are told otherwise. For a pin that `is_output_pin`.
void configure_output(ListWriter& list, McObj& axis, DigitalPin pin);

/// The parameter of the DIO instance that names the ParID its output follows.
[[nodiscard]] ParId output_source(DigitalPin pin);

}  // namespace kvx10::mc
