#include "exchange/receive_channels.hpp"

#include <cmath>
#include <cstddef>

#include "axis.hpp"

namespace kvx10::gdv {
namespace {

constexpr std::size_t fraction_offset = 4;
constexpr std::size_t stamp_offset = 8;
constexpr std::uint32_t timeout_periods = 3;
constexpr std::uint32_t max_frame_bit_offset = 1500 * 8;
constexpr std::uint32_t max_cycle_factor = 10000;

/// The station number of the interface's frame memory.
constexpr std::uint16_t frame_memory_station = 0;

bool is_stamped(DataPointType type) {
  return is_one_of(type, DataPointType::StampedPosition, DataPointType::TimedPosition);
}

std::size_t size_of(DataPointType type) {
  switch (type) {
    case DataPointType::UI1: return sizeof(std::uint8_t);
    case DataPointType::UI2: return sizeof(std::uint16_t);
    case DataPointType::I4:
    case DataPointType::UI4: return sizeof(std::uint32_t);
    case DataPointType::Position: return stamp_offset;
    default: return stamp_offset + sizeof(std::uint16_t);
  }
}

/// Where a value lies in what a station sends.
struct DataPoint {
  std::size_t offset = 0;
  DataPointType type = DataPointType::Position;
  std::uint32_t period_us = 0;
};

DataPoint send_channel(std::size_t index) {
  return {offsetof(FromDriveFrame, drive_to_drive) + index * sizeof(DriveToDriveRecord)};
}

DriveError netw_config_ma_station(GdvAxis& axis, ReceiveChannel& channel, std::uint16_t station,
                                  DataPoint point) {
  const GdvIfRec& interface = axis.header.interface;
  Bytes source = interface.config->memory;
  const std::uint32_t last_bit = station == frame_memory_station
                                     ? static_cast<std::uint32_t>(source.size() * 8)
                                     : max_frame_bit_offset;
  const std::uint32_t bit_offset = axis.receive.data_point.bit_offset;
  if (auto error = check_range_ui4_par(ParId::DataPointBitOffset, bit_offset, 0, last_bit)) {
    return error;
  }
  if (station != frame_memory_station) {
    const GdvAxis* sender = interface.axis_of_station(station);
    if (!sender) return ErrorCode::ParameterOutOfRange;
    source = bytes_of(*sender->header.config.from_drive);
  }
  if (!contains(source, point.offset, size_of(point.type))) {
    return {ErrorCode::NecessaryParameterTooHigh, ParId::DataPointBitOffset};
  }
  channel.connect(source.subspan(point.offset, size_of(point.type)), point.type, point.period_us,
                  axis.cycle.us);
  axis.exchange.receiving |= axis.receive.bit_of(channel);
  return {};
}

DriveError connect_data_point(GdvAxis& axis, ReceiveChannel& channel, std::uint16_t station) {
  const auto [bit_offset, type, period_us] = axis.receive.data_point;
  if (period_us != 0 && !is_stamped(type)) {
    return {ErrorCode::NecessaryParameterInvalid, ParId::DataPointCycleTime};
  }
  if (channel.interpolation != Interpolation::None &&
      is_one_of(type, DataPointType::UI1, DataPointType::UI2)) {
    return {ErrorCode::NecessaryParameterInvalid, ParId::DataPointType};
  }
  return netw_config_ma_station(axis, channel, station, {bit_offset / 8, type, period_us});
}

DriveError plk_wr_config_ma_cyclic_pos(GdvAxis& axis, ReceiveChannel& channel,
                                       std::uint16_t station, ParId sent) {
  const auto connect_send_channel = [&](std::size_t index) {
    return netw_config_ma_station(axis, channel, station, send_channel(index));
  };
  switch (sent) {
    case ParId::None: channel.state = ChannelState::Off; return {};
    case ParId::SendChannel1Source: return connect_send_channel(0);
    case ParId::SendChannel2Source: return connect_send_channel(1);
    case ParId::SendChannel3Source: return connect_send_channel(2);
    case ParId::DataPointBitOffset: return connect_data_point(axis, channel, station);
    default: return ErrorCode::ParameterOutOfRange;
  }
}

DriveError check_multiple(std::uint32_t value, std::uint32_t step) {
  return step != 0 && value % step == 0 ? DriveError{} : ErrorCode::ParameterOutOfRange;
}

DriveError check_whole_bytes(std::uint32_t bits) { return check_multiple(bits, 8); }

DriveError check_whole_cycles(const GdvAxis& axis, std::uint32_t time_us) {
  return check_multiple(time_us, axis.cycle.us);
}

void pmod_wr_network_live_ctrl(GdvAxis& axis, std::uint32_t time) {
  if (time == 0) {
    ctrl_error_clr(axis, ControllerError::NetworkLifeSign);
  } else if (axis.status.general.has(GeneralBit::NetworkLifeSignLost)) {
    ctrl_error_set(axis, ControllerError::NetworkLifeSign);
    abort_movement_vax1(axis);
  }
}

using ChannelRow = ParRow<ReceiveChannel>;

constexpr ChannelRow channel_rows[] = {
    ChannelRow::list_command<plk_wr_config_ma_cyclic_pos>(
        {ParId::ReceiveChannel1Sender, ParId::ReceiveChannel2Sender, ParId::ReceiveChannel3Sender,
         ParId::ReceiveChannel4Sender, ParId::ReceiveChannel5Sender},
        {ParId::SenderStation, ParId::SenderChannel}),
    ChannelRow::parameter<&ReceiveChannel::interpolation>(
        {ParId::ReceiveChannel1Interpolation, ParId::ReceiveChannel2Interpolation,
         ParId::ReceiveChannel3Interpolation, ParId::ReceiveChannel4Interpolation,
         ParId::ReceiveChannel5Interpolation})
        .one_of<Interpolation::None, Interpolation::Linear, Interpolation::Quadratic,
                Interpolation::QuadraticDamped>()
        .writer<&ReceiveChannel::set_ipl_mode>(),
    ChannelRow::reading<&ReceiveChannel::position>(
        {ParId::ReceiveChannel1Position, ParId::ReceiveChannel2Position,
         ParId::ReceiveChannel3Position, ParId::ReceiveChannel4Position,
         ParId::ReceiveChannel5Position}),
    ChannelRow::reading<&ReceiveChannel::state>(
        {ParId::ReceiveChannel1Error, ParId::ReceiveChannel2Error, ParId::ReceiveChannel3Error,
         ParId::ReceiveChannel4Error, ParId::ReceiveChannel5Error}),
};

using DataPointRow = ParRow<DataPointSettings>;

constexpr DataPointRow data_point_rows[] = {
    DataPointRow::parameter<&DataPointSettings::bit_offset>(ParId::DataPointBitOffset)
        .check<check_whole_bytes>(),
    DataPointRow::parameter<&DataPointSettings::type>(ParId::DataPointType)
        .one_of<DataPointType::I4, DataPointType::UI1, DataPointType::UI2, DataPointType::UI4,
                DataPointType::Position, DataPointType::StampedPosition,
                DataPointType::TimedPosition>(),
    DataPointRow::parameter<&DataPointSettings::period_us>(ParId::DataPointCycleTime)
        .check<check_whole_cycles>(),
};

using KernelRow = ParRow<KernelState>;

constexpr KernelRow kernel_rows[] = {
    KernelRow::parameter<&KernelState::cycle_time_factor>(ParId::CouplingCycleFactor)
        .range(1u, max_cycle_factor),
    KernelRow::parameter<&KernelState::network_life_sign_time>(ParId::NetworkLiveSignTime)
        .then<pmod_wr_network_live_ctrl>(),
};

template <std::size_t... Index>
void add_channels(ParameterTable& table, std::index_sequence<Index...>) {
  (table.add<&GdvAxis::receive, &ReceiveChannels::channels, at<Index>>(channel_rows, Index), ...);
}

}  // namespace

void ReceiveChannel::connect(Bytes source, DataPointType type, std::uint32_t period_us,
                             std::uint32_t cycle_us) {
  source_ = source;
  type_ = type;
  const bool slower = period_us != 0;
  cycle_share_ = slower ? static_cast<float>(cycle_us) / static_cast<float>(period_us) : 1.0f;
  timeout_cycles_ = (slower ? period_us / cycle_us : 1) * timeout_periods;
  if (state == ChannelState::Running) return;

  state = ChannelState::Running;
  position = sample();
  speed_ = acceleration_ = 0;
  cycles_without_sample_ = 0;
}

void ReceiveChannel::set_ipl_mode(Interpolation mode) {
  interpolation = mode;
  if (is_one_of(mode, Interpolation::None, Interpolation::Linear)) acceleration_ = 0;
  if (mode == Interpolation::None) speed_ = 0;
}

/// What a narrow type does not have reads as 0.
IntFlo ReceiveChannel::sample() const {
  return {load_le<std::int32_t>(source_), load_le<float>(source_, fraction_offset)};
}

void ReceiveChannel::get_cyclic_data(std::uint32_t time_us) {
  if (!is_stamped(type_)) {
    position = sample();
    return;
  }
  if (take_new_stamp(time_us)) {
    cycles_without_sample_ = 0;
    steer_towards(sample());
  } else if (++cycles_without_sample_ >= timeout_cycles_) {
    state = ChannelState::TimedOut;
  }
  speed_ += acceleration_;
  position += speed_;
}

bool ReceiveChannel::take_new_stamp(std::uint32_t time_us) {
  const auto stamp = load_le<std::uint16_t>(source_, stamp_offset);
  const bool lies_ahead = static_cast<std::int16_t>(time_us - stamp) < 0;
  if (stamp == last_stamp_ || (type_ == DataPointType::TimedPosition && lies_ahead)) return false;
  last_stamp_ = stamp;
  return true;
}

void ReceiveChannel::steer_towards(IntFlo target) {
  const float mean_speed = difference(target, position) * cycle_share_;
  switch (interpolation) {
    case Interpolation::None: position = target; break;
    case Interpolation::Linear:
      speed_ = mean_speed;
      if (std::abs(speed_) < epsilon) {
        position = target;
        speed_ = 0;
      }
      break;
    case Interpolation::Quadratic: acceleration_ = cycle_share_ * (mean_speed - speed_); break;
    case Interpolation::QuadraticDamped:
      acceleration_ = cycle_share_ * (mean_speed - speed_ * ((3.0f - cycle_share_) * 0.5f));
      break;
  }
}

void add_receive_channel_parameters(ParameterTable& table) {
  add_channels(table,
               std::make_index_sequence<std::tuple_size_v<decltype(ReceiveChannels::channels)>>{});
  table.add<&GdvAxis::receive, &ReceiveChannels::data_point>(data_point_rows);
  table.add<kernel_of>(kernel_rows);
}

}  // namespace kvx10::gdv
