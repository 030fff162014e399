/*
 * Turns single entries of a caller's parameter list into values to send, and the drive's answers
 * back into entries. An `EntryView` is laid over the entry's bytes for each call and nothing is
 * kept, so the caller's memory is read afresh each time. Both directions first check the parameter
 * and the address of its value; after that, entries with a text are converted and the others are
 * copied. A failure comes back as an error record, which the caller has to enter into the object.
 */
#include "core/commands/list_entries.hpp"

#include <algorithm>
#include <cstring>

#include <kvx10/arithmetic.hpp>

#include "core/parameters/par_data.hpp"

namespace kvx10::nc {
namespace {

/// One entry in the caller's memory, which need not be aligned.
class EntryView {
 public:
  // `index` must be below `transfer.count`. With entries of 12 bytes, index 2 covers bytes 24 to
  // 35.
  EntryView(const ListTransfer& transfer, std::size_t index)
      : format_{transfer.format},
        index_{static_cast<std::uint32_t>(index)},
        bytes_{transfer.entries.subspan(index * entry_size(format_), entry_size(format_))} {}

  ParId par_id() const { return load_le<ParId>(bytes_); }
  bool has_text() const {
    return is_one_of(format_, ParListFormat::ShortText, ParListFormat::LongText);
  }
  MutableBytes text_field() const { return bytes_.subspan(sizeof(ParId)); }

  /// Where the value of an entry without a text lies; null when the caller has given no address.
  void* value() const {
    // Only this format can give null; in the others the value lies in the entry itself, right
    // behind the ParID.
    if (format_ == ParListFormat::Address) return as<ParListAddressEntry>().value.get();
    return bytes_.data() + sizeof(ParId);
  }

  template <class Entry>
  Entry as() const {
    // Copied into a local object, because the bytes in the list may lie at an address that is not
    // aligned for an `Entry`.
    Entry entry;
    copy_bytes(mutable_bytes_of(entry), bytes_);
    return entry;
  }

  ErrorRecord error(ErrorCode number) const { return {par_id(), number, index_}; }

 private:
  ParListFormat format_;
  std::uint32_t index_;
  MutableBytes bytes_;
};

/// What rules an entry out in either direction.
Result<> check(const EntryView& entry, bool allows_reserved) {
  if (const Result<> free = check_not_reserved(entry.par_id(), ParIdUser::List, allows_reserved);
      !free) {
    return free;
  }
  if (!entry.has_text() && entry.value() == nullptr)
    return entry.error(ErrorCode::ListValueAddressZero);
  return {};
}

Result<> check_length(const EntryView& entry) {
  // A read needs this test before its request goes out; a write finds out while it fetches the
  // value.
  if (len_par_dat(entry.par_id()) <= max_direct_value_size) return {};
  return entry.error(ErrorCode::ListDataTooLong);
}

Result<ParValue> value_of_text(const EntryView& entry) {
  const std::string_view text = text_of(entry.text_field());
  // A text that fills its whole field has no end mark: a field of 16 bytes takes at most 15
  // characters.
  if (text.size() == entry.text_field().size()) return entry.error(ErrorCode::ListTextTooLong);
  const Result<ParData> data = convert_text_to_wr_dat(entry.par_id(), text);
  if (!data) return entry.error(ErrorCode::ListTextNotConvertible);
  if (data->is_long()) return entry.error(ErrorCode::ListDataTooLong);
  return data->value;
}

Result<ParValue> value_to_write(const EntryView& entry, bool allows_reserved) {
  if (const Result<> usable = check(entry, allows_reserved); !usable) return usable.error();
  if (entry.has_text()) return value_of_text(entry);

  // Starts as zeros, so that bytes which a short parameter does not fill have a defined content.
  ParValue value{};
  if (copy_service_par_dat(entry.par_id(), entry.value(), value.data()) > value.size()) {
    return entry.error(ErrorCode::ListDataTooLong);
  }
  return value;
}

Result<> store_as_text(const EntryView& entry, const ParValue& answer) {
  const Result<ParText> converted = convert_rd_dat_to_text(entry.par_id(), answer);
  if (!converted) return entry.error(ErrorCode::ListTextNotConvertible);
  const std::string_view text = converted->text();
  // With `>=` at least one byte is left for the padding, so `value_of_text` would not refuse the
  // stored text for its length.
  if (text.size() >= entry.text_field().size()) return entry.error(ErrorCode::ListTextTooLong);
  copy_padded(entry.text_field(), bytes_of_text(text));
  return {};
}

}  // namespace

std::optional<EntryToWrite> entry_to_write(const ListTransfer& transfer, std::size_t index,
                                           ErrorRecord& error) {
  const EntryView entry{transfer, index};
  const Result<ParValue> value = value_to_write(entry, transfer.allows_reserved);
  if (value) return EntryToWrite{entry.par_id(), *value};
  error = value.error();
  return std::nullopt;
}

void copy_to_shadow(const ListTransfer& transfer, std::size_t index) {
  if (transfer.format != ParListFormat::Shadowed) return;
  const auto entry = EntryView{transfer, index}.as<ParListEntry>();
  if (void* shadow = entry.shadow.get()) {
    // The shorter length wins, so that the copy neither runs past the sender's shadow nor reads
    // beyond the value.
    std::memcpy(shadow, entry.value.data(),
                std::min<std::size_t>(entry.shadow_length, entry.value.size()));
  }
}

std::optional<ParId> entry_to_read(const ListTransfer& transfer, std::size_t index,
                                   ErrorRecord& error) {
  const EntryView entry{transfer, index};
  Result<> usable = check(entry, transfer.allows_reserved);
  // Runs only after `check` has passed, so the first reason found is the one reported.
  if (usable) usable = check_length(entry);
  if (usable) return entry.par_id();
  error = usable.error();
  return std::nullopt;
}

// `error` must be empty on entry: for an entry without a text it is not written, yet it decides
// the result. The value's address is tested again here because it is read anew from the caller's
// memory, cycles after the request went out.
bool store_answer(const ListTransfer& transfer, std::size_t index, const ParValue& answer,
                  ErrorRecord& error) {
  const EntryView entry{transfer, index};
  if (entry.has_text()) {
    error = store_as_text(entry, answer).error();
  } else if (void* value = entry.value()) {
    copy_service_par_dat(entry.par_id(), answer.data(), value);
  }
  return error.empty();
}

}  // namespace kvx10::nc
