// Reads or writes one drive parameter, or reads a data block, through the axis structure.
//
// The list lock guards that structure's service block. A `request_…` function takes it when the
// list is free and keeps it only if the NC manager accepts; the `poll_…` function gives it back.
#pragma once

#include <cstdint>
#include <optional>

#include <kvx10/mc/instance.hpp>

#include "frame/transfer/list_transaction.hpp"
#include "frame/transfer/nc_action.hpp"

namespace kvx10::mc {

/// A parameter as the NC manager describes it.
struct ParIdInfo {
  ParType type = ParType::Unknown;
  std::uint16_t length = 0;  ///< [bytes]

  /// Whether an application's variable of the type `expected` can hold the parameter.
  [[nodiscard]] constexpr bool matches(ParTypeWord expected) const {
    if (expected == ParTypeWord::any()) return true;
    return type != ParType::Unknown && type == expected.type() &&
           (type != ParType::Bytes || length == expected.length());
  }
};

// For the holder of the list lock.

/// Answered at once; nothing while the axis takes no actions.
[[nodiscard]] std::optional<ParIdInfo> describe_par_id(McObj& axis, ParId par_id);
/// Sends one of the service actions. `data` is where the value lies or goes; null for text.
[[nodiscard]] bool send_service(McObj& axis, NcAction action, ParId par_id, void* data, FbId fb);
[[nodiscard]] Transfer service_result(const McObj& axis);

// For everyone else.

/// Nothing while it is not the caller's turn.
[[nodiscard]] std::optional<ParIdInfo> request_description(McObj& axis, std::uint8_t& key,
                                                           ParId par_id);

/// Reads into `destination`, or without one into the axis's service cell.
[[nodiscard]] bool request_read(McObj& axis, std::uint8_t& key, ParId par_id, FbId fb,
                                void* destination = nullptr);
[[nodiscard]] Transfer poll_service(McObj& axis, std::uint8_t& key);

/// What has been read into the service cell.
template <Scalar T>
[[nodiscard]] T service_value(const McObj& axis) {
  return load_le<T>(axis.service_cell);
}
/// The same for a number of any type; a real one is cut towards zero.
[[nodiscard]] std::int32_t service_value_as_integer(const McObj& axis, ParType type);

/// Reads the position data block of an encoder: 0 is the axis's own.
[[nodiscard]] bool request_encoder_data(McObj& axis, std::uint8_t& key, std::uint8_t encoder,
                                        EncoderData& destination, FbId fb);
[[nodiscard]] Transfer poll_data_block(McObj& axis, std::uint8_t& key);

}  // namespace kvx10::mc
