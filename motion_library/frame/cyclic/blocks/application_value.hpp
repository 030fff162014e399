// What the blocks share that bring one variable of the application into the cyclic data.
#pragma once

#include <kvx10/mc/cyclic_data.hpp>

#include "frame/block.hpp"
#include "frame/cyclic/slot_setup.hpp"

namespace kvx10::mc {

template <class Fb>
[[nodiscard]] Obstacle accept_value(Fb& fb, const McObj& axis) {
  if (!fb.DataAddress) return fail(ErrorCode::DataAddressInvalid);
  if constexpr (std::is_same_v<decltype(fb.Mode), CyclicReadMode>) {
    if (fb.Mode > CyclicReadMode::EveryRecord) return fail(ErrorCode::InvalidInput);
    if (fb.Mode == CyclicReadMode::EveryRecord && axis.channel->on_can()) {
      return fail(ErrorCode::NotOnCanBus);
    }
  }
  fb.ParIDValue = fb.ParID;
  fb.DataAddressValue = fb.DataAddress;
  fb.DataTypeValue = fb.DataType;
  fb.ModeValue = fb.Mode;
  return {};
}

/// The ParID is the application's choice, so a drive that refuses it has been given a wrong input.
template <class Fb>
[[nodiscard]] CycInitRecord request_for(Fb& fb, FbId id) {
  return {.fb = id,
          .cyclic_key = fb.CyclicKey,
          .list_key = fb.ListKey,
          .restarted = is_new_edge(fb),
          .application_type = fb.DataTypeValue,
          .when_refused = ErrorCode::InvalidInput};
}

}  // namespace kvx10::mc
