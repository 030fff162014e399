/// One `NcObject` element on its way to becoming a deployment record.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/config/configuration.hpp"
#include "core/text/xml_reader.hpp"

namespace kvx10::nc {

/// What becomes of one element of the deployment. The reason for a refusal has been logged.
enum class ElementVerdict : std::uint8_t { Accepted, Dropped, Refused };

struct DeploymentElement {
  const ConfigEnvironment& environment;
  NcConfig& config;
  std::vector<XmlAttribute> attributes;
  DeploymentRecord record;

  [[nodiscard]] bool is_manager() const { return record.type == NcObjectType::Manager; }
  [[nodiscard]] bool in_cnc_table() const {
    return record.software_id == NcDescriptor::cnc_manager_id;
  }

  /// Of an attribute that is given twice, or under both of its names, the last value counts.
  [[nodiscard]] std::optional<std::string_view> find(std::string_view name,
                                                     std::string_view other_name = {}) const;
};

/// Checks the element against the configuration and the records before it, and fills its record.
/// The order of its attributes does not matter.
ElementVerdict read_nc_depl_rec(DeploymentElement& element);

/// Applies the attributes that neither name nor place the object.
ElementVerdict apply_options(DeploymentElement& element);

/// Logs what is wrong, after what it is about if that is given.
ElementVerdict refuse(std::string_view message);
ElementVerdict refuse(std::string_view subject, std::string_view message, std::uint32_t info = 0);

/// Null, after logging it, when the configuration has no such interface.
InterfaceConfig* find_interface(const NcConfig& config, InterfaceKind kind, std::string_view name);

}  // namespace kvx10::nc
