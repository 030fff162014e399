#include "core/allocation/user_data.hpp"

#include <algorithm>

#include "core/records/records.hpp"
#include "network/powerlink/data_points.hpp"

namespace kvx10::nc {
namespace {

constexpr std::uint8_t highest_task_class = 3;

struct Wish {
  std::uint8_t task_class;
  std::uint8_t length;
  bool at_once;
};

/// One direction of a channel's user data.
struct UserData {
  CyclicDataPoint& point;
  PlDataPoint& handle;
  FramePlace place;
  MutableBytes buffer;  ///< As long as the frame has room for.
};

UserData user_data_of(NcMod& mod, Channel& channel, bool to_drive) {
  ChannelCyclicData& data = mod.cyclic_data[channel.number];
  ChannelNetwork& net = channel.net;
  const PdoEntry mapped = to_drive ? net.map.data_to_drive : net.map.data_from_drive;
  const MutableBytes whole = to_drive ? channel.to_drive.user_data : channel.from_drive.user_data;
  return {to_drive ? data.to_drive : data.from_drive,
          to_drive ? net.points.data_to_drive : net.points.data_from_drive,
          {to_drive ? PointDirection::ToDrive : PointDirection::FromDrive, mod.node, mapped.offset},
          mod.is_real() ? slice(whole, 0, mapped.length) : whole};
}

NcStatus bind_to_frame(NcMod& mod, const UserData& data, Wish wish) {
  CyclicDataPoint& point = data.point;
  if (point.created) {
    const bool same =
        point.registered && point.task_class == wish.task_class && point.length == wish.length;
    return same ? NcStatus::Busy : NcStatus::DataPointDiffers;
  }
  // Before that step the start-up creates the point along with the drive's others.
  if (wish.at_once || mod.net.startup.step >= InitStep::StartCyclicOperation) {
    ErrorRecord logged;
    point.status = nc_CECreate(mod, logged, data.place, data.buffer.first(wish.length),
                               wish.task_class, data.handle);
    if (point.status != 0) return NcStatus{point.status};
    point.created = true;
  }
  point.registered = !wish.at_once;
  point.task_class = wish.task_class;
  point.length = wish.length;
  point.buffer = data.buffer.data();
  return NcStatus::Ok;
}

NcStatus grant(NcMod& mod, const UserData& data, Wish wish) {
  if (wish.at_once && !mod.cycle().shown.initialised) return NcStatus::NetworkNotInitialised;
  if (wish.at_once && data.point.created) return NcStatus::Busy;
  if (wish.task_class > highest_task_class) return NcStatus::WrongTaskClass;
  if (wish.length == 0 || wish.length > data.buffer.size()) return NcStatus::WrongLength;
  if (mod.is_real()) return bind_to_frame(mod, data, wish);
  return wish.task_class == mod.software_task_class ? NcStatus::Ok : NcStatus::WrongTaskClass;
}

}  // namespace

NcStatus allocate_user_data(NcMod& mod, DriveDataType type, std::uint16_t code, void*& result) {
  const unsigned number = std::max(code >> 12U, 1) - 1U;
  if (number >= max_drive_channels) return NcStatus::NotFound;
  if (!mod.channels[number].present) return NcStatus::ChannelNotPresent;
  if (mod.cyclic_data[number].requested) return NcStatus::UserDataClaimed;

  using enum DriveDataType;
  const UserData data =
      user_data_of(mod, mod.channels[number], is_one_of(type, ToDrive, ToDriveNow));
  const NcStatus status =
      grant(mod, data,
            {.task_class = static_cast<std::uint8_t>(std::max(code >> 8U & 0xF, 1)),
             .length = static_cast<std::uint8_t>(code),
             .at_once = is_one_of(type, ToDriveNow, FromDriveNow)});
  if (is_one_of(status, NcStatus::Ok, NcStatus::Busy)) result = data.buffer.data();
  return status;
}

}  // namespace kvx10::nc
