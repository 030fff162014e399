/// The platform functions that the manager finds by name, so that it also starts on a runtime that
/// lacks some of them.
#pragma once

#include <cstdint>

#include <kvx10/platform/calendar.hpp>
#include <kvx10/platform/files.hpp>
#include <kvx10/platform/io_scheduler.hpp>
#include <kvx10/platform/logger.hpp>
#include <kvx10/platform/modules.hpp>
#include <kvx10/platform/nc_service.hpp>
#include <kvx10/platform/symbols.hpp>
#include <kvx10/platform/task_classes.hpp>

namespace kvx10::nc {

namespace symbols = platform::symbols;
using platform::Bound;

/// What to log when a function does not exist.
enum class IfMissing : std::uint8_t { Silent, Error, Warning };

void report_missing_function(const char* name, platform::SymbolTable table, platform::Status status,
                             IfMissing report);

template <const auto& symbol>
bool bind(Bound<symbol>& function, IfMissing report = IfMissing::Silent) {
  const platform::Status status = function.bind();
  if (status == platform::status::ok) return true;
  report_missing_function(symbol.name, symbol.table, status, report);
  return false;
}

struct OldModuleFunctions {
  Bound<symbols::SS_get_tab> SS_get_tab;
  Bound<symbols::QX_install> QX_install;
  Bound<symbols::MO_modul_search> MO_modul_search;
};

struct NewModuleFunctions {
  Bound<symbols::moGetFirst> moGetFirst;
  Bound<symbols::moGetNext> moGetNext;
  Bound<symbols::moFindByName> moFindByName;
  Bound<symbols::moHandleToDataObjId> moHandleToDataObjId;
  Bound<symbols::moGetNameRef> moGetNameRef;
  Bound<symbols::moGetModulePtr> moGetModulePtr;
  Bound<symbols::moGetType> moGetType;
  Bound<symbols::moGetMemType> moGetMemType;
  Bound<symbols::moAttach> moAttach;
  Bound<symbols::moDetach> moDetach;
  Bound<symbols::moOffset> moOffset;
  Bound<symbols::moReadS> moReadS;
  Bound<symbols::moGetVersion> moGetVersion;
  Bound<symbols::moGetRevision> moGetRevision;
  Bound<symbols::QX_installEx> QX_installEx;
};

struct FileFunctions {
  bool available = false;  ///< All of them.
  Bound<symbols::FileCreate> FileCreate;
  Bound<symbols::FileOpen> FileOpen;
  Bound<symbols::FileClose> FileClose;
  Bound<symbols::FileRead> FileRead;
  Bound<symbols::FileWrite> FileWrite;
  Bound<symbols::FileCopy> FileCopy;
  Bound<symbols::FileDelete> FileDelete;
};

struct PlatformFunctionSet {
  // One of the two module interfaces is complete.
  bool uses_old_modules = false;
  OldModuleFunctions old_modules;
  NewModuleFunctions new_modules;

  // Always bound.
  Bound<symbols::TcGetCurrentProgramId> TcGetCurrentProgramId;
  Bound<symbols::cypGetTcNo> cypGetTcNo;

  // Test these before a call.
  Bound<symbols::siosGetTimeStamp> siosGetTimeStamp;
  Bound<symbols::siosClockGetTime> siosClockGetTime;
  Bound<symbols::siosGetTimeUsec> siosGetTimeUsec;
  Bound<symbols::siosGetTickUsec> siosGetTickUsec;
  Bound<symbols::DT_TO_DTStructure> DT_TO_DTStructure;
  Bound<symbols::DTStructure_TO_DT> DTStructure_TO_DT;
  Bound<symbols::cypCreateDynamicProg> cypCreateDynamicProg;
  Bound<symbols::cypCreateDynamicProgEx> cypCreateDynamicProgEx;
  Bound<symbols::cypDeleteDynamicProg> cypDeleteDynamicProg;
  Bound<symbols::UserLogEvent> UserLogEvent;
  Bound<symbols::TcNo2Name> TcNo2Name;
  Bound<symbols::TcGetHandle> TcGetHandle;
  Bound<symbols::TcInfoGetCycleOutputReleaseDisplacement> TcInfoGetCycleOutputReleaseDisplacement;
  Bound<symbols::YRRegDirectGetLong> YRRegDirectGetLong;
  Bound<symbols::CopyQxmModuleByName> CopyQxmModuleByName;

  // Bound in phase 1.
  Bound<symbols::ncda_wr> ncda_wr;
  FileFunctions files;
  // Only for the import of the safety logbook.
  Bound<symbols::YrLogGetInfo> YrLogGetInfo;
  Bound<symbols::YrLogRead> YrLogRead;
  Bound<symbols::YrLogWrite> YrLogWrite;

  bool has_dynamic_programs() const {
    return cypDeleteDynamicProg && (cypCreateDynamicProg || cypCreateDynamicProgEx);
  }

  /// The time in µs as the network trace stamps it.
  std::uint32_t time_stamp_us() const;

  /// Marks a moment in the profiler's recording, if the configuration asks for that.
  void profiler_event(std::uint32_t event) const {
    if (UserLogEvent) UserLogEvent(1, event, nullptr, 0);
  }
};

/// Phase 0. False, after logging their names, when functions are missing that nothing can replace.
[[nodiscard]] bool InitYrFunct(PlatformFunctionSet& functions);

/// Phase 1. False, after logging it, when `ncda_wr` is missing.
[[nodiscard]] bool nc_read_ncda_fun(PlatformFunctionSet& functions);

/// Phase 1.
void nc_read_fileio_fun(FileFunctions& files);

}  // namespace kvx10::nc
