/// The data points through which the stack copies between a node's frames and the manager's
/// buffers.
#pragma once

#include <cstdint>

#include <kvx10/bytes.hpp>
#include <kvx10/nc_records.hpp>

#include "core/errors/result.hpp"
#include "network/powerlink/state.hpp"

namespace kvx10::nc {

struct NcMod;

/// The values are the letters in a data point's name.
enum class PointDirection : char { ToDrive = 'Q', FromDrive = 'I', ReadBack = 'R' };

/// A place in a frame on the bus of a drive.
struct FramePlace {
  PointDirection direction;
  std::uint8_t node;
  std::uint16_t offset;
};

/// Binds `buffer` to that place, unless `point` is bound already. Returns the stack's status; a
/// failure is also logged and described in `error`.
platform::Status nc_CECreate(NcMod& mod, ErrorRecord& error, FramePlace place, MutableBytes buffer,
                             std::uint8_t task_class, PlDataPoint& point);

/// The same for a caller that wants only the error.
Result<> bind_point(NcMod& mod, FramePlace place, MutableBytes buffer, std::uint8_t task_class,
                    PlDataPoint& point);

/// Binds `time_us` to the time at which the node's last frame arrived.
Result<> nc_CECreate_NETTIME(NcMod& mod, std::uint32_t& time_us, std::uint8_t task_class,
                             PlDataPoint& point);

/// Creates all the points of a drive; in the boot loader only those of the first parameter slot.
Result<> nc_net_CECreate_NcMod(NcMod& mod);

/// Tells the library where a piece of the cyclic data lies.
void offer_point(CyclicDataPoint& point, MutableBytes buffer);

}  // namespace kvx10::nc
