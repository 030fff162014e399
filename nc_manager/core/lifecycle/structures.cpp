/*
 * Gives an application structure its first contents and makes it and its NC object refer to each
 * other. An axis structure is cleared and filled field by field, while module and trace structures
 * share a helper that writes a common header. Both routes end in link(), which records address,
 * size and message block in the object.
 */
#include "core/lifecycle/structures.hpp"

#include "core/records/records.hpp"

namespace kvx10::nc {
namespace {

constexpr StopConfiguration axis_stop_preset{.ramp = 20, .controller_stays_on = 1};
constexpr StopConfiguration virtual_axis_stop_preset{.ramp = 10};
constexpr std::uint16_t phasing_sub_mode_preset = 34;

ObjectIdentity identity_of(const NcObj& object) {
  const NcMod& mod = object.mod();
  ObjectIdentity identity{mod.interface_kind, mod.interface_index, mod.node, object.type,
                          object.channel};
  // An object without a deployment record is legal here; its identity then simply gets no name.
  if (object.deployment != nullptr) set_text(identity.name, object.deployment->name);
  return identity;
}

template <class Structure>
void link(NcObj& object, Structure& structure) {
  object.structure = &structure;
  object.structure_size = sizeof structure;
  object.message = &structure.message;
  // With both result words 0, a text request would seem to be under way.
  structure.message.text.lines = 1;
}

template <class Structure>
void attach_with_header(NcObj& object, Structure& structure) {
  structure.header = {.nc_object = &object,
                      .size = sizeof structure,
                      .manager_version = object.list().version,
                      .identity = identity_of(object)};
  link(object, structure);
}

void preset_parameters(KVX10AXIS_typ& axis) {
  axis.basis.override = {Override::full, Override::full};
  axis.setup.motor_phasing.sub_mode = phasing_sub_mode_preset;
  for (StopConfiguration& configuration : axis.stop.configurations) {
    configuration = axis.is_virtual() ? virtual_axis_stop_preset : axis_stop_preset;
  }
  if (axis.is_virtual()) {
    axis.controller.ready = true;
  } else {
    axis.controller.mode = controller_mode::position;
  }
}

}  // namespace

void attach_structure(NcObj& object, KVX10AXIS_typ& axis) {
  const NcList& list = object.list();
  // This wipes the whole structure, so it has to come before every other assignment, and anything
  // the application stored there earlier is lost.
  axis = {};
  axis.nc_object = axis.own_nc_object = &object;
  axis.size = sizeof axis;
  axis.manager_version = list.version;
  axis.identity = identity_of(object);
  axis.service.answer = ServiceBlock::never_used;
  axis.nc_test.NcTestNoCopy = list.flags.has(ManagerFlag::TestWithoutCopy);
  axis.nc_test.NcTestNoStop = list.flags.has(ManagerFlag::TestWithoutStop);
  if (object.deployment != nullptr) {
    axis.simulation.deployed_mode = to_underlying(object.deployment->simulation);
  }
  preset_parameters(axis);
  link(object, axis);
}

void attach_structure(NcObj& object, ModuleStructureArea& area) {
  attach_with_header(object, area.structure);
  // Replaces the size that link() has just recorded: the object covers the reserved bytes too, 424
  // in all, while the header keeps the size of the structure alone. Moving this line before the
  // attach would undo it.
  object.structure_size = sizeof area;
  area.structure.trace.upload = &object.drive_channel().part.upload;
}

void attach_structure(NcObj& object, ParTraceGlobal& trace) { attach_with_header(object, trace); }
void attach_structure(NcObj& object, NetTraceGlobal& trace) { attach_with_header(object, trace); }

}  // namespace kvx10::nc
