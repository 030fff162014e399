// Sends many drive parameters at once, through the one parameter list of an axis.
//
//     Step send(Instance& fb, McObj& axis) {
//       ListTransaction list{axis, fb.ListKey};
//       if (!list) return retry();
//       list.add_if_changed(AxisPar::PositiveSpeed, speed, axis.basis_shadows.positive_speed);
//       list.add(AxisPar::StartAbsoluteMove, target);
//       return list.send(kind.id, {.movement = true}) ? next_call(State::AwaitList) : retry();
//     }
//
//     case State::AwaitList: return await_list(axis, fb.ListKey, done(), fail(ErrorCode::…));
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include <kvx10/bytes.hpp>
#include <kvx10/nc_status.hpp>

#include "frame/block/step.hpp"
#include "frame/locks.hpp"
#include "frame/records/mc_obj.hpp"
#include "frame/transfer/outcome.hpp"

namespace kvx10::mc {

/// The bytes of a parameter that is made of several values.
template <class... Values>
[[nodiscard]] auto pack(const Values&... values) {
  std::array<std::uint8_t, (sizeof(Values) + ... + 0)> packed{};
  ByteWriter writer{packed};
  (writer.bytes(bytes_of(values)), ...);
  return packed;
}

struct ListOptions {
  bool movement = false;        ///< Its last entry starts a movement; a stop cancels the list.
  bool library = false;         ///< It may hold ParIDs of the library's drive function blocks.
  std::uint16_t held_back = 0;  ///< So many last entries wait until the others are confirmed.
};

/// Fills the list of an axis, for a caller who has made sure that nobody else does. A parameter is
/// named by its `ParId` or by an `AxisPar`. A value is sent as its bytes, padded with zeros: give a
/// `float` where the drive expects one, and a negative integer at least as wide as the drive's.
///
/// How far a list has been filled, for a block that fills it over several calls.
struct ListMark {
  std::size_t count = 0;
  ParListFormat format = ParListFormat::Plain;
};

/// A list either writes or reads. One that has more entries than fit fails without being sent.
class ListWriter {
 public:
  explicit ListWriter(McObj& axis) : axis_{axis} {}
  /// Goes on behind the entries of `mark`, which an earlier writer of the same list left.
  ListWriter(McObj& axis, ListMark mark) : axis_{axis}, count_{mark.count}, format_{mark.format} {}

  /// An entry that is always sent.
  template <class... Values>
  void add(auto par, const Values&... values) {
    static_assert((sizeof(Values) + ... + 0) <= sizeof(ParValue));
    add_entry(resolve(par), pack(values...), {});
  }

  /// An entry that is left out when the drive has the value already. Tells whether it was made.
  template <class T>
  bool add_if_changed(auto par, const std::type_identity_t<T>& value, T& shadow) {
    static_assert(sizeof(T) <= sizeof(ParValue));
    return enterNewParamValueToParList(resolve(par), bytes_of(value), mutable_bytes_of(shadow));
  }

  /// An entry that keeps its shadow current, and with `force` is made even if nothing has changed.
  template <class T>
  bool add_shadowed(auto par, const std::type_identity_t<T>& value, T& shadow, bool force = true) {
    static_assert(sizeof(T) <= sizeof(ParValue));
    return enterNewParamValueToParListForce(resolve(par), bytes_of(value), mutable_bytes_of(shadow),
                                            force);
  }

  /// An entry of `value`'s bytes; with a shadow it keeps the shadow current. Made when `force` is
  /// set or the value differs from the shadow. Tells whether it was made.
  bool add_bytes(ParId par_id, Bytes value, MutableBytes shadow = {}, bool force = true) {
    return enterNewParamValueToParListForce(par_id, value, shadow, force);
  }

  /// Creates the drive function block that `par_id` belongs to, unless the drive has confirmed that
  /// before. Tells whether it does, and so whether the block still needs its fixed settings.
  bool create_once(ParId par_id);

