// Makes a drive receive any data point of the network, whoever sends it.
#pragma once

#include <cstdint>

#include "frame/network/master_send.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

struct ReceiveDataRecord {
  FbId fb;
  ReceiveKeys keys;
  std::uint8_t station = 0;
  std::uint16_t bit_offset = 0;  ///< In the station's frame.
  std::uint16_t data_type = 0;
  std::uint8_t interpolation_mode = 0;
  std::uint8_t receive_number = 0;  ///< 1 to 5; 0 takes any.
};

/// Call it with the same arguments until there is no obstacle. `index` names the receive entry, and
/// must be kept from call to call.
[[nodiscard]] Obstacle ReceiveNetworkDataInit(McObj& axis, const ReceiveDataRecord& request,
                                              std::uint8_t& index);

}  // namespace kvx10::mc
