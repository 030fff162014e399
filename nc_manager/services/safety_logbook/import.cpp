// Enters the errors that the safety controller writes into its logbook into the axes they are
// about, as NC errors 35000 to 35511.

#include <algorithm>
#include <iterator>
#include <optional>

#include <kvx10/bytes.hpp>
#include <kvx10/platform/logger.hpp>

#include "core/errors/error_records.hpp"
#include "core/errors/result.hpp"
#include "core/records/records.hpp"
#include "core/trace/net_trace.hpp"
#include "services/safety_logbook/point_name.hpp"
#include "services/services.hpp"

namespace kvx10::nc {
namespace {

namespace entry = platform::logbook_entry;

/// The kinds of entry that report safety errors; the low 8 bits of an event id are not the kind.
constexpr std::uint32_t event_kind_mask = 0xFFFF'FF00;
constexpr std::uint32_t safety_error_events[] = {0x1C400, 0x1C800};

constexpr std::uint16_t first_safety_error = 35000;
/// From this error code on, an error belongs to the second group, which has no table.
constexpr std::uint16_t second_group_code = 0xC500;
constexpr std::uint16_t second_group_offset = 256;
constexpr std::uint16_t max_error_offset = 511;

/// What the safety controller says of an error, in the fixed part at the start of the entry's
/// data. Its fields are not aligned.
struct SafetyError {
  static constexpr std::size_t code_offset = 13;
  static constexpr std::size_t axis_offset = 15;
  static constexpr std::size_t info_offset = 17;
  static constexpr std::size_t fixed_part_length = info_offset + 4;

  std::uint16_t code = 0;  ///< Its low byte is the error's number within its group.
  std::uint16_t axis = 0;  ///< Counted from 1, 0 for the drive; where the text does not say.
  std::uint32_t info = 0;

  static SafetyError read(Bytes fixed_part) {
    return {.code = load_le<std::uint16_t>(fixed_part, code_offset),
            .axis = load_le<std::uint16_t>(fixed_part, axis_offset),
            .info = load_le<std::uint32_t>(fixed_part, info_offset)};
  }

  [[nodiscard]] std::uint8_t number_in_group() const { return static_cast<std::uint8_t>(code); }
};

// The translation

/// The table of section 5 of the manager's module: a count, then {key, offset, reserved} sorted
/// by key. Entries beyond the section do not count.
struct ErrorMap {
  static constexpr std::size_t entry_size = 8;
  Bytes bytes;

  [[nodiscard]] std::size_t size() const {
    const std::size_t stated = load_le<std::uint32_t>(bytes);
    return std::min<std::size_t>(stated, bytes.size() < 4 ? 0 : (bytes.size() - 4) / entry_size);
  }
  [[nodiscard]] std::uint32_t key(std::size_t index) const {
    return load_le<std::uint32_t>(bytes, 4 + index * entry_size);
  }
  [[nodiscard]] std::uint16_t offset(std::size_t index) const {
    return load_le<std::uint16_t>(bytes, 4 + index * entry_size + 4);
  }

