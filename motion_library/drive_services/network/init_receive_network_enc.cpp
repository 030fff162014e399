// MC_QX_InitReceiveNetworkEnc: the drive receives the data points that its virtual encoder takes,
// and the encoder is configured and switched on.
//
//   Idle ──> Resolve ──> ReceiveChannels ──> AwaitChannels ──> Encoder ──> AwaitEncoder ──>
//   Finished
//                              └──── every data point received already ────┘

#include <algorithm>
#include <cmath>

#include <kvx10/mc/network_encoder.hpp>
#include <kvx10/platform/powerlink.hpp>

#include "frame/block.hpp"
#include "frame/network/receive_data.hpp"

namespace kvx10::mc {
namespace {

using Instance = MC_QX_InitReceiveNetworkEnc_typ;
using Parameters = NetworkEncoderParameters;

enum class State : std::uint8_t {
  Idle = 0,
  Resolve = 1,
  ReceiveChannels = 3,
  AwaitChannels = 4,
  Encoder = 5,
  AwaitEncoder = 6,
  Finished = 7,
};

constexpr BlockKind<ListLock, ReceiveLock> kind{.id = FbId::InitReceiveNetworkEnc,
                                                .finished = State::Finished};

constexpr std::uint8_t no_receive_entry = 255;
constexpr std::uint8_t highest_mode = 4;
constexpr std::uint8_t two_positions_and_input = 3;
constexpr std::uint16_t highest_hardware_class = 127;
constexpr std::uint16_t lowest_hardware_class = 2;
constexpr float microseconds_per_second = 1'000'000.0F;

struct EncoderInput {
  PlName Parameters::*data_point;
  ParId par_id;  ///< Of the encoder, which is to take the received value.
};

/// By row of the instance.
constexpr std::array<EncoderInput, 6> encoder_inputs{{
    {&Parameters::Position1DataPoint, ParId::VirtualEncoderPosition1Source},
    {&Parameters::Position2DataPoint, ParId::VirtualEncoderPosition2Source},
    {&Parameters::TimeDataPoint, ParId::VirtualEncoderTimeSource},
    {&Parameters::StatusDataPoint, ParId::VirtualEncoderStatusSource},
    {&Parameters::Mode3Position2DataPoint, ParId::VirtualEncoderPosition2Source},
    {&Parameters::InputValueDataPoint, ParId::VirtualEncoderPosition3Source},
}};
constexpr std::size_t mode3_position2_row = 4;

/// By `Mode` from 1: the encoder's mode word, to which the option bits are added.
constexpr std::array<std::uint32_t, highest_mode> mode_words{0x1001E, 0x2001E, 0x2101E, 0x3001E};
constexpr std::uint32_t mode_bit8 = 0x100;
constexpr std::uint32_t mode_bit11 = 0x800;

[[nodiscard]] bool is_given(PlName name) { return name.word() != 0; }

/// The drive's code for ParID 923 of a data type code of the POWERLINK stack.
constexpr std::uint16_t drive_data_type(std::uint16_t platform_type) {
  if (platform_type > 9) return 4;
  if (platform_type == 2) return 5;
  if (platform_type == 3) return 6;
  return platform_type;
}

/// [µs]; nothing for a time that is no number, negative, or too long for 32 bits. Computed in
/// single precision, in which the drive's tools give it too.
std::optional<std::uint32_t> max_cycle_us(float seconds) {
  const float microseconds = seconds * microseconds_per_second;
  constexpr float beyond_32_bits = 4294967296.0F;
  if (!std::isfinite(microseconds) || microseconds < 0 || microseconds >= beyond_32_bits) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(microseconds);
}

bool inputs_fit(const Parameters& given) {
  if (given.Mode == 0 || given.Mode > highest_mode) return false;
  if (!is_given(given.Interface) || !is_given(given.Position1DataPoint)) return false;
  const bool two_positions = given.Mode == two_positions_and_input;
  if (is_given(given.Mode3Position2DataPoint) != two_positions) return false;
  if (is_given(given.InputValueDataPoint) != two_positions) return false;
  if (is_given(given.Position2DataPoint) && !is_one_of(given.Mode, 1, highest_mode)) return false;
  return max_cycle_us(given.MaxCycleTime).has_value();
}

/// The data points must belong to the interface of the axis's drive.
bool is_drives_interface(const McObj& axis, PlName name) {
  platform::PlDeviceToBusNumber device{.device_name = name.get()};
  if (platform::pl_action(list_of(axis).plAction, platform::PlIdent::None, device) !=
      platform::status::ok) {
    return false;
  }
  const NcStatus drives = McNcaction(axis.nc_object, actions::interface_number, FbId::None);
  return device.bus_number == to_underlying(drives);
}

Step start(Instance& fb, McObj& axis) {
  if (const auto obstacle = check(axis, Check::Initialised)) return *obstacle;
  if (axis.app->identity.interface_kind != InterfaceKind::Powerlink) {
    return fail(ErrorCode::NotOnCanBus);
  }
  if (list_of(axis).plAction == nullptr) return fail(ErrorCode::InternalError);
  const std::uint16_t hardware_class = axis.app->hardware.korvex_id;
  if (axis.is_virtual() || hardware_class < lowest_hardware_class ||
      hardware_class > highest_hardware_class) {
    return fail(ErrorCode::NotForThisAxisType);
  }
  if (!inputs_fit(fb.Parameters)) return fail(ErrorCode::InvalidInput);
  fb.ParametersValue = fb.Parameters;
  if (!is_drives_interface(axis, fb.ParametersValue.Interface)) {
    return fail(ErrorCode::InvalidInput);
  }
  return go_to(State::Resolve);
}

/// Finds where each data point lies in the frame, and who sends it.
Step resolve(Instance& fb, const McObj& axis) {
  const Parameters& given = fb.ParametersValue;
  for (std::size_t index = 0; index < encoder_inputs.size(); ++index) {
    NetworkEncoderRow& row = fb.Rows[index];
    row = {.DataPoint = given.*encoder_inputs[index].data_point, .ReceiveIndex = no_receive_entry};
    if (!is_given(row.DataPoint)) continue;
    platform::PlDataPointInfo point{.owner_name = given.Interface.get(),
                                    .variable_name = row.DataPoint.get()};
    if (platform::pl_action(list_of(axis).plAction, platform::PlIdent::None, point) !=
        platform::status::ok) {
      return fail(ErrorCode::InvalidInput);
    }
    row.Station = point.node;
    row.BitOffset = point.bit_offset;
    row.DataType = drive_data_type(point.data_type);
  }
  const bool two_positions = given.Mode == two_positions_and_input;
  if (two_positions && fb.Rows[0].DataType != fb.Rows[mode3_position2_row].DataType) {
    return fail(ErrorCode::InvalidInput);
  }
  return go_to(State::ReceiveChannels);
}

DataPoint point_of(const NetworkEncoderRow& row) {
  return {.station = row.Station, .bit_offset = row.BitOffset, .data_type = row.DataType};
}

/// Picks an entry for each data point. Those that are new go into the list; the table learns of
/// them only once the drive has confirmed them.
ErrorCode choose_entries(Instance& fb, const McObj& axis, ListWriter& list) {
  const ReceiveEntries& entries = axis.channel->receive_entries;
  ChosenEntries chosen;
  for (NetworkEncoderRow& row : fb.Rows) {
    if (!is_given(row.DataPoint)) continue;
    const DataPoint point = point_of(row);
    // Two inputs may take the same data point.
    const auto same = std::ranges::find_if(fb.Rows, [&](const NetworkEncoderRow& other) {
      return &other < &row && is_given(other.DataPoint) && other.Station == row.Station &&
             other.BitOffset == row.BitOffset && other.DataType == row.DataType;
    });
    if (same != std::end(fb.Rows)) {
      row.ReceiveIndex = same->ReceiveIndex;
      continue;
    }
    const ErrorCode error = choose_receive_entry(entries, point, 0, row.ReceiveIndex, chosen);
    if (error != ErrorCode::None) return error;
    if (entries[row.ReceiveIndex].receiving) continue;
    chosen.set(row.ReceiveIndex);
    const ReceiveParIds& entry = receive_par_ids[row.ReceiveIndex];
    list.add(ParId::DataPointBitOffset, row.BitOffset);
    list.add(ParId::DataPointType, row.DataType);
    list.add(entry.interpolation, point.interpolation_mode);
    // In place of a sender's ParID, that of the bit offset says: take the data point just
    // described.
    list.add(entry.sender, std::uint16_t{row.Station}, ParId::DataPointBitOffset);
  }
  return ErrorCode::None;
}

Step receive_channels(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  ListTransaction list{axis, fb.ListKey};
  if (!list || !lockPositionReceive(axis, fb.ReceiveKey)) return retry();
  if (const ErrorCode error = choose_entries(fb, axis, list); error != ErrorCode::None) {
    unlockPositionReceive(axis, fb.ReceiveKey);
    return fail(error);
  }
  if (list.empty()) {
    unlockPositionReceive(axis, fb.ReceiveKey);
    return go_to(State::Encoder);
  }
  if (list.send(kind.id, {.held_back = 1})) return next_call(State::AwaitChannels);
  unlockPositionReceive(axis, fb.ReceiveKey);
  return retry();
}

Step await_channels(Instance& fb, McObj& axis) {
  const Transfer result = poll_list(axis, fb.ListKey);
  if (result == Transfer::Running) return stay();
  if (result == Transfer::Done) {
    for (const NetworkEncoderRow& row : fb.Rows) {
      if (row.ReceiveIndex != no_receive_entry) {
        record_data_point(axis, row.ReceiveIndex, point_of(row), false);
      }
    }
  }
  unlockPositionReceive(axis, fb.ReceiveKey);
  return result == Transfer::Done ? go_to(State::Encoder) : fail(ErrorCode::InvalidInput);
}

std::uint32_t mode_word(const Parameters& given) {
  std::uint32_t word = mode_words[given.Mode - 1U];
  if (given.ModeBit8) word += mode_bit8;
  if (given.ModeBit11) word += mode_bit11;
  return word;
}

Step configure_encoder(Instance& fb, McObj& axis) {
  if (is_new_edge(fb)) return restart();
  if (const auto obstacle = check(fb, axis, Check::AxisUnchanged)) return *obstacle;
  ListTransaction list{axis, fb.ListKey};
  if (!list) return retry();
  const Parameters& given = fb.ParametersValue;
  list.add(ParId::VirtualEncoderMode, std::uint32_t{0});
  list.add(ParId::VirtualEncoderIncrements, given.IncrementsPerRev);
  list.add(ParId::VirtualEncoderLoadUnits, given.ScalingUnits);
  list.add(ParId::VirtualEncoderLoadRevolutions, given.ScalingRevolutions);
  list.add(ParId::VirtualEncoderCountDirection, given.CountDirection);
  list.add(ParId::VirtualEncoderRangeLow, given.RangeLowWord);
  list.add(ParId::VirtualEncoderRangeHigh, given.RangeHighWord);
  list.add(ParId::VirtualEncoderMaxCycleTime, max_cycle_us(given.MaxCycleTime).value_or(0));
  list.add(ParId::VirtualEncoderFilterTime, given.FilterTime);
  list.add(ParId::VirtualEncoderExtrapolationTime, given.ExtrapolationTime);
  for (std::size_t index = 0; index < encoder_inputs.size(); ++index) {
    const std::uint8_t entry = fb.Rows[index].ReceiveIndex;
    if (entry != no_receive_entry) {
      list.add(encoder_inputs[index].par_id, receive_par_ids[entry].position);
    }
  }
  list.add(ParId::VirtualEncoderMode, mode_word(given));
  return list.send(kind.id, {.library = true}) ? next_call(State::AwaitEncoder) : retry();
}

Step pass(Instance& fb, McObj& axis) {
  switch (State{fb.State}) {
    case State::Idle: return start(fb, axis);
    case State::Resolve: return resolve(fb, axis);
    case State::ReceiveChannels: return receive_channels(fb, axis);
    case State::AwaitChannels: return await_channels(fb, axis);
    case State::Encoder: return configure_encoder(fb, axis);
    case State::AwaitEncoder:
      return await_list(axis, fb.ListKey, done(), fail(ErrorCode::InvalidInput),
                        fail(ErrorCode::InvalidInput));
    default: return idle();
  }
}

}  // namespace
}  // namespace kvx10::mc

void MC_QX_InitReceiveNetworkEnc(MC_QX_InitReceiveNetworkEnc_typ* fb) {
  using namespace kvx10::mc;
  if (!is_awake(fb)) return;
  run_block(*fb, kind, pass);
  fb->ActualPositionParID =
      fb->Done ? kvx10::ParId::VirtualEncoderFilteredPosition : kvx10::ParId::None;
}
