#include "exchange/cyclic_data.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <span>

#include "axis.hpp"
#include "parameters/dispatch.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::int32_t max_life_sign_time_us = 100000;

MutableBytes values_of(MutableBytes frame) { return slice(frame, cyclic_data_header_size); }

/// The low `size` bytes of `word`; one or two at their own width, which costs no partial copy.
void write_value(ByteWriter& writer, std::size_t size, std::uint32_t word) {
  switch (size) {
    case 1: writer.le(static_cast<std::uint8_t>(word)); break;
    case 2: writer.le(static_cast<std::uint16_t>(word)); break;
    default: store_le(writer.take(size), 0, word); break;
  }
}

bool selects_record(const ToDriveEntry& entry) {
  return from_word<ParId>(entry.target.par_id) == ParId::FromDriveRecord;
}

/// Places the values of the list one after the other, and returns how many bytes they take.
std::size_t place_to_drive_values(CyclicData& data, CyclicDataHead& head) {
  std::size_t length = 0;
  std::uint8_t count = 0;
  for (ToDriveEntry& entry : data.to_drive) {
    if (!entry.target.parameter) break;
    entry.offset = static_cast<std::uint8_t>(length);
    entry.size = static_cast<std::uint8_t>(size_of(entry.target.parameter.row->type()));
    length += entry.size;
    ++count;
  }
  data.to_drive_length = count;
  const ToDriveEntry& first = data.to_drive.front();
  head.record_index_size = count == 1 && selects_record(first) ? first.size : 0;
  return length;
}

/// The value of `size` bytes at `offset`, in the low bytes of the word; a target cuts it to its
/// type.
std::uint32_t value_at(Bytes values, std::size_t offset, std::size_t size) {
  switch (size) {
    case 1: return load_le<std::uint8_t>(values, offset);
    case 2: return load_le<std::uint16_t>(values, offset);
    default: return load_le<std::uint32_t>(values, offset);
  }
}

/// An index beyond the records leaves the record in use.
void select_record(const CyclicData& data, CyclicDataHead& head, std::uint32_t index) {
  if (index >= CyclicData::record_count || index == head.online_record) return;
  head.online_record = static_cast<std::uint8_t>(index);
  head.online_length = data.from_drive_lengths[index];
}

bool is_one_number(const ParIdTabRow& row) {
  return row.kind == ParIdTabRow::Kind::Value && is_number(row.type());
}

DriveError msg_wr_cyclic_todrv_parid(GdvAxis& axis, CyclicData& data, ParId id) {
  CyclicTarget target;
  if (auto error = target.bind(axis, id)) return error;
  if (target.parameter && !is_one_number(*target.parameter.row)) {
    return {ErrorCode::InvalidCyclicWriteParId, id};
  }
  ToDriveEntry& entry = data.to_drive[data.to_drive_index];
  entry.target = target;
  CyclicDataHead& head = axis.exchange.cyclic_data;
  if (place_to_drive_values(data, head) <= values_of(axis.header.config.data_to_drive).size()) {
    return {};
  }
  // The refused entry is cleared, not given back its old parameter: the list ends before it, so
  // that the values of a frame laid out for the list that was asked for reach none of the
  // parameters behind it.
  entry.target = {};
  place_to_drive_values(data, head);
  return ErrorCode::ParameterPositionTooLarge;
}

bool is_system_variable(ParId id) {
  return id >= ParId::SystemVariable0 && id <= ParId::SystemVariable9;
}

/// Setting an entry ends the record after it, so a record is filled from entry 0 upwards.
DriveError msg_wr_cyclic_frdrv_parid(GdvAxis& axis, CyclicData& data, ParId id) {
  AnySource source;
  if (auto error = source.bind(axis, id)) return error;
  if (is_system_variable(id) && data.from_drive_record != 0) {
    return {ErrorCode::InvalidCyclicReadParId, id};
  }
  auto& entries = data.from_drive[data.from_drive_record].entries;
  const std::size_t index = data.from_drive_index;
  std::size_t length = size_of(source.type);
  for (const auto& entry : std::span{entries}.first(index)) length += entry.size;
  if (id != ParId::None && length > values_of(axis.header.config.data_from_drive).size()) {
    return ErrorCode::ParameterPositionTooLarge;
  }
  entries[index] = {source.word, static_cast<std::uint8_t>(size_of(source.type))};
  if (index + 1 < entries.size()) entries[index + 1] = {};
  const auto end = std::ranges::find(entries, std::uint8_t{0}, &FromDriveRecord::Entry::size);
  const auto entry_count = static_cast<std::uint8_t>(std::distance(entries.begin(), end));
  data.from_drive_lengths[data.from_drive_record] = entry_count;
  CyclicDataHead& head = axis.exchange.cyclic_data;
  if (data.from_drive_record == head.online_record) head.online_length = entry_count;
  return {};
}

