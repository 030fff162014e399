/*
 * A call that finds the master's list lock held with the caller's key polls the read under way.
 * One that does not looks up the data type if it is still unknown, then starts the read.
 */
#include "frame/network/master_value.hpp"

#include "frame/transfer/par_id_service.hpp"

namespace kvx10::mc {
namespace {

Obstacle await_value(const MasterValueRequest& request, MasterValueRead& read) {
  switch (poll_service(request.master, request.list_key)) {
    case Transfer::Running: return stay();
    case Transfer::Done:
      read.value = service_value_as_integer(request.master, read.type);
      return {};
    default: return fail(ErrorCode::InvalidInput);
  }
}

}  // namespace

Obstacle read_master_value(const MasterValueRequest& request, MasterValueRead& read) {
  McObj& master = request.master;
  if (master.list.lock.is_held_with(request.list_key)) return await_value(request, read);
  if (read.type == ParType::None) {
    const auto info = request_description(master, request.list_key, request.par_id);
    if (!info) return retry();
    if (!is_number(info->type)) return fail(ErrorCode::InvalidInput);
    // Kept from call to call, so a read that could not start is retried without a second look-up.
    read.type = info->type;
  }
  return request_read(master, request.list_key, request.par_id, request.fb) ? stay() : retry();
}

}  // namespace kvx10::mc
