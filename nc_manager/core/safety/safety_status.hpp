/// Gives the application's safety blocks the cyclic data of a drive's integrated safety controller.
#pragma once

#include <cstdint>

#include <kvx10/nc_records.hpp>

namespace kvx10::nc {

/// A "shared" request is for a drive whose channels share one safety data point.
enum class SafetyRequest : std::uint16_t {
  Block = 1,  ///< The `Ptr32` of the channel's `SafetyBlock`.
  Outputs = 2,
  Inputs = 3,
  SharedOutputs = 4,
  SharedInputs = 5,
};

/// Bits arrive as one byte each. `output_size` must be exactly that of the request.
NcStatus qmc_action_hw(kvx10::NcObj* object, std::uint16_t request, void* output,
                       std::uint32_t output_size);

}  // namespace kvx10::nc
