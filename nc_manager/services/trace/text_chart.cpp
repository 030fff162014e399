/*
 * Turns a binary recording into chart text. parse_block reads each drive's header into a Block
 * with its points, row size and number of complete rows; ChartWriter then writes a title line for
 * every point, followed by rows that place the drives side by side. Each drive keeps its own
 * clock: first_times shifts it so that 0 is the trigger of the reference block, and row_line
 * advances it by the drive's sampling time. Blocks only view the recording, which has to outlive
 * the writing.
 */
#include "services/trace/text_chart.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <kvx10/arithmetic.hpp>
#include <kvx10/par_id.hpp>

#include "core/text/text.hpp"
#include "network/storage/dates.hpp"
#include "network/storage/sink.hpp"
#include "services/trace/recording.hpp"

namespace kvx10::nc {
namespace {

// Five 32-bit fields and ten point entries of four bytes make up the 60 bytes of
// trace_block_header_size.
constexpr std::size_t max_block_points = 10;
/// A 64-bit floating-point value: the one type that takes eight bytes of a row.
constexpr std::uint8_t long_real_type = 17;
/// Assumed for the pre-trigger rows of a block without points.
constexpr std::uint32_t bytes_per_empty_row = 4;

struct Point {
  ParId par_id{};
  std::uint8_t type = 0;
  std::size_t offset = 0;  ///< In its row.
};

/// A drive's block, as far as the bytes uploaded reach.
struct Block {
  std::string_view name;
  std::vector<Point> points;
  std::size_t row_bytes = 0;
  std::size_t rows = 0;
  float sampling_time = 0;  ///< [s]
  std::uint32_t first_sample_us = 0;
  std::uint32_t pre_trigger_bytes = 0;
  Bytes samples;

  // Valid for row < rows only. With a 4-byte point followed by an 8-byte one, a row has 12 bytes,
  // and the second value of row 2 starts at 2 * 12 + 4 = 28.
  [[nodiscard]] Bytes value(std::size_t row, const Point& point) const {
    const std::size_t size = point.type == long_real_type ? 8 : 4;
    return slice(samples, row * row_bytes + point.offset, size);
  }
};

Block parse_block(Bytes data, std::string_view name) {
  Block block{.name = name};
  // A block too short for its header has no points and no rows: it adds no columns, yet keeps its
  // place, so that the reference index and the times still match.
  if (data.size() < trace_block_header_size) return block;
  ByteReader header{data};
  const auto sample_count = header.le<std::uint32_t>();
  block.sampling_time = header.le<float>();
  header.skip(sizeof(float));
  block.first_sample_us = header.le<std::uint32_t>();
  block.pre_trigger_bytes = header.le<std::uint32_t>();
  for (std::size_t i = 0; i < max_block_points; ++i) {
    const ParId par_id{header.le<std::uint16_t>()};
    const std::uint8_t type = header.byte();
    header.skip(1);
    // The first empty entry ends the list; the samples start behind the full header however few
    // entries are used.
    if (par_id == ParId::None) break;
    block.points.push_back({par_id, type, block.row_bytes});
    block.row_bytes += type == long_real_type ? 8 : 4;
  }
  block.samples = data.subspan(trace_block_header_size);
  if (block.row_bytes != 0) {
    // The header may promise more than was uploaded: with 12-byte rows, a sample count of 100 and
    // 1000 bytes, 1000 / 12 gives 83 rows, and the 4 bytes left over are ignored.
    block.rows = std::min<std::size_t>(sample_count, block.samples.size() / block.row_bytes);
  }
  return block;
}

/// A drive keeps a value of one or two bytes in the low bytes of its word.
std::string value_text(Bytes value, std::uint8_t type) {
  const auto word = load_le<std::uint32_t>(value);
  std::string text;
  // The type decides how many low bits count and whether they are signed: the word 0xFF gives
  // 255.0 for type 1 but -1.0 for type 2. Integers get ".0", so they read as decimal numbers like
  // the floating-point values.
  switch (type) {
    case 1: append_formatted(text, "%ld.0", long{static_cast<std::uint8_t>(word)}); break;
    case 2: append_formatted(text, "%ld.0", long{static_cast<std::int8_t>(word)}); break;
    case 3: append_formatted(text, "%ld.0", long{static_cast<std::int16_t>(word)}); break;
    case 4: append_formatted(text, "%ld.0", long{static_cast<std::int32_t>(word)}); break;
    case 5: append_formatted(text, "%lu.0", static_cast<unsigned long>(word & 0xFFU)); break;
    case 6: append_formatted(text, "%lu.0", static_cast<unsigned long>(word & 0xFFFFU)); break;
    case 7: append_formatted(text, "%lu.0", static_cast<unsigned long>(word)); break;
    case 8: append_formatted(text, "%.16f", double{load_le<float>(value)}); break;
    case long_real_type: append_formatted(text, "%.16f", load_le<double>(value)); break;
    // An unknown type still fills its field, so the columns behind it stay in place.
    default: text = "000000";
  }
  return text;
}

class ChartWriter {
 public:
  ChartWriter(const TraceStorage& storage, std::vector<Block> blocks, std::size_t reference)
      : comma_{storage.format == DatObjFormat::CommaSeparated},
        blocks_{std::move(blocks)},
        reference_{reference} {}

