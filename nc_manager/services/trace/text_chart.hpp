/// The text chart of a multi-axis trace: a column pair of time and value for every traced
/// parameter, the drives' blocks side by side. For the idle task.
#pragma once

#include <span>
#include <string_view>

#include <kvx10/bytes.hpp>
#include <kvx10/date_time.hpp>
#include <kvx10/traces.hpp>

#include "core/errors/result.hpp"

namespace kvx10::nc {

struct PlatformFunctionSet;

/// A recording as the drives sent it.
struct TraceBlocks {
  std::span<const Bytes> blocks;            ///< Each with its header.
  std::span<const std::string_view> names;  ///< One for each block.
  std::size_t reference = 0;                ///< The block whose trigger is time 0.
};

class Sink;

/// Writes the chart of the blocks, as far as each block's bytes reach, into `sink`; the titles
/// carry the date.
Result<> write_text_chart(Sink& sink, const TraceStorage& storage, const TraceBlocks& recording,
                          const NcDateTime& date);

/// `mutrc_convert_bin_to_text_file`: writes the chart into `DatObjName` with ".csv" or ".txt".
Result<> mutrc_convert_bin_to_text_file(const PlatformFunctionSet& functions,
                                        const TraceStorage& storage, const TraceBlocks& recording);

}  // namespace kvx10::nc
