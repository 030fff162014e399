/*
 * Fetches the NC manager's objects and entry points through `ncalloc`, and library functions
 * through a search by name. The head of the NC manager's records is requested and checked in two
 * separate calls, so the caller passes the status of the first on to the second. `bind_services`
 * then stores what it gets in the `McList` and stops at the first refusal. A CAN network that
 * cannot be fetched is only logged, so it does not by itself keep the library from starting.
 */
#include "frame/startup/binding.hpp"

#include <algorithm>
#include <string>

#include <kvx10/platform/nc_service.hpp>
#include <kvx10/traces.hpp>

#include "frame/log.hpp"

namespace kvx10::mc {
namespace {

constexpr const char* request_refused = "ncalloc error (see Binary Data)";
constexpr const char* version_mismatch = "NC-Man, MC-Lib version mismatch";

/// The first NC manager that served a motion library.
constexpr std::uint16_t oldest_manager_version = 0x1109;

template <class Pointer>
platform::Status request(NcallocRequest what, Pointer& result) {
  // Starts as null, so a call that sets no address gives the caller a null pointer and not a stale
  // one.
  void* address = nullptr;
  const platform::Status status =
      platform::ncalloc(what.interface_word, what.node_word, what.type, what.code, address);
  result = reinterpret_cast<Pointer>(address);
  return status;
}

/// A manager with a start-up error still hands out most things, so that blocks can show the error.
template <class Pointer>
StartResult fetch(NcallocRequest what, Pointer& result, bool despite_startup_error = true) {
  const platform::Status status = request(what, result);
  const bool granted =
      despite_startup_error ? delivered(NcStatus{status}) : status == platform::status::ok;
  // A good status without an address counts as a refusal too, because callers use the pointer
  // without a further test.
  if (granted && result != nullptr) return {};
  return StartFailure{request_refused, status};
}

template <class Structure>
StartResult fetch_trace_object(NcallocRequest what, Structure*& object) {
  if (const auto failure = fetch(what, object)) return failure;
  // Each trace object starts with a header that states its own size and version; both must fit
  // this library before the object is used.
  const ObjectHeader& header = object->header;
  if (header.size != sizeof(Structure)) {
    return StartFailure{"ncNET_GLOBAL, invalid size", header.size};
  }
  if (!versions_match(header.manager_version, package_version)) {
    return StartFailure{version_mismatch, header.manager_version};
  }
  return {};
}

}  // namespace

platform::Status request_nc_list(NcList*& nc_list) {
  return request(ncalloc_requests::nc_list, nc_list);
}

StartResult check_nc_list(platform::Status status, const NcList* nc_list) {
  // Has to be the first check, since the others read through the pointer.
  if (status != platform::status::ok || nc_list == nullptr) {
    return StartFailure{request_refused, status};
  }
  if (nc_list->revision != NcList::current_revision) {
    return StartFailure{"wrong revision MC_NC_LIST_REV", nc_list->revision};
  }
  // Tested before the general comparison, so that a manager such as 0x1108 is reported as
  // unsupported and not as a mismatch.
  if (nc_list->version < oldest_manager_version) {
    return StartFailure{"NC-Man not supporting MC-lib", nc_list->version};
  }
  if (!versions_match(nc_list->version, package_version)) {
    return StartFailure{version_mismatch, nc_list->version};
  }
  if (nc_list->module_count == 0) return StartFailure{"no NC-objects found"};
  return {};
}

StartResult bind_services(McList& list) {
  namespace requests = ncalloc_requests;
  // This function is optional: the status is ignored and nothing is logged if it is missing.
  platform::AnyFunction pl_action = nullptr;
  GetFPAsLib(platform::symbols::plAction.name, pl_action, WhenMissing::Silent);
  list.plAction = reinterpret_cast<platform::PlActionFunction*>(pl_action);

  // Each request runs only if those before it succeeded, so after a failure the later members are
  // not filled.
  StartResult failure = fetch_trace_object(requests::network_trace, list.network_trace);
  if (!failure) failure = fetch(requests::message_text, list.message.text_entry);
  if (!failure) failure = fetch_trace_object(requests::parameter_trace, list.parameter_trace);
  if (!failure) failure = fetch(requests::trace_block_event, list.p_NetTraceInfo_MC_FB);
  // Unlike the other entries, this one is accepted only with a status of ok, not from a manager
  // with a start-up error.
  if (!failure) failure = fetch(requests::structure_action, list.p_McNcaction_pParStruct, false);
  if (!failure) failure = fetch(requests::enter_error, list.p_EnterErrorRecord);
  return failure;
}

void bind_can_network(McCanNet& net, std::uint8_t index) {
  const NcallocRequest what =
      ncalloc_requests::object(InterfaceKind::Can, index, 1, NcObjectType::CanNetwork, 1);
  if (fetch(what, net.object, false)) {
    net.object = nullptr;
    // The network index goes into the upper byte of the info, so network 2 is logged as 0x200.
    log_problem("Cyc. to drive (info=mod_adr,cob_idx)", std::uint32_t{index} << 8);
    return;
  }
  const auto& slots = net.object->slots;
  // Slots count as configured up to the first one whose word and identifier are both 0. If that is
  // slot 3, the count is 3; if there is none, it is the size of the table.
  const auto unused = std::ranges::find_if(
      slots, [](const CanChannelSlot& slot) { return slot.word == 0 && slot.identifier == 0; });
  net.configured_slots = static_cast<std::uint8_t>(unused - std::begin(slots));
}

platform::Status GetFPAsLib(const char* name, platform::AnyFunction& function, WhenMissing mode) {
  const platform::Status status = platform::SystemGotSearch(name, function);
  // The mode decides only about the log entry; the caller gets the status in every case.
  if (status != platform::status::ok && mode != WhenMissing::Silent) {
    const std::string text = "Function " + std::string{name} + " not found";
    const auto log = mode == WhenMissing::Fatal ? platform::ERRxfatal : platform::ERRxwarning;
    log(to_underlying(ErrorCode::LibraryLogEntry), status, text.c_str());
  }
  return status;
}

}  // namespace kvx10::mc
