#include "network/services/setup_tables.hpp"

#include <span>
#include <string>

#include "core/config/module_search.hpp"
#include "core/records/records.hpp"
#include "network/services/init_modules.hpp"
#include "network/services/par_tables.hpp"
#include "network/services/xml_par_table.hpp"

namespace kvx10::nc {
namespace {

/// The last entry of the list is the command that starts the setup.
constexpr std::size_t max_setup_parameters = InternalParList::capacity - 1;

// What is saved when no table of the given name exists yet.
constexpr ParId induction_motor_results[] = {ParId::SetupMotorType,
                                             ParId::SetupMotorPolePairs,
                                             ParId::SetupMotorRatedVoltage,
                                             ParId::SetupMotorRatedFrequency,
                                             ParId::SetupMotorPowerFactor,
                                             ParId::SetupMotorRatedSpeed,
                                             ParId::SetupMotorMaxSpeed,
                                             ParId::SetupMotorRatedTorque,
                                             ParId::SetupMotorPeakTorque,
                                             ParId::SetupMotorTorqueConstant,
                                             ParId::SetupMotorRatedCurrent,
                                             ParId::SetupMotorPeakCurrent,
                                             ParId::SetupMotorMagnetizingCurrent,
                                             ParId::SetupMotorTrippingTime};
constexpr ParId synchronous_motor_results[] = {
    ParId::SetupMotorType,         ParId::SetupMotorPolePairs,
    ParId::SetupMotorRatedVoltage, ParId::SetupMotorVoltageConstant,
    ParId::SetupMotorRatedSpeed,   ParId::SetupMotorMaxSpeed,
    ParId::SetupMotorStallTorque,  ParId::SetupMotorRatedTorque,
    ParId::SetupMotorPeakTorque,   ParId::SetupMotorTorqueConstant,
    ParId::SetupMotorStallCurrent, ParId::SetupMotorRatedCurrent,
    ParId::SetupMotorPeakCurrent,  ParId::SetupMotorTrippingTime};
constexpr ParId current_ripple_results[] = {ParId::RippleReferenceSystem,
                                            ParId::RipplePositionOffset};

std::span<const ParId> built_in_results(SetupMode kind) {
  switch (kind) {
    case SetupMode::InductionMotor: return induction_motor_results;
    case SetupMode::SynchronousMotor: return synchronous_motor_results;
    case SetupMode::CurrentRipple: return current_ripple_results;
    default: return {};
  }
}

std::string table_of(std::span<const ParId> par_ids) {
  std::string table = "<KorvexParameterTable>\n";
  for (const ParId par_id : par_ids) {
    table += formatted("  <Parameter ID=\"%u\" Value=\"\"/>\n", to_underlying(par_id));
  }
  return table + "</KorvexParameterTable>\n";
}

Result<NcDataModule> find_table(const NcObj& axis, std::string_view name) {
  return search_nc_mod(axis.list().functions, name, NcModuleType::ParameterTable, par_table_errors);
}

Result<> append_parameter(InternalParList& list, const TableParameter& parameter) {
  const ParId par_id = parameter.par_id;
  if (const auto allowed = check_not_reserved(par_id, ParIdUser::Table); !allowed) return allowed;
  if (list.count >= max_setup_parameters) {
    return error_of(ErrorCode::SetupTableTooLong, max_setup_parameters);
  }
  const auto data = parameter.convert(false);
  if (!data) return data.error();
  if (data->is_long()) return error_of(ErrorCode::SetupValueTooLong, to_underlying(par_id));
  list.add_bytes(par_id, data->bytes());
  return {};
}

Result<platform::DataObjectId> upload(NcObj& axis, Bytes table, const NewDataModule& module) {
  if (KvxParXmlReader reader{table}; !reader.rd_next_xml_kvx_par() && reader.outcome()) {
    return ErrorCode::ParTableNoParameters;
  }
  const auto uploaded = rzt_cmd_xml_kvx_par_upload_execute(axis, table, false, module);
  if (!uploaded) return uploaded.error();
  return uploaded->stored.ident;
}

Result<platform::DataObjectId> save_as_table(NcObj& axis, std::string_view name, SetupMode kind) {
  const auto table = find_table(axis, name);
  if (table) return upload(axis, table->data, par_table_module(name, table->properties.memory));

  const auto results = built_in_results(kind);
  if (table.error().number != ErrorCode::ParTableMissing || results.empty()) return table.error();
  return upload(axis, bytes_of_text(table_of(results)),
                par_table_module(name, platform::MemoryKind::UserRam));
}

Result<platform::DataObjectId> save_results(NcObj& axis, std::string_view name, SetupMode kind) {
  switch (kind) {
    case SetupMode::Controller:
      return update_init_module(axis, name,
                                {offsetof(KVX10AXIS_typ, controller), sizeof(ControllerGroup)});
    case SetupMode::FromTable:
    case SetupMode::InductionMotor:
    case SetupMode::SynchronousMotor:
    case SetupMode::MotorPhasing:
    case SetupMode::CurrentRipple: return save_as_table(axis, name, kind);
    default: return 0;
  }
}

}  // namespace

Result<> rzt_cmd_setup_ini_apt_par(NcObj& axis, std::string_view table, InternalParList& list) {
  if (table.empty()) return ErrorCode::DataObjectNameMissing;
  const auto module = find_table(axis, table);
  if (!module) return module.error();

  KvxParXmlReader reader{module->data};
  while (const auto parameter = reader.rd_next_xml_kvx_par()) {
    if (!parameter->applies_to(system_version_of(axis))) continue;
    if (const auto appended = append_parameter(list, *parameter); !appended) return appended;
  }
  return reader.outcome();
}

Result<> rzt_save_setup_parameters(NcObj& axis) {
  const SetupRun& setup = axis.extension().setup;
  SetupArea& request = setup.structure->setup;
  const std::string name{text_of(request.data_object)};
  if (name.empty()) return ErrorCode::DataObjectNameMissing;

  const auto id = save_results(axis, name, setup.kind);
  if (!id) return id.error();
  request.saved_ident = *id;
  request.done = 1;
  return {};
}

}  // namespace kvx10::nc
