/*
 * Walks the NC manager's modules and the library's records side by side and links each drive,
 * channel and axis to its counterpart. `attach_axes` fills a module record, then handles that
 * module's channels. A channel takes two neighbouring axis records, the real axis first, and each
 * is tied to its NC object in both directions before any deployed settings are read. The first
 * failure ends the walk and goes back to the caller. `detach_axes` clears the links held by the NC
 * objects, and also copes with a list that was only partly attached.
 */
#include "frame/startup/attach.hpp"

#include <algorithm>
#include <functional>

#include <kvx10/bytes.hpp>

#include "frame/block/limits.hpp"
#include "frame/log.hpp"

namespace kvx10::mc {
namespace {

// Up to here a `float` tells every position from its neighbours.
constexpr std::int32_t highest_position = 0x7FFFFF;
constexpr std::int32_t lowest_position = -0x800000;

/// The NC manager makes both axes of every channel, so there is always one.
NcObj& getP_ObjEle(const NcMod& nc_mod, NcObjectType type, unsigned channel) {
  // The walk has no test for the end of the chain, so a type and channel without an object would
  // run into a null pointer.
  NcObj* object = nc_mod.first_object;
  while (object->type != type || object->channel != channel) object = object->next;
  return *object;
}

const CycSizeTable& sizes_for(InterfaceKind kind) {
  if (kind == InterfaceKind::SoftwareDrive) return software_drive_sizes;
  return kind == InterfaceKind::Powerlink ? powerlink_sizes : can_sizes;
}

/// Without a period, only the software ends keep the axis where its position can be shown.
void limit_software_ends(KVX10AXIS_typ& app) {
  LimitGroup& limits = app.limits;
  const bool too_high = limits.positive_software_end > highest_position;
  const bool too_low = limits.negative_software_end < lowest_position;
  // Ends that already fit are left alone and nothing is logged. Otherwise only the end that is out
  // of range changes: a positive end of 9000000 becomes 8388607.
  if (!too_high && !too_low) return;
  log_note(app.identity.name);
  log_note("PLCopen MC axis period is zero");
  if (too_high) {
    limits.positive_software_end = highest_position;
    log_note("POS_SW_END adjusted to 8388607");
  }
  if (too_low) {
    limits.negative_software_end = lowest_position;
    log_note("NEG_SW_END adjusted to -8388608");
  }
}

void take_deployment(McObj& axis) {
  NcPlcopenExt& deployed = *axis.nc_object->plcopen;
  axis.modulo.set_factor(deployed.units_factor);
  // A period of 0 or above 8388607 leaves `modulo.period` as it was.
  if (deployed.axis_period >= 1 && deployed.axis_period <= highest_position) {
    axis.modulo.period = deployed.axis_period;
  } else {
    limit_software_ends(*axis.app);
  }
  setPLCopenParameters(axis);
  set_text(axis.text_set, text_of(axis.app->message.text.text_set));
  axis.show_state();
}

StartResult attach_axis(McObj& axis, McAxisData& channel, NcObj& object) {
  axis.app = &object.axis();
  axis.nc_object = &object;
  axis.back_pointer = &object;
  axis.channel = &channel;
  axis.par_ids = object.is_virtual_axis() ? &virtual_axis_par_ids : &axis_par_ids;
  // The links are made before the checks below, so `detach_axes` also finds an axis whose start
  // failed.
  object.mc_obj = &axis;
  list_of(axis).axis_objects.include(&object);

  // Both axes share this flag: once the real axis sets it, the virtual one is linked but not
  // deployed either.
  channel.unusable |= object.plcopen_disabled;
  if (channel.unusable) return {};
  // Must come before `take_deployment`, which reads and writes the application's structure by this
  // layout.
  if (axis.app->size != sizeof(KVX10AXIS_typ)) {
    return StartFailure{"KVX10AXIS_typ, invalid size", axis.app->size};
  }
  take_deployment(axis);
  return {};
}

StartResult attach_channel(McList& list, McAxisData& channel, McObjRecord& module,
                           unsigned number) {
  NcMod& nc_mod = *module.nc_mod;
  // Channel 3 of the list, for example, gets the axis records 6 and 7.
  const auto axes =
      list.axes.subspan(2 * static_cast<std::size_t>(&channel - list.channels.data()));
  channel.bind(module, module.can_net != nullptr ? &module.can_net->send_channels : nullptr);
  channel.axis = &axes[0];
  channel.virtual_axis = &axes[1];
  channel.data_points = &nc_mod.cyclic_data[number];

  NcObj& axis = getP_ObjEle(nc_mod, NcObjectType::Axis, number);
  NcObj& virtual_axis = getP_ObjEle(nc_mod, NcObjectType::VirtualAxis, number);
  StartResult failure = attach_axis(*channel.axis, channel, axis);
  if (!failure) failure = attach_axis(*channel.virtual_axis, channel, virtual_axis);
  channel.data_points->requested = !failure && !channel.unusable && !channel.on_can();
  return failure;
}

McObjRecord record_of(McList& list, NcMod& nc_mod) {
  McObjRecord module{.list = &list, .nc_mod = &nc_mod, .sizes = &sizes_for(nc_mod.interface_kind)};
  if (nc_mod.interface_kind == InterfaceKind::Can) {
    module.can_net = &list.can_nets[nc_mod.interface_index];
    // The first module on a network gets index 0, the next one 1.
    module.index_on_network = module.can_net->module_count++;
  }
  return module;
}

}  // namespace

StartResult attach_axes(McList& list) {
  NcMod* nc_mod = list.nc_list->first_module;
  auto channel = list.channels.begin();
  for (McObjRecord& module : list.modules) {
    module = record_of(list, *nc_mod);
    for (unsigned number = 0; number < nc_mod->highest_channel; ++number) {
      // `channel` runs on across modules: after a module with two channels, the next one starts at
      // record 2.
      if (const auto failure = attach_channel(list, *channel++, module, number)) return failure;
    }
    nc_mod = nc_mod->next;
  }
  return {};
}

void detach_axes(McList& list) {
  for (McObj& axis : list.axes) {
    // Records that were never attached have no NC object to clear.
    if (axis.nc_object == nullptr) continue;
    axis.hide_state();
    axis.nc_object->mc_obj = nullptr;
  }
}

}  // namespace kvx10::mc