  /// By bisection.
  [[nodiscard]] std::optional<std::uint16_t> find(std::uint32_t wanted) const {
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (key(middle) < wanted) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == size() || key(low) != wanted) return std::nullopt;
    return offset(low);
  }
};

/// An offset that would leave the range of safety errors counts as none.
std::optional<std::uint16_t> TutaMC_error_new_from_table(const NcList& list, std::uint8_t number,
                                                         std::uint32_t info) {
  const ErrorMap map{list.safety_logbook.error_map};
  const auto offset = map.find(std::uint32_t{number} << 16 | (info & 0xFFFF));
  return offset && *offset <= max_error_offset ? offset : std::nullopt;
}

ErrorCode nc_error_of(const NcList& list, const SafetyError& error) {
  const std::uint8_t number = error.number_in_group();
  const std::uint16_t offset =
      error.code >= second_group_code
          ? static_cast<std::uint16_t>(number + second_group_offset)
          : TutaMC_error_new_from_table(list, number, error.info).value_or(number);
  return ErrorCode{static_cast<std::uint16_t>(first_safety_error + offset)};
}

bool carries_safety_data(const Channel& channel) {
  const SafetyBlock& safety = channel.net.safety;
  return safety.output.point != platform::PlDataPoint::None ||
         safety.input.point != platform::PlDataPoint::None;
}

/// Into the object, or without one into every axis of the drive whose channel has safety data.
void write_tuta_mc_logger_error(NcList& list, NcMod& mod, NcObj* object, const SafetyError& error) {
  const ErrorRecord record = error_of(nc_error_of(list, error), error.info);
  if (object != nullptr) {
    write_err_rec(*object, record);
  } else {
    for (Channel& channel : mod.channels) {
      if (carries_safety_data(channel)) write_err_rec(*channel.axis, record);
    }
  }
  write_error_net_trace(mod, record, object != nullptr ? object->type : NcObjectType::None,
                        object != nullptr ? object->channel : 0U);
}

// The assignment

struct SafetyAddressee {
  NcMod* mod = nullptr;
  NcObj* object = nullptr;  ///< Null for the whole drive.
};

std::optional<SafetyAddressee> get_NcObjects_for_YrLogEntry(NcList& list, std::string_view text,
                                                            const SafetyError& error) {
  const auto point = parse_safety_point(text, list.config.powerlink);
  if (!point) return std::nullopt;
  NcMod* mod = list.find_module(InterfaceKind::Powerlink, point->interface->index, point->node);
  if (mod == nullptr) return std::nullopt;
  const unsigned axis = point->axis.value_or(error.axis);
  if (axis == 0) return SafetyAddressee{mod};
  NcObj* object = mod->find_object(NcObjectType::Axis, axis - 1);
  if (object == nullptr) return std::nullopt;
  return SafetyAddressee{mod, object};
}

/// An entry whose text or fixed part does not lie within what was read is passed over.
void transfer_tuta_mc_logger_error_to_axis(NcList& list, Bytes entry) {
  const std::uint32_t text_offset = load_le<std::uint32_t>(entry, entry::text_offset);
  const std::uint32_t text_length = load_le<std::uint32_t>(entry, entry::text_length);
  const Bytes data = slice(entry, entry::data);
  if (text_length == 0 || !contains(entry, entry::data, SafetyError::fixed_part_length) ||
      !contains(data, text_offset, text_length)) {
    return;
  }
  const SafetyError error = SafetyError::read(data);
  const auto text = text_of(data.subspan(text_offset, text_length));
  if (const auto addressee = get_NcObjects_for_YrLogEntry(list, text, error)) {
    write_tuta_mc_logger_error(list, *addressee->mod, addressee->object, error);
  }
}

bool reports_safety_error(Bytes entry) {
  const std::uint32_t kind = load_le<std::uint32_t>(entry, entry::event_id) & event_kind_mask;
  return std::ranges::find(safety_error_events, kind) != std::end(safety_error_events);
}

}  // namespace

void read_safety_logger(NcList& list) {
  SafetyLogbook& logbook = list.safety_logbook;
  const std::uint32_t newest = logbook.info.newest_index;
  // A logbook that has been cleared counts again from its start.
  if (newest < logbook.last_read_index) logbook.last_read_index = newest;
  while (logbook.last_read_index < newest) {
    ++logbook.last_read_index;
    std::size_t length = 0;
    if (list.functions.YrLogRead(logbook.info.ident, logbook.last_read_index, logbook.entry,
                                 length) != platform::status::ok) {
      continue;
    }
    const Bytes entry = Bytes{logbook.entry}.first(std::min(length, logbook.entry.size()));
    if (reports_safety_error(entry)) transfer_tuta_mc_logger_error_to_axis(list, entry);
  }
}

}  // namespace kvx10::nc