  Result<> write(Sink& sink, const NcDateTime& now) {
    std::string date;
    append_formatted(date, "%02u/%02u/%02u, %02u:%02u:%02u", unsigned{now.month}, unsigned{now.day},
                     now.year % 100U, unsigned{now.hour}, unsigned{now.minute},
                     unsigned{now.second});
    for (const Block& block : blocks_) {
      for (const Point& point : block.points) {
        if (const auto written = sink.write(as_bytes(header_line(block, point, date))); !written) {
          return written;
        }
      }
    }
    // row_line advances these times, so the rows have to be written in order and once each.
    std::vector<double> times = first_times();
    std::size_t rows = 0;
    for (const Block& block : blocks_) rows = std::max(rows, block.rows);
    for (std::size_t row = 0; row < rows; ++row) {
      if (const auto written = sink.write(as_bytes(row_line(row, times))); !written) {
        return written;
      }
    }
    return {};
  }

 private:
  static Bytes as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  std::string header_line(const Block& block, const Point& point, const std::string& date) const {
    std::string line;
    append_formatted(line, "%% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"%.*s: ParID=%d, %s\"",
                     static_cast<int>(block.name.size()), block.name.data(),
                     int{to_underlying(point.par_id)}, date.c_str());
    line += " XUNIT=\"time/s\" YUNIT=\" \" FORMULA=\"DO_NOT_CHANGE_ORIGINAL_DATA\"";
    // The block's own rows, without the blank ones that pad it to the longest block.
    append_formatted(line, " ROWS=%lu COLS=2 ", static_cast<unsigned long>(block.rows));
    if (comma_) line += "COLSEP=\"COMMA\" ,";
    line += "\r\n";
    return line;
  }

  /// Time 0 is the trigger of the reference drive.
  std::vector<double> first_times() const {
    const Block& reference = blocks_[reference_];
    const std::uint32_t row_bytes = reference.row_bytes != 0
                                        ? static_cast<std::uint32_t>(reference.row_bytes)
                                        : bytes_per_empty_row;
    // The drive gives the pre-trigger part in bytes: 400 bytes at 8 a row are 50 rows. At 800 us a
    // row the reference block then starts at -0.04 s, and a drive whose first sample came 200 us
    // later starts at -0.0398 s.
    const std::int64_t pre_trigger_rows = reference.pre_trigger_bytes / row_bytes;
    const std::int64_t row_us = saturate<std::int32_t>(double{reference.sampling_time} * 1e6 + 0.5);
    std::vector<double> times;
    for (const Block& block : blocks_) {
      // Subtracting unsigned and then casting survives a wrap of the microsecond counter: 5 -
      // 4294967291 gives 10. A drive that began before the reference gets a negative offset.
      const auto offset_us =
          static_cast<std::int32_t>(block.first_sample_us - reference.first_sample_us);
      times.push_back(static_cast<double>(offset_us - pre_trigger_rows * row_us) / 1e6);
    }
    return times;
  }

  std::string row_line(std::size_t row, std::vector<double>& times) const {
    std::string line;
    bool first = true;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const Block& block = blocks_[b];
      for (const Point& point : block.points) {
        // These blanks stay when the block has run out of rows; the separators are still written,
        // which keeps the other drives in their columns.
        std::string time = comma_ ? "       " : "      ";
        std::string value = comma_ ? "       " : "     ";
        if (row < block.rows) {
          time.clear();
          append_formatted(time, "%.6f", times[b]);
          value = value_text(block.value(row, point), point.type);
        }
        // With commas, a comma follows every field, the last one too; with tabs, the separator
        // stands before each pair but the first.
        if (comma_) {
          line.append(time).append(",").append(value).append(",");
        } else {
          if (!first) line += '\t';
          line.append(time).append(" \t ").append(value).append(" ");
        }
        first = false;
      }
      // Once a row and not once a point, since all points of a drive share their sampling instant.
      times[b] += double{block.sampling_time};
    }
    line += "\r\n";
    return line;
  }

  bool comma_;
  std::vector<Block> blocks_;
  std::size_t reference_;
};

}  // namespace

Result<> write_text_chart(Sink& sink, const TraceStorage& storage, const TraceBlocks& recording,
                          const NcDateTime& date) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < recording.blocks.size(); ++i) {
    blocks.push_back(parse_block(recording.blocks[i], recording.names[i]));
  }
  // first_times indexes the reference block, so at least one block must exist.
  if (blocks.empty()) return ErrorCode::TraceNoData;
  return ChartWriter{storage, std::move(blocks), recording.reference}.write(sink, date);
}

Result<> mutrc_convert_bin_to_text_file(const PlatformFunctionSet& functions,
                                        const TraceStorage& storage, const TraceBlocks& recording) {
  // Tested before the file is opened, so that a recording without blocks creates none.
  if (recording.blocks.empty()) return ErrorCode::TraceNoData;
  const FileName file{text_of(storage.DatObjDevice), text_of(storage.DatObjName),
                      storage.format == DatObjFormat::CommaSeparated ? ".csv" : ".txt",
                      storage.type == DatObjType::FileWithDate};
  auto sink = open_sink(functions, file, 0);
  if (!sink) return sink.error();
  // The chart is written while the argument is evaluated; finish then receives the outcome, so it
  // runs after a failed write as well.
  return (*sink)->finish(write_text_chart(**sink, storage, recording, nc_get_date_time())).error();
}

}  // namespace kvx10::nc
