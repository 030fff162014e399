#include "frame/cyclic/slot_setup.hpp"

#include <algorithm>
#include <span>

#include "frame/transfer/par_id_service.hpp"

namespace kvx10::mc {
namespace {

template <class Entry>
std::span<const Entry> up_to_end_mark(std::initializer_list<Entry> entries) {
  return {entries.begin(), std::ranges::find(entries, ParId::None, &Entry::par_id)};
}

/// What reading and writing have in common. `Direction` supplies the rest.
template <class Direction>
class SlotJob {
 public:
  using Entry = typename Direction::Entry;

  SlotJob(McObj& axis, const CycInitRecord& request, std::initializer_list<Entry> entries)
      : axis_{axis},
        channel_{*axis.channel},
        request_{request},
        entries_{up_to_end_mark(entries)} {}

  Obstacle run() {
    if (!channel_.locks.cyclic_data.is_held_with(request_.cyclic_key)) return begin();
    return channel_.cyclic.setup.phase == SlotSetup::Phase::AwaitList ? await_list()
                                                                      : await_first_data();
  }

 private:
  Obstacle check_request() const {
    if (request_.released) return idle();
    if (request_.restarted) return restart();
    if (request_.command) {
      if (axis_.state == McAxisState::ErrorStop) return fail(ErrorCode::DriveError);
      if (axis_.last != Command{request_.fb, *request_.command}) return aborted(axis_.last.fb);
    }
    return channel_.valid ? Obstacle{} : stay();
  }

  Obstacle check_application_type() {
    if (entries_.empty()) return fail(ErrorCode::InvalidInput);
    const auto info = request_description(axis_, request_.list_key, entries_.front().par_id);
    if (!info) return retry();
    if (!info->matches(*request_.application_type)) return fail(ErrorCode::WrongDataType);
    described_size_ = info->length;
    return {};
  }

  Obstacle begin() {
    if (const auto obstacle = check_request()) return obstacle;
    if (request_.application_type) {
      if (const auto obstacle = check_application_type()) return obstacle;
    }
    ListTransaction list{axis_, request_.list_key};
    if (!list || !lockCyclData(axis_, request_.cyclic_key)) return retry();

    Direction::prepare(channel_);
    for (const Entry& entry : entries_) {
      const unsigned size = described_size_.value_or(entry.size);
      const ErrorCode error = Direction::place(channel_, entry, size, request_.mode, list);
      if (error != ErrorCode::None) return give_up(fail(error));
    }
    if (list.empty()) return confirm();
    if (!list.send(request_.fb, {.movement = request_.movement})) return give_up(retry());
    channel_.cyclic.setup.phase = SlotSetup::Phase::AwaitList;
    return stay();
  }

  Obstacle await_list() {
    switch (poll_list(axis_, request_.list_key)) {
      case Transfer::Running: return stay();
      case Transfer::Failed: return give_up(fail(request_.when_refused));
      case Transfer::Cancelled: return give_up(aborted(axis_.last.fb));
      case Transfer::Done: break;
    }
    if (!Direction::awaits_data || channel_.on_can()) return confirm();
    channel_.cyclic.setup = {SlotSetup::Phase::AwaitFirstData, fresh_from_now(channel_)};
    return stay();
  }

  Obstacle await_first_data() {
    if (request_.released) return give_up(idle());
    return is_fresh(channel_, channel_.cyclic.setup.fresh_from) ? confirm() : stay();
  }

  Obstacle confirm() {
    for (const Entry& entry : entries_) {
      const ErrorCode error = Direction::confirm(channel_, entry.par_id, request_.mode);
      if (error != ErrorCode::None) return give_up(fail(error));
    }
    unlockCyclData(axis_, request_.cyclic_key);
    return {};
  }

  Obstacle give_up(Step step) {
    Direction::withdraw(channel_, entries_);
    unlockCyclData(axis_, request_.cyclic_key);
    return step;
  }

  McObj& axis_;
  McAxisData& channel_;
  const CycInitRecord& request_;
  std::span<const Entry> entries_;
  std::optional<unsigned> described_size_;
};

template <class T>
void report(T* result, T value) {
  if (result != nullptr) *result = value;
}

struct Reading {
  using Entry = CycReadEntry;
  static constexpr bool awaits_data = true;

  /// A block that ended halfway has left slots of which nobody knows whether the drive has them.
  static void prepare(McAxisData& channel) { discard_unconfirmed_reads(channel); }

  static ErrorCode place(McAxisData& channel, const Entry& entry, unsigned size,
                         CyclicReadMode mode, ListWriter& list) {
    ReadPlace place;
    const ErrorCode error =
        CyclicReadAlloc(channel, entry.par_id, size, entry.destination, mode, place);
    if (error != ErrorCode::None) return error;
    report(entry.position, place.position);
    report(entry.record, place.record);
    report(entry.slot, place.slot);
    if (!place.valid) tell_drive(channel, entry.par_id, list);
    return ErrorCode::None;
  }

  static void tell_drive(McAxisData& channel, ParId par_id, ListWriter& list) {
    for (std::uint8_t index = 0; index < channel.sizes().records; ++index) {
      ReadRecord& record = channel.cyclic.reads.records[index];
      const ReadSlot* slot = record.find(par_id);
      if (slot == nullptr) continue;
      list.add(ParId::FromDriveRecord, index);
      list.add(ParId::FromDriveIndex, record.index_of(*slot));
      list.add(ParId::FromDriveParId, par_id);
    }
  }

  static ErrorCode confirm(McAxisData& channel, ParId par_id, CyclicReadMode mode) {
    return CyclicReadValid(channel, par_id, mode);
  }

  static void withdraw(McAxisData& channel, std::span<const Entry>) {
    discard_unconfirmed_reads(channel);
  }
};

struct Writing {
  using Entry = CycWriteEntry;
  static constexpr bool awaits_data = false;

  /// Slots left halfway stay: if the drive has them, it takes their bytes from every frame.
  static void prepare(McAxisData&) {}

  static ErrorCode place(McAxisData& channel, const Entry& entry, unsigned size, CyclicReadMode,
                         ListWriter& list) {
    std::uint8_t slot = 0;
    const ErrorCode error = CyclicWriteAlloc(channel, entry.par_id, size, entry.source, slot);
    if (error != ErrorCode::None) return error;
    report(entry.slot, slot);
    if (!channel.cyclic.writes.slots[slot].valid) {
      list.add(ParId::ToDriveIndex, slot);
      list.add(ParId::ToDriveParId, entry.par_id);
    }
    return ErrorCode::None;
  }

  static ErrorCode confirm(McAxisData& channel, ParId par_id, CyclicReadMode) {
    return CyclicWriteValid(channel, par_id);
  }

  /// Backwards, since only the last slot can go.
  static void withdraw(McAxisData& channel, std::span<const Entry> entries) {
    std::for_each(entries.rbegin(), entries.rend(),
                  [&](const Entry& entry) { CyclicWriteDealloc(channel, entry.par_id); });
  }
};

}  // namespace

Obstacle CyclicReadInit(McObj& axis, const CycInitRecord& request,
                        std::initializer_list<CycReadEntry> entries) {
  return SlotJob<Reading>{axis, request, entries}.run();
}

Obstacle CyclicWriteInit(McObj& axis, const CycInitRecord& request,
                         std::initializer_list<CycWriteEntry> entries) {
  return SlotJob<Writing>{axis, request, entries}.run();
}

}  // namespace kvx10::mc
