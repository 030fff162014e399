// Makes a drive receive any data point of the network, whoever sends it.
#pragma once

#include <bitset>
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

/// A data point of the network frame, as a receive entry holds it.
struct DataPoint {
  std::uint8_t station = 0;
  std::uint16_t bit_offset = 0;  ///< In the station's frame.
  std::uint16_t data_type = 0;
  std::uint8_t interpolation_mode = 0;
};

/// Receive entries that a caller has chosen for other data points and not yet recorded.
using ChosenEntries = std::bitset<receive_entry_count>;

/// Chooses the entry that is to receive the data point: the one with `number` (1 to 5), which must
/// not receive anything else unless it was given by number for this data point; or, with `number`
/// 0, one that receives the data point already and was not given by number, else a free one. Sets
/// `index` and tells why none fits.
[[nodiscard]] ErrorCode choose_receive_entry(const ReceiveEntries& entries, const DataPoint& point,
                                             std::uint8_t number, std::uint8_t& index,
                                             ChosenEntries chosen = {});

/// Records what the drive has confirmed.
void record_data_point(McObj& axis, std::uint8_t index, const DataPoint& point, bool fixed);

/// Call it with the same arguments until there is no obstacle. `index` names the receive entry, and
/// must be kept from call to call.
[[nodiscard]] Obstacle ReceiveNetworkDataInit(McObj& axis, const ReceiveDataRecord& request,
                                              std::uint8_t& index);

}  // namespace kvx10::mc
