// An axis's error records with their texts, in one call:
//
//     for (const host::AxisErrorText& error : host::read_error_texts(plc, servo)) {
//       std::printf("%u\n", static_cast<unsigned>(error.number));
//       for (const std::string& line : error.lines) std::printf("  %s\n", line.c_str());
//     }
//
// It reads the records as a program would, with `MC_ReadAxisError` in a program of its own, and
// acknowledges each record once it has its text. Acknowledging empties the records; only
// `MC_Reset` takes the axis out of ErrorStop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kvx10/axis.hpp>
#include <kvx10/error_code.hpp>
#include <kvx10/export.hpp>
#include <kvx10/host/controller.hpp>

namespace kvx10::host {

struct AxisErrorText {
  ErrorCode number{};
  std::vector<std::string> lines;  ///< Without the blanks that pad them to the line length.
};

struct ErrorTextSettings {
  std::uint16_t columns = 80;                  ///< The line length, at least 4.
  std::string text_module = builtin_text_set;  ///< An error-text module, of at most 11 characters.
  bool break_at_blanks = true;                 ///< Else a line breaks wherever it is full.
  TaskClass task_class{1};                     ///< Where the block is called.
  Duration timeout = std::chrono::seconds{1};
};

/// Reads every record of the axis, the oldest first, and acknowledges it; runs the controller
/// meanwhile. The axis structure's text request gets back its line length and format afterwards.
/// Throws `std::runtime_error` with the block's error number when it fails, and when time runs out.
KVX10_EXPORT std::vector<AxisErrorText> read_error_texts(Controller& plc, KVX10AXIS_typ& axis,
                                                         const ErrorTextSettings& settings = {});

}  // namespace kvx10::host
