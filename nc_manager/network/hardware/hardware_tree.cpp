#include "network/hardware/hardware_tree.hpp"

#include <string>
#include <vector>

#include <kvx10/platform/hardware_tree.hpp>

#include "core/records/records.hpp"
#include "core/text/text.hpp"
#include "network/powerlink/names.hpp"
#include "network/startup/korvex_ids.hpp"

namespace kvx10::nc {
namespace {

using TreeNode = ModuleHardware::TreeNode;
using Properties = std::vector<platform::PlProperty>;

/// The value of "DgxType" for a component that has no diagnosis of its own.
constexpr std::uint32_t passive_component = 2;

bool look_up_node(NcMod& mod) {
  if (mod.interface_kind != InterfaceKind::Powerlink) return false;
  const PlkFunctionTable& stack = mod.list->net.powerlink.functions;
  const FormattedText station = station_name(mod);
  platform::PlGetIdent node{station.c_str()};
  if (stack.ask(PlIdent::None, node) != platform::status::ok) return false;
  mod.net.hardware.tree_ident = node.ident;
  platform::PlOpenHardwareNode open;
  return stack.ask(node.ident, open) == platform::status::ok;
}

bool has_tree_node(NcMod& mod) {
  TreeNode& node = mod.net.hardware.tree_node;
  if (node == TreeNode::Unknown) node = look_up_node(mod) ? TreeNode::Found : TreeNode::None;
  return node == TreeNode::Found;
}

/// The texts stay in `plate`.
Properties properties_of(const KvxNamePlate& plate) {
  Properties properties;
  const auto add = [&](const char* name, const char* text) {
    if (!is_one_of(text[0], '\0', '\xFF')) properties.push_back({.name = name, .text = text});
  };
  add("BarCode_String", plate.serial_text.data());
  add("PluggedOrderNumber", plate.order_text.data());
  add("HardwareRevision_String", plate.revision_text.data());
  return properties;
}

void add_serial_number(Properties& properties, const EpromContents& contents) {
  if (contents.serial_number != 0) properties.push_back({"Serial_Number", contents.serial_number});
}

FormattedText date_text(std::uint32_t yyyymmdd) {
  return formatted("%04u-%02u-%02u", yyyymmdd / 10'000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

void KvxHwInfo_InsertHwTree(NcMod& mod, platform::PlPluggedModule component) {
  const platform::Status status =
      mod.list->net.powerlink.functions.ask(mod.net.hardware.tree_ident, component);
  if (status != platform::status::ok) log_error("plAction(PNP_PLUGGED) (see info)", status);
}

}  // namespace

void insert_base_unit_into_tree(NcMod& mod, const EpromContents& contents) {
  if (!has_tree_node(mod)) return;
  const KvxHwInfo& info = mod.net.hardware.info;
  const std::uint16_t version = mod.net.startup.operating_system.version;
  const std::string firmware = nc_version_to_string(version);
  const FormattedText mission_end = date_text(info.mission_end_date);

  Properties properties = properties_of(info.base_unit);
  if (version != 0) {
    properties.push_back({.name = "FirmwareVersion_String", .text = firmware.c_str()});
  } else if (info.mission_end_date != 0) {
    properties.push_back({.name = "MissionTimeEndDate_String", .text = mission_end.c_str()});
  }
  add_serial_number(properties, contents);
  properties.push_back({"PlugModuleSuppressWarning", 1});
  KvxHwInfo_InsertHwTree(mod, {.properties = properties});
}

void insert_slot_into_tree(NcMod& mod, unsigned slot, const EpromContents& contents) {
  if (!has_tree_node(mod) || contents.status != eprom::readable) return;
  const DriveFamily* family = family_of(mod.korvex_id);
  if (family == nullptr || family->slot_type == nullptr) {
    return log_error("Undefined subslot module", mod.korvex_id);
  }
  Properties properties = properties_of(mod.net.hardware.info.slots[slot]);
  add_serial_number(properties, contents);
  // The first generation has its network interface there.
  if (slot != 0 || mod.korvex_id != korvex_ids::first_generation) {
    properties.push_back({"DgxType", passive_component});
  }
  KvxHwInfo_InsertHwTree(mod, {contents.product_code, family->slot_type, slot + 1, properties});
}

void KvxHwInfo_CreateHwTreeTextFile(const char* path) {
  constexpr std::uint32_t all_details = 7;
  Bound<symbols::hwtreeShowEx> show_tree;
  Bound<symbols::fopen> open_file;
  if (!bind(show_tree, IfMissing::Warning) || !bind(open_file, IfMissing::Warning)) return;
  const platform::TextFile file = open_file(path, "w");
  if (file != platform::TextFile::None) show_tree(file, all_details, /*root*/ 0, /*recursive*/ 1);
}

}  // namespace kvx10::nc
