// Reports what happens to a block to the NC manager.
#pragma once

#include <cstdint>

#include <kvx10/mc/axis_error.hpp>
#include <kvx10/net_trace_record.hpp>

#include "frame/records/mc_list.hpp"

namespace kvx10::mc {

/// Writes `BlockStarted`, `BlockError` or `BlockAborted` into the network trace; `detail` is the
/// error number, or the id of the block that has taken the axis, and `extra` a second word beside
/// it (the owner of the axis at an error, for blocks that name it). An error also goes into the
/// error records of `axis`, or without an axis into those of the network. `list` and `axis` may be
/// null.
void writeNetTraceInfo(const McList* list, FbId fb, TraceInfo event, const McObj* axis,
                       std::uint16_t detail = 0, std::uint16_t extra = 0);

/// Writes the event into the trace and nowhere else.
void trace_block_event(const McList* list, FbId fb, TraceInfo event, const McObj* axis,
                       std::uint16_t detail, std::uint16_t extra = 0);

[[nodiscard]] constexpr ErrorType GetErrorType(const ErrorRecord& record) {
  if (is_function_block_message(record.number)) return ErrorType::FunctionBlock;
  return is_warning(record.number) ? ErrorType::Warning : ErrorType::Error;
}

}  // namespace kvx10::mc
