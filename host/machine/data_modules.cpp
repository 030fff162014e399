/*
 * Builds the data modules from a completed copy of the machine, which itself stays unchanged. The
 * INIT modules are made first, since that also enters their names in the copy for the deployment
 * table to refer to. Modules are then gathered by name, with later ones replacing earlier ones.
 */
#include <algorithm>

#include "machine/completion.hpp"
#include "machine/writers.hpp"

namespace kvx10::host {

Buffer Machine::configuration_data() const { return write_configuration(completed(*this)); }

std::string Machine::deployment_xml() const {
  Machine whole = completed(*this);
  // Called only for the names that it gives to axes without one; the table would lack them
  // otherwise.
  static_cast<void>(write_init_modules(whole));
  return write_deployment(whole);
}

std::vector<ModuleBytes> Machine::data_modules() const {
  Machine whole = completed(*this);
  std::vector<ModuleBytes> init_modules = write_init_modules(whole);

  std::vector<ModuleBytes> all;
  const auto add = [&](ModuleBytes module) {
    // The name is read from the finished bytes, as the machine's own modules come without a
    // separate one.
    const auto name_of = [](const ModuleBytes& bytes) { return ModuleView{bytes}.name(); };
    const std::string name = name_of(module);
    if (omitted_modules.contains(name)) return;
    // A replacement takes the place of the earlier module, so the order of the list stays the
    // same.
    const auto same = std::ranges::find(all, name, name_of);
    (same != all.end() ? *same : all.emplace_back()) = std::move(module);
  };

  const NcDescriptor configuration{.type = NcModuleType::Configuration,
                                   .software_id = NcDescriptor::nc_manager_id,
                                   .version = package_version};
  add(make_nc_module(module_names::configuration, configuration,
                     {write_initial_parameters(whole), write_configuration(whole)}));
  add(make_data_module(module_names::deployment, NcModuleType::Deployment,
                       write_deployment(whole)));
  std::ranges::for_each(init_modules, add);
  for (const AxisDescription& axis : axes) {
    for (const ParameterTable& table : axis.parameter_tables) {
      add(make_parameter_table(table.name, table.parameters));
    }
  }
  // These come last so that they win over generated modules of the same name. Omitted names are
  // dropped here too.
  std::ranges::for_each(modules, add);
  return all;
}

}  // namespace kvx10::host
