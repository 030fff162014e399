/*
 * Answers a request for the safety data of one axis channel, either with the address of the
 * channel's `SafetyBlock` or with one cyclic record unpacked into the caller's buffer.
 * `qmc_action_hw` checks the axis, then looks for the request in `record_requests`, whose row
 * gives `read_record` the format, the length range and the writer. Both answers come from the
 * block inside the drive channel, and a refused request leaves the output buffer untouched.
 */
#include "core/safety/safety_status.hpp"

#include <algorithm>
#include <optional>

#include <kvx10/bytes.hpp>

#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t own_point = 0;
constexpr std::uint8_t shared_point = SafetyRecord<4>::shared_point_format;

/// Each byte becomes eight, bit 0 first.
void copy_bits_into_bytes(Bytes source, ByteWriter& output) {
  for (const std::uint8_t byte : source) {
    // A source byte of 0x05 comes out as 1, 0, 1, 0, 0, 0, 0, 0.
    for (unsigned bit = 0; bit < 8; ++bit) output.byte(byte >> bit & 1);
  }
}

void write_bits(Bytes data, ByteWriter& output) { copy_bits_into_bytes(data, output); }

/// Three bytes of bits, a 16-bit and a 32-bit value, and with the longer record more bits.
void write_inputs(Bytes data, ByteWriter& output) {
  constexpr std::size_t first_value = 32;
  constexpr std::size_t second_value = 36;
  ByteReader record{data};
  copy_bits_into_bytes(record.take(3), output);
  const Bytes short_value = record.take(2);
  const Bytes long_value = record.take(4);
  copy_bits_into_bytes(record.take(1), output);
  // Three bytes of bits fill places 0 to 23, and the tenth byte of a longer record fills 24 to 31.
  // The seeks hold the two values at 32 and 36 in both cases, so a 9-byte record leaves zeros in
  // the gap.
  output.seek(first_value);
  output.bytes(short_value).seek(second_value);
  output.bytes(long_value);
}

void write_shared_inputs(Bytes data, ByteWriter& output) {
  // Four bytes become 32. The other six of the 10-byte record go unchanged to places 32 to 37, and
  // the rest of the 44 stays zero.
  copy_bits_into_bytes(data.first(4), output);
  output.bytes(data.subspan(4));
}

struct RecordRequest {
  SafetyRequest request;
  std::uint32_t output_size;
  bool inputs;
  std::uint8_t format;
  std::uint16_t min_length;
  std::uint16_t max_length;
  void (*write)(Bytes data, ByteWriter& output);
};

// `output_size` has to cover all that the row's writer puts out: 3 bytes of bits need 24 places, 4
// need 32.
constexpr RecordRequest record_requests[] = {
    {SafetyRequest::Outputs, 24, false, own_point, 3, 3, write_bits},
    {SafetyRequest::Inputs, 40, true, own_point, 9, 10, write_inputs},
    {SafetyRequest::SharedOutputs, 32, false, shared_point, 4, 4, write_bits},
    {SafetyRequest::SharedInputs, 44, true, shared_point, 10, 10, write_shared_inputs},
};

template <std::size_t capacity>
NcStatus read_record(const RecordRequest& request, const SafetyRecord<capacity>& record,
                     MutableBytes output) {
  if (!record.valid) return record.status != 0 ? NcStatus{record.status} : NcStatus::NotReady;
  if (record.format != request.format) return NcStatus::WrongRecordFormat;
  if (record.length < request.min_length || record.length > request.max_length) {
    return NcStatus::WrongRecordLength;
  }
  // Cleared only once every check has passed. The input writers leave places out and rely on these
  // zeros.
  std::ranges::fill(output, 0);
  ByteWriter writer{output};
  request.write(slice(Bytes{record.data}, 0, record.length), writer);
  return NcStatus::Ok;
}

NcStatus hand_out_block(const KVX10AXIS_typ& axis, SafetyBlock& block, MutableBytes output) {
  const Ptr32<SafetyBlock> address{&block};
  if (output.size() != sizeof address) return NcStatus::InvalidSize;
  // The caller gets an address and not a copy, so the name is filled in before the address goes
  // out.
  set_text(block.axis_name, text_of(axis.identity.name));
  copy_bytes(output, bytes_of(address));
  return NcStatus::Ok;
}

NcStatus check_axis(const kvx10::NcObj* object) {
  if (object == nullptr || !object->is_real_axis()) return NcStatus::InvalidObjectType;
  const KVX10AXIS_typ& axis = object->axis();
  if (axis.identity.type != NcObjectType::Axis) return NcStatus::InvalidObjectType;
  if (axis.identity.interface_kind != InterfaceKind::Powerlink) return NcStatus::WrongInterface;
  return axis.own_nc_object ? NcStatus::Ok : NcStatus::NullObject;
}

}  // namespace

NcStatus qmc_action_hw(kvx10::NcObj* object, std::uint16_t request, void* output,
                       std::uint32_t output_size) {
  if (output == nullptr) return NcStatus::NullRecord;
  if (const NcStatus status = check_axis(object); status != NcStatus::Ok) return status;
  const KVX10AXIS_typ& axis = object->axis();
  SafetyBlock& block = own(object)->drive_channel().net.safety;
  const MutableBytes bytes{static_cast<std::uint8_t*>(output), output_size};
  // Answered ahead of the network check, so the address can be had before the network is
  // initialised, while the records are still refused.
  if (SafetyRequest{request} == SafetyRequest::Block) return hand_out_block(axis, block, bytes);

  const auto* row =
      std::ranges::find(record_requests, SafetyRequest{request}, &RecordRequest::request);
  if (row == std::end(record_requests)) return NcStatus::InvalidAction;
  if (output_size != row->output_size) return NcStatus::InvalidSize;
  if (!axis.network.initialised) return NcStatus::Refused;
  return row->inputs ? read_record(*row, block.input, bytes)
                     : read_record(*row, block.output, bytes);
}

}  // namespace kvx10::nc
