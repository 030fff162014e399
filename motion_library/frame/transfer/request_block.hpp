// Hands the axis's request record to the NC manager: parameter sequences and parameter tables, cam
// profiles, and whatever else travels as a data block. The record serves one request at a time.
//
//     Step send(Instance& fb, McObj& axis) {
//       RequestTransaction request{axis, fb.DownloadKey};
//       if (!request) return retry();
//       set_text(request->name, text_of(fb.DataObjectNameValue));
//       return request.send(actions::download_table, kind.id) ? next_call(State::Await) : retry();
//     }
//
//     case State::Await:
//       return await_request(axis, fb.DownloadKey, RequestEnd::Transferred, done(), fail(…));
#pragma once

#include <cstdint>

#include <kvx10/par_list.hpp>

#include "frame/block/step.hpp"
#include "frame/transfer/list_transaction.hpp"

namespace kvx10::mc {

/// A block's turn at the request record. While it lives it holds the download semaphore and the
/// `McObjLock`; it keeps the semaphore beyond that only if the request was sent.
class [[nodiscard]] RequestTransaction {
 public:
  RequestTransaction(McObj& axis, std::uint8_t& key);
  RequestTransaction(const RequestTransaction&) = delete;
  RequestTransaction& operator=(const RequestTransaction&) = delete;
  ~RequestTransaction();

  /// False when it is not the block's turn: try again in the next call.
  explicit operator bool() const { return locked_; }

  [[nodiscard]] DatBlockUser& record() { return axis_.download; }
  DatBlockUser* operator->() { return &axis_.download; }

  /// Whether the NC manager has accepted the request.
  [[nodiscard]] bool send(NcAction action, FbId fb);

 private:
  McObj& axis_;
  std::uint8_t& key_;
  bool locked_;
  bool sent_ = false;
};

/// Which byte of the record tells that a request has ended well.
enum class RequestEnd : std::uint8_t {
  Transferred,  ///< A download or an upload.
  SequenceRun,  ///< The start of a parameter sequence.
};

/// Of the request that was sent last. The semaphore stays held.
[[nodiscard]] Transfer request_result(const McObj& axis, RequestEnd end);

/// The same, and gives the semaphore back when the request has ended.
[[nodiscard]] Transfer poll_request(McObj& axis, std::uint8_t& key, RequestEnd end);

/// A whole waiting state: stays while the request runs, then takes one of the given steps.
Step await_request(McObj& axis, std::uint8_t& key, RequestEnd end, Step when_done,
                   Step when_failed);

}  // namespace kvx10::mc