  /// Reads a parameter into `destination`, which must be as wide as it and outlive the list.
  void read(auto par, auto& destination) { add_read(resolve(par), &destination); }

  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] ListMark mark() const { return {count_, format_}; }
  /// A list with more entries than this fails without being sent.
  void limit_to(std::size_t entries) { limit_ = entries < limit_ ? entries : limit_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  /// Withdraws the entries from index `size` on.
  void truncate(std::size_t size) { count_ = size < count_ ? size : count_; }
  /// Goes on with the first `size` entries that a writer of an earlier call has made, for a block
  /// that has kept the list lock since.
  void resume(std::size_t size) { count_ = size; }

  /// Whether the NC manager has accepted the list, which must not be empty.
  [[nodiscard]] bool send(FbId fb, ListOptions options = {});
  /// What the NC manager answered to the last `send`: `NcStatus::Busy` asks for another try.
  [[nodiscard]] NcStatus answer() const { return answer_; }

 protected:
  McObj& axis_;

 private:
  [[nodiscard]] static ParId resolve(ParId par_id) { return par_id; }
  [[nodiscard]] ParId resolve(AxisPar par) const { return axis_.par_id(par); }

  bool enterNewParamValueToParList(ParId par_id, Bytes value, MutableBytes shadow);
  bool enterNewParamValueToParListForce(ParId par_id, Bytes value, MutableBytes shadow, bool force);
  void add_entry(ParId par_id, Bytes value, MutableBytes shadow);
  void add_read(ParId par_id, void* destination);

  std::size_t count_ = 0;  ///< It counts on beyond the capacity.
  ParListFormat format_ = ParListFormat::Plain;
  NcStatus answer_ = NcStatus::Ok;
  std::size_t limit_ = AxisParList::capacity;
};

/// The NC manager has the list, or the frame is using it.
[[nodiscard]] inline bool list_is_running(const McObj& axis) {
  const ParList& header = axis.list.header;
  return (header.transferred == 0 && !header.ended()) || axis.list.used_by_frame;
}

/// Takes the list lock if the list is not running and no setup holds the axis. Succeeds too for the
/// block that has the lock already.
[[nodiscard]] bool take_list(McObj& axis, std::uint8_t& key);

/// A block's turn at the list. While it lives it holds the list lock and the `McObjLock`, so the
/// block can announce its command. It keeps the list lock beyond that only if the list was sent.
class [[nodiscard]] ListTransaction : public ListWriter {
 public:
  ListTransaction(McObj& axis, std::uint8_t& key);
  /// Goes on with a list that the block began in an earlier call and kept with `hold`.
  ListTransaction(McObj& axis, std::uint8_t& key, ListMark resumed);
  ListTransaction(const ListTransaction&) = delete;
  ListTransaction& operator=(const ListTransaction&) = delete;
  ~ListTransaction();

  /// False when it is not the block's turn: try again in the next call.
  explicit operator bool() const { return locked_; }

  [[nodiscard]] bool send(FbId fb, ListOptions options = {}) {
    return sent_ = ListWriter::send(fb, options);
  }

  /// Sends in place of the axis's own entries those of an application, as its `descriptor` tells
  /// their length, address, held-back count, flags and format. Whether the list has ended shows
  /// only in the axis's header: the descriptor's outcome bytes are neither read nor written.
  [[nodiscard]] bool send_described(const ParList& descriptor, FbId fb);

  /// Keeps the list lock without sending, so that the block can go on with the list in its next
  /// call from `mark()`. Nobody else can touch the list meanwhile.
  [[nodiscard]] ListMark hold() {
    held_ = true;
    return mark();
  }

 private:
  std::uint8_t& key_;
  bool locked_;
  bool sent_ = false;
  bool held_ = false;
};

/// Of the list that was sent last. The lock stays held.
[[nodiscard]] Transfer list_result(McObj& axis);

/// The same, and gives the lock back when the list has ended.
[[nodiscard]] Transfer poll_list(McObj& axis, std::uint8_t& key);

/// A whole waiting state: stays while the list runs, then takes one of the given steps.
Step await_list(McObj& axis, std::uint8_t& key, Step when_done, Step when_failed,
                Step when_cancelled = aborted());

}  // namespace kvx10::mc
