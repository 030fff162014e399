/*
 * Collects an axis's pending error records as text by running the MC_ReadAxisError block in a
 * cyclic program until it reports a count of zero. The free function first puts its own line width
 * and format into the axis's text request, then lets the controller run until the reader has
 * finished or the time is up. Afterwards it removes the program, disables the block and restores
 * the request, before it throws or hands over the records.
 */
#include "kvx10/host/error_texts.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <kvx10/mc/axis_error.hpp>

#include "application/library_blocks.hpp"

namespace kvx10::host {
namespace {

/// The lines of a text as the NC manager fills them: `columns` characters each, padded.
std::vector<std::string> lines_of(std::string_view text, std::size_t columns) {
  std::vector<std::string> lines;
  // With 8 columns, "Lag     error   " gives "Lag" and "error". Blank lines are dropped, so the
  // result can have fewer lines than the text has rows.
  for (std::size_t start = 0; start < text.size(); start += columns) {
    std::string_view line = text.substr(start, columns);
    line = line.substr(0, line.find('\0'));
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string_view::npos) lines.emplace_back(line.substr(0, end + 1));
  }
  return lines;
}

/// Shows one record after the other: each is taken once the block is valid, then acknowledged
/// with an edge of `Acknowledge`.
class ErrorReader {
 public:
  // The buffer is capped at 0xFFFF because DataLength has 16 bits; 80 columns take 80 * 32 = 2560
  // bytes.
  ErrorReader(KVX10AXIS_typ& axis, const ErrorTextSettings& settings)
      : block_{library_block<MC_ReadAxisError_typ>("MC_ReadAxisError")},
        columns_{settings.columns},
        text_(std::min<std::size_t>(std::size_t{settings.columns} * max_lines, 0xFFFF), '\0') {
    if (block_ == nullptr) throw std::runtime_error{"the motion library is not loaded"};
    // The name and its terminating null must fit the array, since strcpy below checks no bound.
    if (settings.text_module.size() >= sizeof fb_.DataObjectName) {
      throw std::invalid_argument{"the name of an error-text module has at most 11 characters"};
    }
    fb_.Axis = &axis;
    fb_.DataAddress = text_.data();
    fb_.DataLength = static_cast<std::uint16_t>(text_.size());
    std::strcpy(fb_.DataObjectName, settings.text_module.c_str());
    fb_.Enable = true;
  }

  void call() {
    block_(&fb_);
    if (fb_.Error || finished_) return;
    // This call has shown the block the raised Acknowledge, so a record takes at least two calls:
    // one to store it, one to lower the input again.
    if (fb_.Acknowledge) {
      fb_.Acknowledge = false;  // the next call shows the next record
      return;
    }
    if (!fb_.Valid) return;
    if (fb_.AxisErrorCount == 0) {
      finished_ = true;
      return;
    }
    const std::string_view text{text_.data(), text_.size()};
    // The lines are copied out before the acknowledgement, because the next record arrives in the
    // same buffer.
    errors_.push_back({fb_.AxisErrorID, lines_of(text, columns_)});
    fb_.Acknowledge = true;
  }

  void stop() {
    fb_.Enable = false;
    block_(&fb_);
  }

  [[nodiscard]] bool finished() const { return finished_ || fb_.Error; }
  [[nodiscard]] ErrorCode error() const { return fb_.Error ? fb_.ErrorID : ErrorCode{}; }
  [[nodiscard]] std::vector<AxisErrorText>& errors() { return errors_; }

 private:
  static constexpr std::size_t max_lines = 32;

  BlockFunction<MC_ReadAxisError_typ>* block_;
  std::size_t columns_;
  std::string text_;
  MC_ReadAxisError_typ fb_{};
  std::vector<AxisErrorText> errors_;
  bool finished_ = false;
};

}  // namespace

std::vector<AxisErrorText> read_error_texts(Controller& plc, KVX10AXIS_typ& axis,
                                            const ErrorTextSettings& settings) {
  ErrorReader reader{axis, settings};
  TextRequest& request = axis.message.text;
  const std::uint16_t columns = request.columns;
  const std::uint16_t format = request.format;
  request.columns = settings.columns;
  request.format = settings.break_at_blanks ? text_format::break_at_blanks : 0;

  const platform::ProgramId program = plc.add_program(settings.task_class, [&] { reader.call(); });
  const bool finished = plc.run_until([&] { return reader.finished(); }, settings.timeout);
  // The program holds a reference to the local reader, so it must be gone before this function
  // returns.
  plc.remove_program(program);
  // Taken before stop(), which calls the block once more and can thereby change its outputs.
  const ErrorCode error = reader.error();
  reader.stop();
  request.columns = columns;
  request.format = format;

  if (error != ErrorCode{}) {
    throw std::runtime_error{"MC_ReadAxisError failed with error " +
                             std::to_string(to_underlying(error))};
  }
  if (!finished) throw std::runtime_error{"the axis's error records did not come in time"};
  return std::move(reader.errors());
}

}  // namespace kvx10::host
