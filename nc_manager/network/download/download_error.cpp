#include "network/download/download_error.hpp"

#include "core/errors/error_records.hpp"
#include "core/platform/log.hpp"

namespace kvx10::nc {
namespace {

// Each of these entries carries one number of the error as its information.
constexpr LogNumber log_download_error_number{10940};
constexpr LogNumber log_drive_error_number{10941};
constexpr LogNumber log_drive_error_info{10942};
constexpr LogNumber log_drive_error_par_id{10943};
constexpr LogNumber log_node{10965};

void log_unless_zero(LogNumber number, std::uint32_t value) {
  if (value != 0) log_entry(number, value, Severity::Error, manager_log_name);
}

void WriteBsDlErrRecNcMod(NcList& list, std::uint8_t node, const ErrorRecord& record) {
  for (NcMod& mod : list.modules) {
    if (mod.node == node) write_err_rec_all(mod, record);
  }
}

}  // namespace

void log_download_error(const DownloadError& error) {
  log_unless_zero(log_download_error_number, to_underlying(error.number));
  if (error.node == 0) return;
  log_unless_zero(log_drive_error_number, to_underlying(error.cause.number));
  log_unless_zero(log_drive_error_info, error.cause.info);
  log_unless_zero(log_drive_error_par_id, to_underlying(error.cause.par_id));
  log_unless_zero(log_node, error.node);
}

void enter_download_error(NcList& list, ErrorCode download_failed, const DownloadError& error) {
  WriteBsDlErrRecAllNcMod(list, error_of(download_failed, error.node));
  const ErrorRecord reason = error_of(error.number, error.cause.empty() ? error.cause.info : 0);
  if (error.node == 0) return WriteBsDlErrRecAllNcMod(list, reason);
  WriteBsDlErrRecNcMod(list, error.node, reason);
  if (!error.cause.empty()) WriteBsDlErrRecNcMod(list, error.node, error.cause);
}

void WriteBsDlErrRecAllNcMod(NcList& list, const ErrorRecord& record) {
  for (NcMod& mod : list.modules) write_err_rec_all(mod, record);
}

}  // namespace kvx10::nc
