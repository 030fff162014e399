// Who in a node answers a request: a test, the boot loader, the system services or the kernel.

#include <algorithm>
#include <iterator>

#include "drive/node.hpp"
#include "runtime/faults.hpp"

namespace kvx10::host {

void Node::log(const Request& request, Route route, std::uint8_t sequence, std::size_t length) {
  requests.push_back({now_, route, request.channel, request.kind, request.par_id, sequence,
                      to_buffer(slice(request.data, 0, length))});
}

std::optional<DriveError> Node::serve(Request& request) {
  const std::optional<DriveError> forced = forced_answer(request);
  if (!forced) return execute(request);
  if (!*forced) return std::nullopt;
  if (is_warning(forced->code)) static_cast<void>(execute(request));
  return forced;
}

void Node::serve_broadcast(Request& request) {
  const bool is_segment = is_one_of(request.par_id, ParId::WriteSegment, ParId::WriteLastSegment);
  if (is_segment && !channels_.front().system.is_receiving()) return;
  if (has_number_ || request.par_id == ParId::SelectNodeNumber) static_cast<void>(execute(request));
}

std::optional<DriveError> Node::forced_answer(const Request& request) {
  const auto entry = faults.answers.find(request.par_id);
  if (entry == faults.answers.end()) return std::nullopt;
  ForcedAnswer& forced = entry->second;
  if (forced.kind.value_or(request.kind) != request.kind) return std::nullopt;
  if (count_down(forced.after) || !count_down(forced.times)) return std::nullopt;
  return DriveError{forced.error, forced.info};
}

DriveError Node::execute(Request& request) {
  if (request.channel >= channels_.size()) return ErrorCode::InvalidParId;
  if (request.is_write()) {
    switch (request.par_id) {
      case ParId::SoftwareReset: reset_requested_ = true; return {};
      case ParId::ChangeBootState: start_operating_system(); return {};
      case ParId::SelectNodeNumber: select_node_number(request); return {};
      default: break;
    }
  }
  Channel& channel = channels_[request.channel];
  if (const auto result = channel.system.serve(request, now_)) return *result;
  return ask_kernel(channel, request);
}

DriveError Node::ask_kernel(Channel& channel, Request& request) {
  if (channel.kernel->is_data_block(request.par_id)) {
    if (const DriveError error = channel.system.check_no_block_open(request)) return error;
  }
  if (const DriveError error = channel.kernel->serve(request)) return error;
  if (request.par_id == ParId::GeneralStatus) {
    return request.answer_with(load_le<std::uint32_t>(request.answer) | faults.general_status_bits);
  }
  return {};
}

namespace {

std::vector<DriveRequest> select(const std::vector<DriveRequest>& requests, RequestKind kind,
                                 ParId par_id) {
  std::vector<DriveRequest> selected;
  std::ranges::copy_if(requests, std::back_inserter(selected), [&](const DriveRequest& request) {
    return request.kind == kind && request.par_id == par_id;
  });
  return selected;
}

}  // namespace

std::vector<DriveRequest> EmulatedDrive::writes_of(ParId par_id) const {
  return select(requests, RequestKind::Write, par_id);
}

std::vector<DriveRequest> EmulatedDrive::reads_of(ParId par_id) const {
  return select(requests, RequestKind::Read, par_id);
}

std::vector<ParId> EmulatedDrive::written_par_ids() const {
  std::vector<ParId> written;
  for (const DriveRequest& request : requests) {
    if (request.is_write()) written.push_back(request.par_id);
  }
  return written;
}

}  // namespace kvx10::host