void todrv_t_ctrl_cyc_fct(GdvAxis& axis, LifeSignMonitor& monitor) {
  const std::uint32_t counter = axis.exchange.cyclic_data_counter;
  if (std::exchange(monitor.seen_counter, counter) != counter || !axis.controller.reports_on()) {
    monitor.elapsed_us = 0;
    return;
  }
  monitor.elapsed_us += axis.cycle.us;
  if (monitor.elapsed_us < monitor.time_us) return;

  monitor.elapsed_us = std::numeric_limits<std::int64_t>::min();  // Once, until the next frame.
  axis.errors.enter(ErrorCode::LifeSignTimeout);
  init_emergency_stop(axis, axis.stop.error_ramp, AfterStop::SwitchOff);
}

DriveError msg_wr_cyclic_todrv_t_ctrl(GdvAxis& axis, CyclicData& data, std::int32_t time_us) {
  LifeSignMonitor& monitor = data.life_sign;
  if (time_us == 0) {
    axis.cyclic.delete_cycsysfct(monitor.element);
  } else {
    const auto cycle_us = static_cast<std::int32_t>(axis.cycle.us);
    if (auto error = check_range_i4(time_us, cycle_us, max_life_sign_time_us)) return error;
    axis.cyclic.enter_cycsysfct<todrv_t_ctrl_cyc_fct>(monitor.element, monitor);
  }
  monitor.time_us = time_us;
  monitor.elapsed_us = 0;
  return {};
}

using Row = ParRow<CyclicData>;
constexpr Row rows[] = {
    Row::parameter<&CyclicData::to_drive_index>(ParId::ToDriveIndex)
        .range(0U, CyclicData::to_drive_capacity - 1),
    Row::command<msg_wr_cyclic_todrv_parid>(ParId::ToDriveParId),
    Row::parameter<&CyclicData::from_drive_record>(ParId::FromDriveRecord)
        .range(0U, CyclicData::record_count - 1),
    Row::parameter<&CyclicData::from_drive_index>(ParId::FromDriveIndex)
        .range(0U, FromDriveRecord::capacity - 1),
    Row::command<msg_wr_cyclic_frdrv_parid>(ParId::FromDriveParId),
    Row::parameter<&CyclicData::life_sign, &LifeSignMonitor::time_us>(ParId::ToDriveLifeSignTime)
        .writer<msg_wr_cyclic_todrv_t_ctrl>(),
};

}  // namespace

void msg_cyclic_data_todrv(GdvAxis& axis) {
  CyclicData& data = axis.cyclic_data;
  const MutableBytes frame = axis.header.config.data_to_drive;
  axis.exchange.cyclic_data_counter = load_le<std::uint8_t>(frame);
  std::atomic_thread_fence(std::memory_order_acquire);

  const Bytes values = values_of(frame);
  CyclicDataHead& head = axis.exchange.cyclic_data;
  if (head.record_index_size != 0) {
    select_record(data, head, value_at(values, 0, head.record_index_size));
    return;
  }
  // The list may hold its own index and ParID, so each entry is taken from the list as the write
  // before it left it.
  for (std::size_t index = 0; index < data.to_drive_length; ++index) {
    const ToDriveEntry& entry = data.to_drive[index];
    const std::uint32_t word = value_at(values, entry.offset, entry.size);
    if (!selects_record(entry)) {
      static_cast<void>(entry.target.write(axis, word));  // There is nobody to answer to.
    } else {
      select_record(data, head, word);
    }
  }
}

void msg_cyclic_data_frdrv(GdvAxis& axis) {
  const CyclicDataHead& head = axis.exchange.cyclic_data;
  const MutableBytes frame = axis.header.config.data_from_drive;
  if (head.online_length != 0) {
    const FromDriveRecord& record = axis.cyclic_data.from_drive[head.online_record];
    ByteWriter writer{values_of(frame)};
    for (const auto& entry : std::span{record.entries}.first(head.online_length)) {
      write_value(writer, entry.size, entry.variable.get<std::uint32_t>());
    }
  }
  std::atomic_thread_fence(std::memory_order_release);
  store_le(frame, 0, static_cast<std::uint8_t>(axis.exchange.cyclic_data_counter));
}

void add_cyclic_data_parameters(ParameterTable& table) { table.add<&GdvAxis::cyclic_data>(rows); }

}  // namespace kvx10::gdv
