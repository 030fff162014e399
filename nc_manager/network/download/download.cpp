#include "network/download/download.hpp"

#include "core/config/module_search.hpp"
#include "core/platform/log.hpp"
#include "core/trace/net_trace.hpp"
#include "network/download/system_download.hpp"

namespace kvx10::nc {
namespace {

// The entries with which a failed download ends.
constexpr LogNumber log_download_not_allowed{10957};
constexpr LogNumber log_download_failed{10967};

bool fail_with(LogNumber status) {
  log_entry(status, nc_software_id, Severity::Error, manager_log_name);
  return false;
}

void trace_module(NcList& list, const SystemModule& module) {
  trace_global_info(list, module.par_id(), module.identity.length);
  trace_global_info(list, ParId::ModuleVersion, module.identity.version);
  write_info_net_trace_pardat6B(list.modules.front(), TraceScope::Global, {}, 0, ParId::ModuleDate,
                                module.identity.date.bytes);
  trace_global_info(list, TraceInfo::SystemModuleHardware, module.stated_hardware());
  trace_global_info(list, TraceInfo::SystemModuleVariant, module.target.variant);
}

/// The modules to offer to the drives, after every check that needs no drive.
Result<std::vector<SystemModule>> init_first_sysmod_dat(NcList& list, Bytes image) {
  const auto module = read_sysmod_mb(image);
  if (!module) {
    log_error("InitSysModDat: read_sysmod_mb()");
    return ErrorCode::SystemModuleDescriptionInvalid;
  }
  trace_module(list, *module);
  const std::uint16_t version = module->identity.version;
  if (module->par_id() == ParId::OperatingSystemModule && !versions_match(version, list.version)) {
    log_error(formatted("%s NCSYS version 0x%04X not compatible with %s", "kvx10sys", version,
                        "kvx10man"));
    return ErrorCode::SystemVersionIncompatible;
  }
  if (auto parts = parts_of(*module)) return std::move(*parts);
  log_error("InitSysModDat: MO_read()");
  return ErrorCode::SystemModuleDescriptionInvalid;
}

DownloadFailure nc_bsdl_hw(NcList& list, NcMod* target, Bytes image) {
  SystemDownload download{list, target};
  for (NcMod& mod : download.concerned()) mod.net.startup.operating_system_found = false;
  const auto parts = init_first_sysmod_dat(list, image);
  if (!parts) return DownloadError{parts.error().number};

  list.broadcast_download = target == nullptr;
  const DownloadFailure failure = download.run(*parts);
  list.broadcast_download = false;
  return failure;
}

}  // namespace

bool sysmod_RPS_dl(NcList& list, const SystemSoftware& software, NcMod* target) {
  const auto stored = get_ncmod_properties_by_name(list.functions, software.module_name);
  if (!stored) return true;
  const auto image = unwrap_system_module(stored->image);
  if (!image) {
    WriteBsDlErrRecAllNcMod(list, error_of(software.not_a_system_module));
    log_error(formatted("%s contains no NcSysMod", software.module_name));
    return false;
  }
  trace_global_info(list, TraceInfo::SystemModuleKind, software.kind);
  if (stored->kind != platform::ModuleKind::DataObject) {
    log_warning(formatted("%s is no data object", software.module_name));
  }
  if (!list.status.system_download) return fail_with(log_download_not_allowed);
  if (&software == &operating_system_software) list.net.startup.operating_system_offered = true;

  const DownloadFailure failure = nc_bsdl_hw(list, target, *image);
  if (!failure) return true;
  log_download_error(*failure);
  if (target == nullptr) enter_download_error(list, software.download_failed, *failure);
  return fail_with(log_download_failed);
}

}  // namespace kvx10::nc
