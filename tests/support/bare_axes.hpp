// The library's records for a few initialised drives, with a stand-in for the NC manager that only
// notes what it is asked. It is for what no running controller can be brought to do.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "frame/block.hpp"
#include "frame/cyclic/exchange.hpp"
#include "support/axis_rig.hpp"

namespace kvx10::mc {

class BareAxes {
 public:
  struct Drive {
    NcMod nc_mod;
    NcObj object;
    NcPlcopenExt extension;
    KVX10AXIS_typ app{};
    McObjRecord module;
    std::array<std::uint8_t, basic_cyclic_data_size> to_drive{}, from_drive{};
  };

  static constexpr std::size_t count = 3;

  /// What the NC manager has been asked, and what it answers.
  static inline std::vector<NcAction> actions;
  static inline NcStatus answer = NcStatus::Ok;

  std::array<Drive, count> drives;
  std::array<McAxisData, count> channels;
  std::array<McObj, count> axes;
  McCanNet can_net;
  McObj& axis = axes[0];
  McAxisData& channel = channels[0];

  BareAxes() {
    actions.clear();
    answer = NcStatus::Ok;
    list_.nc_list = &nc_list_;
    list_.channels = channels;
    for (std::size_t index = 0; index < count; ++index) {
      wire(drives[index], channels[index], axes[index]);
    }
  }

  BareAxes(const BareAxes&) = delete;
  BareAxes& operator=(const BareAxes&) = delete;
  ~BareAxes() {
    if (bound_) the_library = {};
  }

  /// Lets the library find these axes through their applications' structures, as blocks do, until
  /// the end of the test.
  void bind_library() {
    for (std::size_t index = 0; index < count; ++index) {
      Drive& drive = drives[index];
      drive.app.nc_object = &drive.object;
      drive.app.network.initialised = 1;
      drive.object.mc_obj = &axes[index];
      drive.object.software_id = nc_software_id;
    }
    for (const Drive& drive : drives) list_.axis_objects.include(&drive.object);
    the_library = {};
    the_library.bind(list_);
    bound_ = true;
  }

  void move_to_can() {
    for (std::size_t index = 0; index < count; ++index) {
      McObjRecord& module = drives[index].module;
      module.can_net = &can_net;
      module.sizes = &can_sizes;
      module.index_on_network = can_net.module_count++;
      channels[index].bind(module, &can_net.send_channels);
    }
  }

  /// The ParIDs and the values of the list that was sent last.
  static std::vector<test::DriveWrite> sent_list(const McObj& on) {
    std::vector<test::DriveWrite> entries;
    for (std::size_t index = 0; index < on.list.header.length / sizeof(ParListEntry); ++index) {
      const ParListEntry& entry = on.list.entries[index];
      entries.push_back({entry.par_id, load_le<std::int32_t>(entry.value)});
    }
    return entries;
  }

  static void confirm_list(McObj& on) {
    on.list.header.transferred = static_cast<std::uint16_t>(sent_list(on).size());
    on.list.header.done = true;
  }

 private:
  static NcStatus take_action(NcObj* object, NcAction action, FbId) {
    actions.push_back(action);
    if (answer == NcStatus::Ok && action.subject == Subject::ParameterList) {
      ParList& header = *object->axis().service.data.as<ParList>();
      header.transferred = 0;
      header.done = header.error = header.cancelled = false;
    }
    return answer;
  }

  void wire(Drive& drive, McAxisData& data, McObj& object) {
    drive.nc_mod.library_action = take_action;
    drive.object = {.structure = &drive.app, .self = &drive.object, .nc_mod = &drive.nc_mod};
    drive.object.plcopen = &drive.extension;
    drive.app.identity.type = NcObjectType::Axis;
    drive.module = {&list_, &drive.nc_mod, &powerlink_sizes};

    ChannelCyclicData& points = drive.nc_mod.cyclic_data[0];
    points.to_drive = {true, 0, basic_cyclic_data_size, drive.to_drive.data()};
    points.from_drive = {true, 0, basic_cyclic_data_size, drive.from_drive.data()};
    points.drive_to_drive.created = true;

    data = {.data_points = &points, .axis = &object, .valid = true};
    data.take_frames(frames_of(points));
    data.exchanges_in_nc_class = true;
    data.bind(drive.module);
    data.cyclic.to_drive_length = data.cyclic.from_drive_length = 18;
    object = {&drive.app, &drive.object, &data, &axis_par_ids, {InitState::Running, true}};
    object.back_pointer = &drive.object;
    object.list.header.transferred = 1;
  }

  NcList nc_list_;
  McList list_;
  bool bound_ = false;
};

struct BareTest : testing::Test, BareAxes {};

/// The error of an obstacle; `ErrorCode::None` for any other and for none.
inline ErrorCode error_of(const Obstacle& obstacle) {
  return obstacle ? obstacle->error : ErrorCode::None;
}

inline bool waits(const Obstacle& obstacle) { return obstacle && obstacle->is_waiting(); }

/// The library's record of an axis of a running controller.
inline McObj& object_of(const KVX10AXIS_typ& app) { return *app.nc_object->mc_obj; }

}  // namespace kvx10::mc
