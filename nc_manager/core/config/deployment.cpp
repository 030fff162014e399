#include "core/config/deployment.hpp"

#include <string>
#include <vector>

#include <kvx10/axis.hpp>
#include <kvx10/platform/process_variables.hpp>

#include "core/config/deployment_element.hpp"
#include "core/config/module_search.hpp"
#include "core/platform/log.hpp"
#include "core/text/text.hpp"
#include "core/text/xml_reader.hpp"

namespace kvx10::nc {
namespace {

std::vector<NcDataModule> find_tables(const ConfigEnvironment& environment,
                                      const NcConfig& config) {
  auto tables =
      search_all_nc_mods(environment.functions, NcModuleType::Deployment, any_software_id);
  std::erase_if(tables, [&](const NcDataModule& table) {
    const std::uint8_t owner = table.descriptor.software_id;
    return owner != NcDescriptor::nc_manager_id &&
           !(owner == NcDescriptor::cnc_manager_id && config.cnc_present);
  });
  return tables;
}

void log_table_name(const NcDataModule& table) {
  log_error(formatted("NC Mapping table: %s", table.properties.name.data()));
}

/// A reader inside the table's root element.
std::optional<XmlReader> init_xml_nc_obj_depl(const NcDataModule& table) {
  const auto fail = [&table](std::string_view reason, std::uint32_t info = 0) {
    log_error(reason, info);
    log_table_name(table);
    return std::nullopt;
  };
  const auto section =
      table.properties.read_section(data_section, ErrorCode::DataModuleDataUnreadable);
  if (!section) return fail("MO_read(DeplSection)", section.error().info);
  if (section->empty()) return fail("DeplSection empty");

  XmlReader xml = nc_xmlMemOpen(*section);
  const auto root = nc_xmlElOpenNext(xml);
  if (!root) return fail("Error first nc_xmlElOpenNext");
  if (*root != "NcDeployment") return fail("First elem. not 'NcDeployment'");
  return xml;
}

KVX10AXIS_typ* get_nc_depl_rec_PV(std::string_view name) {
  platform::ProcessVariable variable;
  const bool usable =
      platform::PVx_access(std::string{name}.c_str(), variable) == platform::status::ok &&
      variable.element_count == 1 && variable.size == sizeof(KVX10AXIS_typ);
  return usable ? static_cast<KVX10AXIS_typ*>(variable.address) : nullptr;
}

void complete_axis(const DeploymentElement& element, DeploymentRecord& record) {
  if (element.environment.simulation_target && record.simulation == SimulationMode::Off) {
    record.simulation = SimulationMode::Standard;
    record.simulation_origin = SimulationOrigin::SimulationTarget;
  }
  if (element.config.settings.link_variables) record.variable = get_nc_depl_rec_PV(record.name);
}

class TableReader {
 public:
  TableReader(const ConfigEnvironment& environment, NcConfig& config,
              std::span<DeploymentRecord> storage)
      : environment_{environment}, config_{config}, storage_{storage} {}

  bool read(const NcDataModule& table) {
    auto xml = init_xml_nc_obj_depl(table);
    if (!xml) return false;
    for (std::uint32_t number = 1; const auto name = nc_xmlElOpenNext(*xml); ++number) {
      if (read_element(table, *xml, *name) == ElementVerdict::Refused) {
        log_error("NC object number (see info)", number);
        log_table_name(table);
        return false;
      }
    }
    return true;
  }

 private:
  ElementVerdict read_element(const NcDataModule& table, XmlReader& xml, std::string_view name) {
    const std::size_t count = config_.deployment.size();
    if (count == storage_.size()) {
      log_error("CntNcObjDepl exceeded", static_cast<std::uint32_t>(count));
      return ElementVerdict::Refused;
    }
    if (name != "NcObject") return refuse(name, "Element name not 'NcObject'");

    DeploymentElement element{environment_, config_};
    element.record.software_id = table.descriptor.software_id;
    element.record.from_mapping_table =
        is_one_of(nc_strupr(text_of(table.properties.name)), "KVX10MAP", "YRNC0MAP");
    while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
      element.attributes.push_back(*attribute);
    }

    // An axis must not start without the attributes that the end of the text has cut off.
    if (!nc_xmlElClose(xml)) return refuse("Element 'NcObject' not closed");

    const ElementVerdict verdict = read_nc_depl_rec(element);
    if (verdict != ElementVerdict::Accepted) return verdict;
    if (element.record.is_axis()) complete_axis(element, element.record);
    storage_[count] = element.record;
    config_.deployment = storage_.first(count + 1);
    return verdict;
  }

  const ConfigEnvironment& environment_;
  NcConfig& config_;
  std::span<DeploymentRecord> storage_;
};

}  // namespace

std::optional<std::size_t> count_nc_obj_depl(const ConfigEnvironment& environment,
                                             const NcConfig& config) {
  std::size_t count = 0;
  for (const NcDataModule& table : find_tables(environment, config)) {
    auto xml = init_xml_nc_obj_depl(table);
    if (!xml) return std::nullopt;
    for (; nc_xmlElOpenNext(*xml); ++count) {
      while (nc_xmlAttrNext_GetData(*xml)) {
        // A value may look like the end of the element.
      }
      nc_xmlElClose(*xml);
    }
  }
  return count;
}

bool read_nc_depl(const ConfigEnvironment& environment, NcConfig& config,
                  std::span<DeploymentRecord> storage) {
  TableReader reader{environment, config, storage};
  for (const NcDataModule& table : find_tables(environment, config)) {
    if (!reader.read(table)) return false;
  }
  return true;
}

}  // namespace kvx10::nc
