/*
 * Serves single-parameter and data-block requests through records in the axis structure that all
 * blocks share, so the list lock must be held from filling a record until its answer has been
 * read. A request takes the lock, fills the record and sends the action; later calls poll with the
 * same key until the result is no longer Running. The functions without a key leave the lock alone
 * and rely on their caller to hold it.
 */
#include "frame/transfer/par_id_service.hpp"

namespace kvx10::mc {
namespace {

bool keep_lock_if(bool accepted, McObj& axis, std::uint8_t& key) {
  if (!accepted) unlockMcObjParArray(axis, key);
  return accepted;
}

Transfer poll(McObj& axis, std::uint8_t& key, Transfer result) {
  // Without the lock the answer may be another block's: the axis has been initialised anew.
  if (!axis.list.lock.is_held_with(key)) result = Transfer::Failed;
  // The lock goes back with the first final result, so the caller must act on that result and not
  // poll for it again.
  if (result != Transfer::Running) unlockMcObjParArray(axis, key);
  return result;
}

}  // namespace

std::optional<ParIdInfo> describe_par_id(McObj& axis, ParId par_id) {
  ServiceBlock& service = axis.app->service;
  service.par_id = par_id;
  if (!send_action(axis, actions::par_id_info, FbId::None)) return std::nullopt;
  // The two answer words hold the type and the length, or all ones.
  return ParIdInfo{static_cast<ParType>(to_underlying(service.answer) & 0xFF),
                   service.answer_length};
}

bool send_service(McObj& axis, NcAction action, ParId par_id, void* data, FbId fb) {
  ServiceBlock& service = axis.app->service;
  service.par_id = par_id;
  // Reset before sending, because a repeated read of the same parameter would otherwise find its
  // old echo and count as Done at once.
  service.answer = ServiceBlock::pending;
  return send_action(axis, action, data, fb);
}

Transfer service_result(const McObj& axis) {
  const ServiceBlock& service = axis.app->service;
  if (service.answer == ServiceBlock::pending) return Transfer::Running;
  // Success is the parameter's own number coming back; any other answer that is not pending counts
  // as a failure.
  const bool echoed = service.answer != ServiceBlock::failed && service.answer == service.par_id;
  return echoed ? Transfer::Done : Transfer::Failed;
}

std::optional<ParIdInfo> request_description(McObj& axis, std::uint8_t& key, ParId par_id) {
  if (!take_list(axis, key)) return std::nullopt;
  const auto info = describe_par_id(axis, par_id);
  // The description is already copied into info, so the lock can go back in the same call, whether
  // or not there was an answer.
  unlockMcObjParArray(axis, key);
  return info;
}

bool request_read(McObj& axis, std::uint8_t& key, ParId par_id, FbId fb, void* destination) {
  if (!take_list(axis, key)) return false;
  if (destination == nullptr) {
    // Cleared so that a value narrower than the cell leaves no bytes of an earlier read behind it.
    axis.service_cell = {};
    destination = &axis.service_cell;
  }
  return keep_lock_if(send_service(axis, actions::read_par_id, par_id, destination, fb), axis, key);
}

Transfer poll_service(McObj& axis, std::uint8_t& key) {
  return poll(axis, key, service_result(axis));
}

// The type decides width and sign: a byte 0xFF gives 255 as UI1 but -1 as I1.
std::int32_t service_value_as_integer(const McObj& axis, ParType type) {
  switch (type) {
    case ParType::Bool:
    case ParType::UI1: return service_value<std::uint8_t>(axis);
    case ParType::I1: return service_value<std::int8_t>(axis);
    case ParType::I2: return service_value<std::int16_t>(axis);
    case ParType::UI2: return service_value<std::uint16_t>(axis);
    case ParType::R4: return saturate(service_value<float>(axis));
    default: return service_value<std::int32_t>(axis);
  }
}

bool request_encoder_data(McObj& axis, std::uint8_t& key, std::uint8_t encoder,
                          EncoderData& destination, FbId fb) {
  if (!take_list(axis, key)) return false;
  DataBlockService& request = axis.app->data_block;
  request.par_id = ParId::EncoderPositionData;
  request.indices[0] = {ParId::EncoderPositionDataIndex, encoder};
  request.indices[1].par_id = ParId::None;
  request.buffer_length = sizeof destination;
  // The address is kept in the record, so destination must stay valid until poll_data_block
  // reports an end.
  request.buffer = &destination;
  return keep_lock_if(send_action(axis, actions::read_data_block, fb), axis, key);
}

Transfer poll_data_block(McObj& axis, std::uint8_t& key) {
  const DataBlockService& request = axis.app->data_block;
  // Tested before done, so a request that shows both counts as failed.
  if (request.error != 0) return poll(axis, key, Transfer::Failed);
  return poll(axis, key, request.done != 0 ? Transfer::Done : Transfer::Running);
}

}  // namespace kvx10::mc
