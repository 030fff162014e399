// What a test can see and set in a node without going over the bus.

#include <stdexcept>
#include <string>

#include "drive/node.hpp"

namespace kvx10::host {
namespace {

[[noreturn]] void complain(const std::string& what, ParId par_id) {
  throw std::invalid_argument{"the drive cannot " + what + " ParID " +
                              std::to_string(to_underlying(par_id))};
}

}  // namespace

Node::Channel& Node::channel_at(unsigned index) {
  if (index >= channels_.size()) {
    throw std::invalid_argument{"the drive has no channel " + std::to_string(index)};
  }
  return channels_[index];
}

const ModuleBytes& Node::flash(SystemPart part) const { return flash_.module(part); }

std::uint32_t Node::read_word(ParId par_id, unsigned channel) {
  std::uint32_t word = 0;
  if (channel_at(channel).kernel->read(par_id, word)) complain("read", par_id);
  return word;
}

ErrorCode Node::write_word(ParId par_id, std::uint32_t word, unsigned channel) {
  CycParSlot slot;
  CycParSlot answer;
  store_le(slot.data, 0, word);
  Request request{channel, RequestKind::Write, par_id, slot.data, answer.data};
  return execute(request).code;
}

void Node::set_word(ParId par_id, std::uint32_t word, unsigned channel) {
  if (!channel_at(channel).kernel->set(par_id, word)) complain("set", par_id);
}

void Node::set_input(StatusBit input, bool high, unsigned channel) {
  ChannelTerminals& wiring = channel_at(channel).terminals;
  switch (input) {
    case StatusBit::ReferenceSwitch: wiring.switches.reference_switch = high; break;
    case StatusBit::PositiveEndSwitch: wiring.switches.positive_end_switch = high; break;
    case StatusBit::NegativeEndSwitch: wiring.switches.negative_end_switch = high; break;
    case StatusBit::Trigger1: wiring.triggers[0].level = high; break;
    case StatusBit::Trigger2: wiring.triggers[1].level = high; break;
    case StatusBit::Enable: channel_at(channel).enable_input = high; break;
    default: throw std::invalid_argument{"that bit of the status is no input"};
  }
}

void Node::report_error(ErrorCode error, std::uint32_t info, unsigned channel) {
  channel_at(channel).kernel->enter_error({error, info});
}

void Node::set_safety_status(Bytes payload, unsigned channel) {
  const auto [offset, length] = safety_payload(description_, SafetyData::Status, channel);
  set_frame_bytes(offset, slice(payload, 0, length));
}

void Node::set_safety_control(Bytes payload, unsigned channel) {
  const auto [offset, length] = safety_payload(description_, SafetyData::Control, channel);
  copy_bytes(slice(MutableBytes{wire.to_node}, offset, length), payload);
}

Buffer Node::safety_control(unsigned channel) const {
  const auto [offset, length] = safety_payload(description_, SafetyData::Control, channel);
  return to_buffer(slice(Bytes{wire.to_node}, offset, length));
}

void Node::set_frame_bytes(std::size_t offset, Bytes bytes) {
  copy_bytes(slice(MutableBytes{outgoing_}, offset), bytes);
}

}  // namespace kvx10::host
